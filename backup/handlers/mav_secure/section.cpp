#include "backup/handlers/mav_secure/section.h"

namespace qvapi {
namespace {

constexpr WORD kRecordFollows = 0;
constexpr WORD kEndOfData = 0xFFFF;
constexpr WORD kFirstFormatWithWideSizes = 2;

void PutTexts(ByteWriter& writer, const std::vector<String>& texts) {
  writer.U32(static_cast<DWORD>(texts.size()));
  for (const String& text : texts) PutString(writer, text);
}

std::vector<String> ReadTexts(FieldReader& fields) {
  const DWORD count = fields.U32();
  fields.Require(count, sizeof(WORD));
  std::vector<String> texts;
  while (texts.size() < count) texts.push_back(fields.Text());
  return texts;
}

}  // namespace

void WriteOwnerChain(CFileAccess& file, const OwnerChain& chain) {
  ByteWriter writer;
  for (const CSPDataOwner& owner : chain) {
    PutString(writer, owner.uid);
    writer.U32(static_cast<DWORD>(owner.type)).U32(owner.transfer_type).U32(owner.options);
    PutString(writer, owner.package_name);
    PutTexts(writer, owner.drives);
    PutTexts(writer, owner.public_files);
    writer.U8(&owner != &chain.back());
  }
  file.WriteBytes(writer.view());
}

OwnerChain ReadOwnerChain(CFileAccess& file) {
  FieldReader fields = file.Fields();
  OwnerChain chain;
  do {
    CSPDataOwner& owner = chain.emplace_back();
    owner.uid = fields.Text();
    owner.type = static_cast<int>(fields.U32());
    owner.transfer_type = fields.U32();
    owner.options = fields.U32();
    owner.package_name = fields.Text();
    owner.drives = ReadTexts(fields);
    owner.public_files = ReadTexts(fields);
  } while (fields.U8() == 1);
  return chain;
}

void WriteDataHead(CFileAccess& file, const DataRecord& record) {
  ByteWriter writer;
  writer.U16(kRecordFollows);
  for (const String* text : {&record.uid, &record.type, &record.data_type, &record.drive}) {
    PutString(writer, *text);
  }
  file.WriteBytes(writer.U64(record.size).view());
}

void WriteEndOfData(CFileAccess& file) { file.WriteWord(kEndOfData); }

void ForEachDataRecord(CFileAccess& file, WORD format,
                       const std::function<bool(const DataRecord&)>& visit) {
  FieldReader fields = file.Fields();
  while (fields.U16() == kRecordFollows) {
    DataRecord record = {fields.Text(), fields.Text(), fields.Text(), fields.Text()};
    record.size = format >= kFirstFormatWithWideSizes ? fields.U64() : fields.U32();
    fields.Require(record.size);
    const uint64_t end = file.GetPosition() + record.size;
    if (!visit(record)) return;
    ThrowIfFailed(file.Skip(end - file.GetPosition()));
  }
}

void WritePublicFileHead(CFileAccess& file, const StoredPublicFile& stored) {
  ByteWriter writer;
  writer.U32(QV_OK);
  PutString(writer, stored.entry.folder);
  PutString(writer, stored.entry.name);
  writer.U32(stored.entry.attributes);
  PutTime(writer, stored.entry.time);
  writer.U32(stored.entry.size);
  PutString(writer, stored.mime_type);
  file.WriteBytes(writer.view());
}

std::optional<StoredPublicFile> ReadPublicFile(CFileAccess& file) {
  FieldReader fields = file.Fields();
  if (fields.U32() != QV_OK) return std::nullopt;
  StoredPublicFile stored = {
      {fields.Text(), fields.Text(), fields.U32(), fields.Time(), fields.U32()}, fields.Text()};
  stored.entry.offset = file.GetPosition();
  ThrowIfFailed(file.Skip(stored.entry.size));
  return stored;
}

}  // namespace qvapi
