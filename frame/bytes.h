// The one reader and the one writer of files and wire records. Numbers are little-endian unless
// the name says otherwise.
#pragma once

#include <qvapi/results.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace qvapi {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsChars(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads from bytes that it does not own. A read past the end throws `overrun`, before anything is
// allocated, and leaves the position where it was.
class ByteReader {
 public:
  explicit ByteReader(ByteView bytes, QVRESULT overrun = QV_ERR_BAD_FILE_FORMAT)
      : bytes_(bytes), overrun_(overrun) {}

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return remaining() == 0; }

  uint8_t Peek() const;
  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16() { return static_cast<uint16_t>(LittleEndian(2)); }
  uint32_t U32() { return static_cast<uint32_t>(LittleEndian(4)); }
  uint64_t U64() { return LittleEndian(8); }
  uint64_t BigEndian(size_t width);
  String Utf16(size_t units);

  ByteView Take(uint64_t count);
  ByteView Rest() { return Take(remaining()); }
  void Skip(uint64_t count) { Take(count); }
  void Seek(uint64_t position);

  // A reader of the next `count` bytes, which this one passes over.
  ByteReader Section(uint64_t count) { return ByteReader(Take(count), overrun_); }

  // Throws unless `count` elements of at least `element_size` bytes can still follow.
  void Require(uint64_t count, size_t element_size = 1) const;

 private:
  uint64_t LittleEndian(size_t width);

  ByteView bytes_;
  size_t position_ = 0;
  QVRESULT overrun_;
};

class ByteWriter {
 public:
  ByteWriter& U8(uint8_t value) { return LittleEndian(value, 1); }
  ByteWriter& U16(uint16_t value) { return LittleEndian(value, 2); }
  ByteWriter& U32(uint32_t value) { return LittleEndian(value, 4); }
  ByteWriter& U64(uint64_t value) { return LittleEndian(value, 8); }
  ByteWriter& BigEndian(uint64_t value, size_t width);
  ByteWriter& Time(FILETIME time) { return U32(time.dwLowDateTime).U32(time.dwHighDateTime); }
  ByteWriter& Utf16(StringView text);  // The units alone: no length and no terminator.
  ByteWriter& Append(ByteView bytes);
  ByteWriter& Zeros(size_t count);

  // Overwrites a word written earlier, such as a length that was not known then.
  void PatchU32(size_t position, uint32_t value);

  size_t size() const { return bytes_.size(); }
  ByteView view() const { return bytes_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  ByteWriter& LittleEndian(uint64_t value, size_t width);

  Bytes bytes_;
};

}  // namespace qvapi
