#include "backup/core/file/fields.h"

namespace qvapi {

void PutGuid(ByteWriter& writer, const GUID& guid) {
  writer.U32(guid.Data1).U16(guid.Data2).U16(guid.Data3).Append(guid.Data4);
}

void PutString(ByteWriter& writer, StringView text) {
  if (text.size() > UINT16_MAX) ThrowError(QV_ERR_INVALID_PARAMETER);
  writer.U16(static_cast<uint16_t>(text.size())).Utf16(text);
}

void PutTime(ByteWriter& writer, FILETIME time) {
  writer.U32(time.dwHighDateTime).U32(time.dwLowDateTime);
}

void FieldReader::Require(uint64_t count, size_t element_size) const {
  if (count > remaining() / element_size) ThrowError(failure_);
}

GUID FieldReader::Guid() {
  GUID guid = {U32(), U16(), U16()};
  Fill(guid.Data4);
  return guid;
}

FILETIME FieldReader::Time() {
  const DWORD high = U32();
  return {U32(), high};
}

String FieldReader::Text() {
  const size_t units = U16();
  return ByteReader(Take(units * sizeof(WCHAR))).Utf16(units);
}

Bytes FieldReader::Take(uint64_t count) {
  Require(count);
  if (count > Bytes().max_size()) ThrowError(QV_ERR_OUT_OF_MEMORY);
  Bytes bytes(static_cast<size_t>(count));
  Fill(bytes);
  return bytes;
}

void FieldReader::Fill(std::span<uint8_t> buffer) {
  Require(buffer.size());
  if (!file_.Read(position_, buffer)) ThrowError(failure_);
  position_ += buffer.size();
}

}  // namespace qvapi
