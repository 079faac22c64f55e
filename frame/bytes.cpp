#include "frame/bytes.h"

#include "frame/failure.h"

namespace qvapi {

void ByteReader::Require(uint64_t count, size_t element_size) const {
  if (count > remaining() / element_size) ThrowError(overrun_);
}

uint8_t ByteReader::Peek() const {
  Require(1);
  return bytes_[position_];
}

ByteView ByteReader::Take(uint64_t count) {
  Require(count);
  const ByteView taken = bytes_.subspan(position_, static_cast<size_t>(count));
  position_ += taken.size();
  return taken;
}

void ByteReader::Seek(uint64_t position) {
  if (position > bytes_.size()) ThrowError(overrun_);
  position_ = static_cast<size_t>(position);
}

uint64_t ByteReader::LittleEndian(size_t width) {
  const ByteView bytes = Take(width);
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

uint64_t ByteReader::BigEndian(size_t width) {
  uint64_t value = 0;
  for (uint8_t byte : Take(width)) value = value << 8 | byte;
  return value;
}

String ByteReader::Utf16(size_t units) {
  Require(units, sizeof(WCHAR));
  String text(units, 0);
  for (WCHAR& unit : text) unit = U16();
  return text;
}

ByteWriter& ByteWriter::LittleEndian(uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> 8 * i));
  return *this;
}

ByteWriter& ByteWriter::BigEndian(uint64_t value, size_t width) {
  for (size_t i = width; i-- > 0;) bytes_.push_back(static_cast<uint8_t>(value >> 8 * i));
  return *this;
}

ByteWriter& ByteWriter::Utf16(StringView text) {
  for (WCHAR unit : text) U16(unit);
  return *this;
}

ByteWriter& ByteWriter::Append(ByteView bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteWriter& ByteWriter::Zeros(size_t count) {
  bytes_.resize(bytes_.size() + count);
  return *this;
}

void ByteWriter::PatchU32(size_t position, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes_.at(position + i) = static_cast<uint8_t>(value >> 8 * i);
}

}  // namespace qvapi
