// Task memory and BSTRs. Each has a heap of its own, which refuses a block that is not its own.

#include <cstring>
#include <string>

#include "platform/com.h"

namespace {

// The byte count that precedes a string, padded so that the string is aligned as any block is.
struct BstrHeader {
  uint32_t padding;
  uint32_t byte_count;
};

HANDLE TaskHeap() {
  static const HANDLE heap = HeapCreate(0, 0, 0);
  return heap;
}

HANDLE StringHeap() {
  static const HANDLE heap = HeapCreate(0, 0, 0);
  return heap;
}

BstrHeader* HeaderOf(BSTR text) {
  return reinterpret_cast<BstrHeader*>(reinterpret_cast<uintptr_t>(text) - sizeof(BstrHeader));
}

BSTR AllocateString(const void* bytes, uint64_t byte_count) {
  // A whole zero unit follows, also after an odd number of bytes.
  const uint64_t room = sizeof(BstrHeader) + byte_count + byte_count % 2 + sizeof(WCHAR);
  auto* header = static_cast<BstrHeader*>(HeapAlloc(StringHeap(), HEAP_ZERO_MEMORY, room));
  if (!header) return nullptr;
  header->byte_count = static_cast<uint32_t>(byte_count);
  if (bytes) std::memcpy(header + 1, bytes, byte_count);
  return reinterpret_cast<BSTR>(header + 1);
}

}  // namespace

void* CoTaskMemAlloc(SIZE_T bytes) { return HeapAlloc(TaskHeap(), 0, bytes); }

void* CoTaskMemRealloc(void* block, SIZE_T bytes) {
  if (!block) return CoTaskMemAlloc(bytes);
  if (bytes != 0) return HeapReAlloc(TaskHeap(), 0, block, bytes);
  CoTaskMemFree(block);
  return nullptr;
}

void CoTaskMemFree(void* block) { HeapFree(TaskHeap(), 0, block); }

BSTR SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  return AllocateString(text, std::char_traits<WCHAR>::length(text) * sizeof(WCHAR));
}

BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
  return AllocateString(text, uint64_t{length} * sizeof(WCHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byte_count) {
  return AllocateString(bytes, byte_count);
}

void SysFreeString(BSTR text) {
  if (text) HeapFree(StringHeap(), 0, HeaderOf(text));
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(WCHAR); }

UINT SysStringByteLen(BSTR text) { return text ? HeaderOf(text)->byte_count : 0; }
