// Where the library calls a caller's function or object.
#pragma once

#include <optional>
#include <type_traits>

#include "platform/exception_frame.h"

namespace qvapi {

// A structured exception that a caller's call-out raised and did not handle (RunInExceptionFrame).
// It travels as anything else that a call-out lets out: a Guard answers QV_ERR_FAILED for it.
struct CallOutFault {
  DWORD code;
};

// Runs `call`, a call of a caller's function or object, and answers its answer. A machine fault
// in it, or a C++ exception of another runtime, is thrown as a CallOutFault once the call-out's
// frames are gone, so that it ends like a C++ exception that the call-out let out, and ours
// unwind as they should. Every call-out of a caller's goes through this.
template <class Call>
auto CallOut(Call&& call) {
  using Answer = std::invoke_result_t<Call&>;
  if constexpr (std::is_void_v<Answer>) {
    CallOut([&] { return (call(), true); });
  } else {
    struct Context {
      Call& call;
      std::optional<Answer> answer;
    } context{call, std::nullopt};
    const auto run = [](void* opaque) {
      auto& context = *static_cast<Context*>(opaque);
      context.answer.emplace(context.call());
    };
    if (const DWORD fault = RunInExceptionFrame(run, &context)) throw CallOutFault{fault};
    return *std::move(context.answer);
  }
}

}  // namespace qvapi
