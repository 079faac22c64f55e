#include "frame/exports/probe.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/win32.h"

namespace qvapi {
namespace {

constexpr uintptr_t kPageSize = 4096;

struct ReadablePages {
  unsigned scopes;
  std::array<uintptr_t, 16> numbers;  // Page 0 is never readable, so 0 marks a free place.
};
thread_local constinit ReadablePages t_pages{};

uintptr_t PageOf(const void* address) { return reinterpret_cast<uintptr_t>(address) / kPageSize; }

bool IsReadableByte(const void* address) {
  const uintptr_t page = PageOf(address);
  if (page == 0) return false;
  uintptr_t& remembered = t_pages.numbers[page % t_pages.numbers.size()];
  if (t_pages.scopes > 0 && remembered == page) return true;
  if (IsBadReadPtr(address, 1)) return false;
  remembered = page;
  return true;
}

}  // namespace

bool IsReadable(const void* address, size_t bytes) {
  const auto first = reinterpret_cast<uintptr_t>(address);
  const uintptr_t last = first + std::max<size_t>(bytes, 1) - 1;
  if (last < first || !IsReadableByte(address)) return false;
  for (uintptr_t page = first / kPageSize + 1; page <= last / kPageSize; ++page) {
    if (!IsReadableByte(reinterpret_cast<const void*>(page * kPageSize))) return false;
  }
  return true;
}

bool IsReadableText(const WCHAR* text) {
  if (!IsReadable(text, sizeof(WCHAR))) return false;
  for (uintptr_t page = PageOf(text); *text != 0;) {
    ++text;
    const void* last_byte = reinterpret_cast<const BYTE*>(text + 1) - 1;
    if (PageOf(last_byte) == page) continue;
    if (!IsReadableByte(last_byte)) return false;
    page = PageOf(last_byte);
  }
  return true;
}

ProbeScope::ProbeScope() {
  ++t_pages.scopes;
  t_pages.numbers.fill(0);
}

ProbeScope::~ProbeScope() { --t_pages.scopes; }

}  // namespace qvapi
