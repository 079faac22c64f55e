#include "frame/memory.h"

#include <cstring>

#include "frame/exports/probe.h"

namespace qvapi {

void* AllocHeapBlock(size_t bytes, const void* source) noexcept {
  const bool copy = IsReadable(source, bytes);
  void* block = HeapAlloc(GetProcessHeap(), copy ? 0 : HEAP_ZERO_MEMORY, bytes);
  if (block && copy) std::memcpy(block, source, bytes);
  return block;
}

void FreeHeapBlock(const void* block, bool wipe) noexcept {
  const HANDLE heap = GetProcessHeap();
  if (!block || !HeapValidate(heap, 0, block)) return;
  void* owned = const_cast<void*>(block);
  if (wipe) std::memset(owned, 0, HeapSize(heap, 0, block));
  HeapFree(heap, 0, owned);
}

BSTR SafeSysAllocString(const WCHAR* text) noexcept {
  return IsReadableText(text) ? SysAllocString(text) : nullptr;
}

BSTR SafeSysFreeString(const WCHAR* text) noexcept {
  if (IsReadable(text)) SysFreeString(const_cast<BSTR>(text));
  return nullptr;
}

BSTR AllocBSTRLen(const WCHAR* text, size_t length) noexcept {
  if (length > INT32_MAX / sizeof(WCHAR)) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void LowerCaseBSTR(BSTR text) noexcept {
  if (text) CharLowerBuffW(text, SysStringLen(text));
}

BSTR NewBstr(StringView text) {
  BSTR copy = AllocBSTRLen(text.data(), text.size());
  if (!copy) ThrowError(QV_ERR_OUT_OF_MEMORY);
  return copy;
}

}  // namespace qvapi
