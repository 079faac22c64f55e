#pragma once

#include "platform/win32.h"

namespace qvapi::posix {

// The Win32 error that `errno` stands for.
DWORD ErrorFromErrno();

// ERROR_SUCCESS unless `status`, the result of a system call, is negative.
inline DWORD ErrorOf(int64_t status) { return status < 0 ? ErrorFromErrno() : ERROR_SUCCESS; }

// Sets the last error and gives back `result`.
template <class T = BOOL>
T Fail(DWORD error, T result = T()) {
  SetLastError(error);
  return result;
}

// Ends a call that answers a BOOL.
inline BOOL Report(DWORD error) { return error == ERROR_SUCCESS ? TRUE : Fail(error); }

}  // namespace qvapi::posix
