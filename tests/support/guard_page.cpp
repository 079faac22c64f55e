#include "tests/support/guard_page.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace qvtest {

BYTE* EndOfLastPage() {
  constexpr size_t kPageSize = 4096;
#ifdef _WIN32
  auto* pages = static_cast<BYTE*>(
      VirtualAlloc(nullptr, 2 * kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!pages) return nullptr;
  VirtualFree(pages + kPageSize, kPageSize, MEM_DECOMMIT);
#else
  void* mapped =
      mmap(nullptr, 2 * kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* pages = static_cast<BYTE*>(mapped);
  mprotect(pages + kPageSize, kPageSize, PROT_NONE);
#endif
  return pages + kPageSize;
}

}  // namespace qvtest
