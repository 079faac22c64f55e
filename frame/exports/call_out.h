// Where the library calls a caller's function or object.
#pragma once

#include <new>
#include <optional>
#include <type_traits>

#include "frame/failure.h"
#include "platform/exception_frame.h"

namespace qvapi {

// Runs `call`, a call of a caller's function or object, and answers its answer. It is the
// call-out's boundary: what the call-out lets out is its failure, thrown as QV_ERR_FAILED from the
// call-out's line, and memory running out stays itself, as does a Failure of the library's own code
// inside `call`. A machine fault in the call-out, or a C++ exception of another runtime, is caught
// by a structured-exception frame where the system has them (RunInExceptionFrame) and becomes the
// same failure once the call-out's frames are gone, so that ours unwind as for any throw. Every
// call-out of a caller's goes through this; where the call-out's failure does not end the work (a
// listener, a pre-delete call-out), a Guard around it answers the code.
template <class Call>
auto CallOut(Call&& call, Origin origin = Origin::Here()) {
  using Answer = std::invoke_result_t<Call&>;
  if constexpr (std::is_void_v<Answer>) {
    CallOut([&] { return (call(), true); }, origin);
  } else {
    struct Context {
      Call& call;
      std::optional<Answer> answer;
    } context{call, std::nullopt};
    const auto run = [](void* opaque) {
      auto& context = *static_cast<Context*>(opaque);
      context.answer.emplace(context.call());
    };
    try {
      if (RunInExceptionFrame(run, &context)) ThrowError(QV_ERR_FAILED, origin);
    } catch (const Failure&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      ThrowError(QV_ERR_FAILED, origin);
    }
    return *std::move(context.answer);
  }
}

}  // namespace qvapi
