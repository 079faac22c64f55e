// The kernel touches the address for us, and answers EFAULT where we would have crashed.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32.h"

namespace {

constexpr uintptr_t kPageSize = 4096;  // The smallest that there is.

// The new signal mask is read before the invalid request is refused, so nothing changes.
bool CanRead(uintptr_t word) {
  constexpr int kInvalidRequest = -1;
  return syscall(SYS_rt_sigprocmask, kInvalidRequest, word, nullptr, sizeof(uint64_t)) == -1 &&
         errno == EINVAL;
}

// Adds zero to the word, atomically, so that another thread's write is never lost.
bool CanWrite(uintptr_t word) {
  uint32_t unwatched = 0;
  return syscall(SYS_futex, &unwatched, FUTEX_WAKE_OP_PRIVATE, 0, nullptr, word,
                 FUTEX_OP(FUTEX_OP_ADD, 0, FUTEX_OP_CMP_EQ, 0)) >= 0;
}

bool IsBadRange(const void* address, SIZE_T bytes, bool (*can_access)(uintptr_t)) {
  if (bytes == 0) return false;
  const auto first = reinterpret_cast<uintptr_t>(address);
  const uintptr_t last = first + (bytes - 1);
  if (first < kPageSize || last < first) return true;
  for (uintptr_t page = first / kPageSize; page <= last / kPageSize; ++page) {
    if (!can_access(page * kPageSize)) return true;
  }
  return false;
}

}  // namespace

BOOL IsBadReadPtr(const void* address, SIZE_T bytes) {
  return IsBadRange(address, bytes, &CanRead);
}

BOOL IsBadWritePtr(void* address, SIZE_T bytes) { return IsBadRange(address, bytes, &CanWrite); }

// Windows, too, asks only whether the code can be read.
BOOL IsBadCodePtr(FARPROC address) { return IsBadReadPtr(reinterpret_cast<void*>(address), 1); }
