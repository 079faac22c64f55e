// A structured-exception frame around a call into a caller's code.
#pragma once

#include "platform/win32.h"

namespace qvapi {

// Runs `body(context)` and answers 0, or the code of the structured exception of error severity
// that it raised and that nothing inside it handled: a machine fault, or a C++ exception of a
// runtime other than ours (Microsoft's is 0xE06D7363). The frames of `body` are first unwound as an
// `__except` unwinds them: the unwind handlers that they registered on the thread's chain run, as
// Microsoft's compiler registers destructors and `__finally` blocks, while frames of our compiler,
// which never join the chain, are left without their clean-up. What our own runtime throws passes
// through, and takes the frame off the chain on its way. A fault in this module's own code, as in
// an export that `body` called, is not caught: its frames' clean-up would be lost with them. Frames
// nest.
//
// 32-bit Windows dispatches such exceptions through a chain of frames on each thread, which our
// compiler's code does not join; elsewhere they do not reach us as exceptions, and `body` runs
// plainly.
#if defined(_WIN32) && defined(__i386__)
DWORD RunInExceptionFrame(void (*body)(void*), void* context);
#else
inline DWORD RunInExceptionFrame(void (*body)(void*), void* context) {
  body(context);
  return 0;
}
#endif

}  // namespace qvapi
