#include "simulator/core/phone_database/records.h"

#include "simulator/core/octets.h"

namespace qvsim {

ByteView RecordReader::Take(uint64_t count) {
  if (count > rest_.size()) Refuse(QV_ERR_INVALID_PARAMETER);
  return std::exchange(rest_, rest_.subspan(count)).first(count);
}

uint64_t RecordReader::Tagged(BYTE tag, size_t width) {
  if (Take(1)[0] != tag) Refuse(QV_ERR_INVALID_PARAMETER);
  return FromLittleEndian(Take(width));
}

DWORD RecordReader::Word() { return static_cast<DWORD>(Tagged(DBTAG_UINT32, sizeof(DWORD))); }
uint64_t RecordReader::Wide() { return Tagged(DBTAG_UINT64, sizeof(uint64_t)); }
ByteView RecordReader::Data() { return Take(Tagged(DBTAG_BYTES, sizeof(DWORD))); }
String RecordReader::Text() { return FromUtf16(Take(Tagged(DBTAG_TEXT, sizeof(DWORD)))); }

std::vector<uint64_t> RecordReader::Uids() {
  std::vector<uint64_t> uids;
  for (DWORD left = Word(); left > 0; --left) uids.push_back(Wide());
  return uids;
}

DatabaseItem RecordReader::Item(bool in_batch) {
  const uint64_t uid = Wide();
  const uint64_t folder = Wide();
  const DWORD announced = in_batch ? Word() : 0;
  const ByteView body = Data();
  if (in_batch && announced != body.size()) Refuse(QV_ERR_INVALID_PARAMETER);
  return {uid, folder, Bytes(body.begin(), body.end()), Text(), Wide(), Text(), Word()};
}

DatabaseFolder RecordReader::Folder() {
  DatabaseFolder folder{Wide(), Text(), Wide()};
  if (Wide() != 0) Refuse(QV_ERR_INVALID_PARAMETER);
  folder.extra = Text();
  return folder;
}

LogEntry RecordReader::Entry() { return {Wide(), Wide(), Word(), Word(), Wide()}; }

RecordWriter& RecordWriter::Word(DWORD number) {
  bytes_.push_back(DBTAG_UINT32);
  AppendLittleEndian(bytes_, number);
  return *this;
}

RecordWriter& RecordWriter::Wide(uint64_t number) {
  bytes_.push_back(DBTAG_UINT64);
  AppendLittleEndian(bytes_, number);
  return *this;
}

RecordWriter& RecordWriter::Counted(BYTE tag, ByteView data) {
  bytes_.push_back(tag);
  AppendLittleEndian(bytes_, static_cast<DWORD>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

RecordWriter& RecordWriter::Data(ByteView data) { return Counted(DBTAG_BYTES, data); }
RecordWriter& RecordWriter::Text(StringView text) { return Counted(DBTAG_TEXT, ToUtf16(text)); }

RecordWriter& RecordWriter::Uids(std::span<const uint64_t> uids) {
  Word(static_cast<DWORD>(uids.size()));
  for (const uint64_t uid : uids) Wide(uid);
  return *this;
}

RecordWriter& RecordWriter::Item(const DatabaseItem& item) {
  Wide(item.uid).Wide(item.folder).Data(item.body);
  return Text(item.text).Wide(item.stamp).Text(item.name).Word(item.status);
}

RecordWriter& RecordWriter::Folder(const DatabaseFolder& folder) {
  return Wide(folder.uid).Text(folder.name).Wide(folder.parent).Wide(0).Text(folder.extra);
}

RecordWriter& RecordWriter::Entry(const LogEntry& entry) {
  return Wide(entry.item).Wide(entry.folder).Word(entry.kind).Word(entry.flag).Wide(entry.time);
}

}  // namespace qvsim
