// Numbers and texts as the bytes in which they travel.
#pragma once

#include <concepts>

#include "simulator/core/base.h"

namespace qvsim {

template <std::integral T>
void AppendLittleEndian(Bytes& bytes, T number) {
  for (size_t i = 0; i < sizeof number; ++i) bytes.push_back(static_cast<uint8_t>(number >> 8 * i));
}

inline uint64_t FromLittleEndian(ByteView bytes) {
  uint64_t number = 0;
  for (size_t i = bytes.size(); i-- > 0;) number = number << 8 | bytes[i];
  return number;
}

// Cuts `count` bytes off the front and answers them. Refuses when there are fewer.
inline ByteView TakeFront(ByteView& bytes, uint64_t count) {
  if (count > bytes.size()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  const auto size = static_cast<size_t>(count);
  return std::exchange(bytes, bytes.subspan(size)).first(size);
}

// UTF-16LE without a terminator.
inline Bytes ToUtf16(StringView text) {
  Bytes bytes;
  for (const WCHAR unit : text) AppendLittleEndian(bytes, unit);
  return bytes;
}

// An odd last byte is dropped.
inline String FromUtf16(ByteView bytes) {
  String text;
  for (; bytes.size() >= sizeof(WCHAR); bytes = bytes.subspan(sizeof(WCHAR))) {
    text += static_cast<WCHAR>(FromLittleEndian(bytes.first(sizeof(WCHAR))));
  }
  return text;
}

inline std::string_view AsChars(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace qvsim
