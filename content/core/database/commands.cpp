#include "content/core/database/commands.h"

#include "frame/failure.h"

namespace qvapi {
namespace {

// The length of a request is that of a buffer that grows by this much for a number, and by exactly
// what is needed for bytes and texts. All but a text want one byte to spare behind them.
constexpr size_t kNumberGrowth = 255;
constexpr size_t kSpareByte = 1;
constexpr size_t kTagSize = 1;
constexpr size_t kCountedHeader = kTagSize + sizeof(uint32_t);

}  // namespace

void CHLVXCommand::Reserve(size_t needed, size_t growth) {
  if (values_.size() + needed > capacity_) capacity_ += growth;
}

CHLVXCommand& CHLVXCommand::WriteUInt32(uint32_t value) {
  Reserve(kTagSize + sizeof value + kSpareByte, kNumberGrowth);
  values_.U8(DBTAG_UINT32).U32(value);
  return *this;
}

CHLVXCommand& CHLVXCommand::WriteUInt64(uint64_t value) {
  Reserve(kTagSize + sizeof value + kSpareByte, kNumberGrowth);
  values_.U8(DBTAG_UINT64).U64(value);
  return *this;
}

CHLVXCommand& CHLVXCommand::WriteBlob(ByteView bytes) {
  const size_t size = kCountedHeader + bytes.size();
  Reserve(size + kSpareByte, size);
  values_.U8(DBTAG_BYTES).U32(static_cast<uint32_t>(bytes.size())).Append(bytes);
  return *this;
}

CHLVXCommand& CHLVXCommand::WriteString(StringView text) {
  const size_t length = text.size() * sizeof(WCHAR);
  Reserve(kCountedHeader + length, kCountedHeader + length);
  values_.U8(DBTAG_TEXT).U32(static_cast<uint32_t>(length)).Utf16(text);
  return *this;
}

CHLVXCommand& CHLVXCommand::WriteUids(std::span<const Uid> uids) {
  WriteUInt32(static_cast<uint32_t>(uids.size()));
  for (const Uid uid : uids) WriteUInt64(uid);
  return *this;
}

CHLVXCommand& CHLVXCommand::WriteItem(const CDBCmdItemData& item) {
  return WriteUInt64(item.uid).WriteUInt64(item.folder).WriteItemContent(item);
}

CHLVXCommand& CHLVXCommand::WriteBatch(std::span<const CDBCmdItemData> items) {
  WriteUInt32(static_cast<uint32_t>(items.size()));
  for (const CDBCmdItemData& item : items) {
    WriteUInt64(item.uid).WriteUInt64(item.folder);
    WriteUInt32(static_cast<uint32_t>(item.body.size())).WriteItemContent(item);
  }
  return *this;
}

CHLVXCommand& CHLVXCommand::WriteItemContent(const CDBCmdItemData& item) {
  WriteBlob(item.body).WriteString(item.text);
  return WriteUInt64(item.stamp).WriteString(item.name).WriteUInt32(item.status);
}

CHLVXCommand& CHLVXCommand::WriteFolder(const CDBCmdFolderItemData& folder) {
  WriteUInt64(folder.uid).WriteString(folder.name).WriteUInt64(folder.parent);
  return WriteUInt64(0).WriteString(folder.extra_text);
}

CHLVXCommand& CHLVXCommand::WriteLogItem(const CLogItemResp& entry) {
  WriteUInt64(entry.item).WriteUInt64(entry.folder);
  return WriteUInt32(entry.kind).WriteUInt32(entry.flag).WriteUInt64(entry.time);
}

Bytes CHLVXCommand::Encode() const {
  Bytes record(values_.view().begin(), values_.view().end());
  record.resize(capacity_);
  return record;
}

void CommandReader::ExpectTag(BYTE tag) {
  if (reader_.U8() != tag) ThrowError(QV_ERR_NOT_FOUND);
}

ByteView CommandReader::ReadCounted(BYTE tag) {
  ExpectTag(tag);
  const uint32_t length = reader_.U32();
  return length <= reader_.remaining() ? reader_.Take(length) : ByteView();
}

uint32_t CommandReader::ReadUInt32() {
  ExpectTag(DBTAG_UINT32);
  return reader_.U32();
}

uint64_t CommandReader::ReadUInt64() {
  ExpectTag(DBTAG_UINT64);
  return reader_.U64();
}

Bytes CommandReader::ReadBlob() {
  const ByteView bytes = ReadCounted(DBTAG_BYTES);
  return {bytes.begin(), bytes.end()};
}

String CommandReader::ReadString() {
  const ByteView bytes = ReadCounted(DBTAG_TEXT);
  return ByteReader(bytes).Utf16(bytes.size() / sizeof(WCHAR));
}

void CommandReader::ReadUids(std::vector<Uid>& uids) {
  for (uint32_t count = ReadUInt32(); count > 0; --count) uids.push_back(ReadUInt64());
}

CDBCmdItemData CommandReader::ReadItem() {
  return {.uid = ReadUInt64(),
          .folder = ReadUInt64(),
          .body = ReadBlob(),
          .text = ReadString(),
          .stamp = ReadUInt64(),
          .name = ReadString(),
          .status = ReadUInt32()};
}

CDBCmdFolderItemData CommandReader::ReadFolder() {
  CDBCmdFolderItemData folder{.uid = ReadUInt64(), .name = ReadString(), .parent = ReadUInt64()};
  ReadUInt64();  // Reserved.
  folder.extra_text = ReadString();
  return folder;
}

void CommandReader::ReadLogItems(std::vector<CLogItemResp>& entries) {
  for (uint32_t count = ReadUInt32(); count > 0; --count) {
    entries.push_back({.item = ReadUInt64(),
                       .folder = ReadUInt64(),
                       .kind = ReadUInt32(),
                       .flag = ReadUInt32(),
                       .time = ReadUInt64()});
  }
}

Bytes CommandReader::ReadFileData() {
  ReadUInt64();  // The uid that was asked for.
  ReadUInt32();  // The length, which the bytes repeat.
  return ReadBlob();
}

}  // namespace qvapi
