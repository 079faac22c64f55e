#include "backup/core/file/info_block.h"

namespace qvapi {
namespace {

constexpr GUID kInfoBlockGuid = {
    0x2D58E1C0, 0x65AD, 0x4E02, {0x9B, 0x13, 0xF3, 0x32, 0x7F, 0xAE, 0xBE, 0x9E}};
constexpr DWORD kInfoSizeWord = 80;  // Written, and never tested.
constexpr DWORD kMaxSections = 255;
constexpr size_t kSubSectionEntrySize = 12;

constexpr String DeviceIdentity::*kStoredTexts[] = {
    &DeviceIdentity::id, &DeviceIdentity::type_designator, &DeviceIdentity::name,
    &DeviceIdentity::software_version, &DeviceIdentity::language};

SectionEntry ReadSectionEntry(FieldReader& reader) {
  SectionEntry section = {reader.Guid(), reader.U64(), reader.U64(), reader.U32()};
  const DWORD count = reader.U32();
  reader.Require(count, kSubSectionEntrySize);
  for (DWORD i = 0; i < count; ++i) section.sub_sections.push_back({reader.U32(), reader.U64()});
  return section;
}

void PutSectionEntry(ByteWriter& writer, const SectionEntry& section) {
  PutGuid(writer, section.guid);
  writer.U64(section.start).U64(section.size).U32(section.flags);
  writer.U32(static_cast<DWORD>(section.sub_sections.size()));
  for (const SubSectionEntry& entry : section.sub_sections) writer.U32(entry.id).U64(entry.offset);
}

}  // namespace

InfoBlock ReadInfoBlock(BufferedFile& file, uint64_t offset) {
  FieldReader reader(file, offset, file.size(), QV_ERR_BAD_FILE_FORMAT);
  if (reader.Guid() != kInfoBlockGuid) ThrowError(QV_ERR_BAD_FILE_FORMAT);
  reader.U32();

  InfoBlock info;
  info.time = reader.Time();
  for (const auto text : kStoredTexts) info.device.*text = reader.Text();
  info.device.type = reader.U32();
  info.platform = {reader.U32(), reader.U32()};
  info.ct = {reader.U32(), reader.U32()};

  const DWORD count = reader.U32();
  if (count > kMaxSections) ThrowError(QV_ERR_BAD_FILE_FORMAT);
  for (DWORD i = 0; i < count; ++i) info.sections.push_back(ReadSectionEntry(reader));
  return info;
}

Bytes EncodeInfoBlock(const InfoBlock& info) {
  ByteWriter writer;
  PutGuid(writer, kInfoBlockGuid);
  writer.U32(kInfoSizeWord);
  PutTime(writer, info.time);
  for (const auto text : kStoredTexts) PutString(writer, info.device.*text);
  writer.U32(info.device.type);
  writer.U32(info.platform.content).U32(info.platform.sub).U32(info.ct.content).U32(info.ct.sub);
  writer.U32(static_cast<DWORD>(info.sections.size()));
  for (const SectionEntry& section : info.sections) PutSectionEntry(writer, section);
  return writer.Take();
}

}  // namespace qvapi
