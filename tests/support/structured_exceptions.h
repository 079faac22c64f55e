// Call-outs that end in a structured exception, as a host's code can on 32-bit Windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <qvapi/types.h>

#include "platform/win32.h"

namespace qvtest {

struct StructuredException {
  std::string name;
  std::function<void()> raise;
};

// A machine fault, and a C++ exception of Microsoft's runtime (which raises 0xE06D7363). Only
// 32-bit Windows dispatches them to the frames of a thread; elsewhere the list is empty.
inline std::vector<StructuredException> StructuredExceptions() {
#if defined(_WIN32) && defined(__i386__)
  return {
      {"a write to address 0",
       [] {
         volatile DWORD* volatile zero = nullptr;
         *zero = 1;
       }},
      {"a foreign C++ exception",
       [] { RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr); }},
  };
#else
  return {};
#endif
}

// What Raise raises. A test sets it while no call-out of its is running.
inline const std::function<void()>* raising = nullptr;

// A call-out of any shape that raises what `raising` names.
template <class... Arguments>
DWORD QVCALL Raise(Arguments...) {
  (*raising)();
  return 0;
}

}  // namespace qvtest
