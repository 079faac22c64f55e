// The counted arrays and the texts inside item records, which may be a caller's.
#pragma once

#include <algorithm>
#include <limits>
#include <span>

#include "frame/bytes.h"
#include "frame/exports/probe.h"
#include "frame/memory.h"

namespace qvapi {

// The elements, or none when the pointer does not hold that many.
template <class T>
std::span<T> ReadableSpan(T* elements, size_t count) {
  return count != 0 && IsReadableArray(elements, count) ? std::span(elements, count)
                                                        : std::span<T>();
}

// The elements. Throws QV_ERR_INVALID_POINTER when the pointer does not hold that many.
template <class T>
std::span<T> RequireSpan(T* elements, size_t count) {
  const std::span<T> span = ReadableSpan(elements, count);
  if (span.size() != count) ThrowError(QV_ERR_INVALID_POINTER);
  return span;
}

// The bytes of a record that has a `data` and a `length`; none when they are unreadable.
template <class Record>
ByteView BytesOf(const Record& record) {
  return ReadableSpan(record.data, record.length);
}

// A nested record, or null when it is unreadable or its size word is not its size.
template <class T>
T* SizedRecord(T* record) {
  return IsReadable(record, sizeof(DWORD)) && record->size == sizeof(T) &&
                 IsReadable(record, sizeof(T))
             ? record
             : nullptr;
}

// Empty for a null or unreadable text.
inline StringView ReadableText(const WCHAR* text) {
  return IsReadableText(text) ? StringView(text) : StringView();
}

// What follows fills in a record that is already owned (see Owned), and throws
// QV_ERR_OUT_OF_MEMORY.

// Null for the empty text.
[[nodiscard]] inline BSTR NewBstrOrNull(StringView text) {
  return text.empty() ? nullptr : NewBstr(text);
}

// The same for a text that may be null or unreadable.
[[nodiscard]] inline BSTR CopyText(const WCHAR* text) { return NewBstrOrNull(ReadableText(text)); }

// Keeps an empty text apart from an absent one.
[[nodiscard]] inline BSTR CopyBstr(const WCHAR* text) {
  return IsReadableText(text) ? NewBstr(text) : nullptr;
}

// Gives the record an array of zeroed elements. QV_ERR_FAILED when the count does not fit.
template <class T, class Count>
std::span<T> AllocArray(T*& elements, Count& count_field, size_t count) {
  if (count > std::numeric_limits<Count>::max()) ThrowError(QV_ERR_FAILED);
  elements = HeapBlock<T>(count).release();
  count_field = static_cast<Count>(count);
  return {elements, count};
}

// Gives the record a copy of plain elements.
template <class T, class Count>
void AssignArray(T*& elements, Count& count_field,
                 std::span<const std::type_identity_t<T>> source) {
  std::ranges::copy(source, AllocArray(elements, count_field, source.size()).begin());
}

// Gives a record that has a `data` and a `length` a copy of the bytes.
template <class Record>
void AssignBytes(Record& record, ByteView bytes) {
  AssignArray(record.data, record.length, bytes);
}

// Throws QV_ERR_INVALID_POINTER when the source's pointer does not hold its length.
template <class Record>
void CopyBytes(const Record& source, Record& target) {
  AssignBytes(target, RequireSpan(source.data, source.length));
}

// Gives the record a nested one, zeroed but for its size.
template <class T>
T& AllocRecord(T*& record) {
  record = HeapBlock<T>(1).release();
  record->size = sizeof(T);
  return *record;
}

}  // namespace qvapi
