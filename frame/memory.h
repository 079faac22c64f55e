// The memory of records that callers get: blocks of the process heap, and BSTRs.
//
// The plain routines never throw, and pass over what they cannot use, because callers hand stale
// and foreign pointers to the Free functions.
#pragma once

#include <span>
#include <type_traits>

#include "frame/failure.h"
#include "platform/owners.h"

namespace qvapi {

// A copy of `source` when that is readable, else zeros. Null when memory is short.
void* AllocHeapBlock(size_t bytes, const void* source = nullptr) noexcept;

// With `wipe`, the block is zeroed first.
void FreeHeapBlock(const void* block, bool wipe = false) noexcept;

// Null for a null or unreadable text, and when memory is short.
BSTR SafeSysAllocString(const WCHAR* text) noexcept;

// Answers null, to be stored in the field that held the text.
BSTR SafeSysFreeString(const WCHAR* text) noexcept;

// Exactly `length` units, copied from `text` when it is given. Null when memory is short.
BSTR AllocBSTRLen(const WCHAR* text, size_t length) noexcept;

// Lower-cases in place, in every script.
void LowerCaseBSTR(BSTR text) noexcept;

// A BSTR to store in a record that is already owned. Throws QV_ERR_OUT_OF_MEMORY.
[[nodiscard]] BSTR NewBstr(StringView text);

// An array of plain records in one heap block. It frees the block, not what the records point to.
template <class T>
class HeapBlock {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  HeapBlock() = default;

  // Zero-filled, and null for a count of 0. Both throw QV_ERR_OUT_OF_MEMORY.
  explicit HeapBlock(size_t count) : HeapBlock(count, nullptr) {}
  explicit HeapBlock(std::span<const T> source) : HeapBlock(source.size(), source.data()) {}

  T* get() const { return block_.get(); }
  size_t size() const { return block_ ? count_ : 0; }
  T* begin() const { return get(); }
  T* end() const { return get() + size(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  T& operator[](size_t index) const { return get()[index]; }
  [[nodiscard]] T* release() { return block_.release(); }

 private:
  HeapBlock(size_t count, const T* source) : count_(count) {
    if (count == 0) return;
    if (count <= SIZE_MAX / sizeof(T)) {
      block_.reset(static_cast<T*>(AllocHeapBlock(count * sizeof(T), source)));
    }
    if (!block_) ThrowError(QV_ERR_OUT_OF_MEMORY);
  }
  static void Free(T* block) { FreeHeapBlock(block); }

  Unique<T*, Free> block_;
  size_t count_ = 0;
};

}  // namespace qvapi
