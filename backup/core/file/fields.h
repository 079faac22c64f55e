// The encodings that all parts of a backup file share.
#pragma once

#include <array>

#include "backup/core/file/buffered_file.h"
#include "platform/com.h"

namespace qvapi {

inline constexpr size_t kGuidSize = 16;

void PutGuid(ByteWriter& writer, const GUID& guid);

// Throws QV_ERR_INVALID_PARAMETER for more than 65535 units.
void PutString(ByteWriter& writer, StringView text);

// High word first.
void PutTime(ByteWriter& writer, FILETIME time);

// Reads fields from a stretch of a file, and moves `position` past them. A field that reaches
// beyond the stretch or cannot be read throws `failure`, before anything is allocated for it.
class FieldReader {
 public:
  FieldReader(BufferedFile& file, uint64_t& position, uint64_t end, QVRESULT failure)
      : file_(file), position_(position), end_(end), failure_(failure) {}

  uint64_t remaining() const { return position_ < end_ ? end_ - position_ : 0; }
  uint64_t position() const { return position_; }

  // Throws unless `count` elements of at least `element_size` bytes can still follow.
  void Require(uint64_t count, size_t element_size = 1) const;

  uint8_t U8() { return Fixed<1>()[0]; }
  uint16_t U16() { return ByteReader(Fixed<2>()).U16(); }
  uint32_t U32() { return ByteReader(Fixed<4>()).U32(); }
  uint64_t U64() { return ByteReader(Fixed<8>()).U64(); }
  GUID Guid();
  FILETIME Time();
  String Text();
  Bytes Take(uint64_t count);

  // Steps over what must still follow.
  void Skip(uint64_t count) {
    Require(count);
    position_ += count;
  }

 private:
  template <size_t kSize>
  std::array<uint8_t, kSize> Fixed() {
    std::array<uint8_t, kSize> bytes;
    Fill(bytes);
    return bytes;
  }
  void Fill(std::span<uint8_t> buffer);

  BufferedFile& file_;
  uint64_t& position_;
  const uint64_t end_;
  const QVRESULT failure_;
};

}  // namespace qvapi
