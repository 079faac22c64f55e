/*
 * Assembles a backup file in memory: a header of fixed size, the sections one after another, an
 * info block that lists where each section lies, and a trailer with a checksum. Sections gather
 * their data through chained calls, and nothing is laid out until Build, which works out the
 * offsets and has SealBackupFile fill in the checksum. Numbers go out with their lowest byte
 * first.
 */
#include "tests/backup/qvk_builder.h"

namespace qvtest {
namespace {

constexpr QvkBuilder::Guid kFileGuid = {
    0xFC3352CC, 0x2CE9, 0x4818, {0xAF, 0xE3, 0x36, 0x30, 0x1A, 0x39, 0x40, 0x06}};
constexpr QvkBuilder::Guid kInfoGuid = {
    0x2D58E1C0, 0x65AD, 0x4E02, {0x9B, 0x13, 0xF3, 0x32, 0x7F, 0xAE, 0xBE, 0x9E}};
constexpr size_t kHeaderSize = 116;
// The GUID's 16 bytes, 8 of length, 4 of flags and 16 of zeros.
constexpr size_t kSectionHeadSize = 44;

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PutGuid(std::string& out, const QvkBuilder::Guid& guid) {
  Put(out, guid.data1, 4);
  Put(out, guid.data2, 2);
  Put(out, guid.data3, 2);
  out.append(reinterpret_cast<const char*>(guid.data4), 8);
}

void PutText(std::string& out, std::string_view ascii) {
  Put(out, ascii.size(), 2);
  for (char c : ascii) Put(out, static_cast<uint8_t>(c), 2);
}

// The file's checksum: CRC-32 over blocks of 256 KiB, each fed from its last byte to its first,
// with the table's rows 128 to 159 and 160 to 191 exchanged. Test files stay below the size from
// which only a part is covered.
uint32_t TableEntry(uint32_t index) {
  if (index >= 128 && index < 192) index ^= 32;  // Exchanges the two rows.
  uint32_t value = index;
  for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1) ? 0xEDB88320u : 0);
  return value;
}

// The remainder runs on from block to block; only the direction starts anew. Of 300,000 bytes,
// 262,143 down to 0 are fed first, then 299,999 down to 262,144.
uint32_t FileChecksum(std::string_view bytes) {
  constexpr size_t kBlock = 0x40000;
  uint32_t crc = 0xFFFFFFFF;
  for (size_t begin = 0; begin < bytes.size(); begin += kBlock) {
    const std::string_view block = bytes.substr(begin, kBlock);
    for (auto byte = block.rbegin(); byte != block.rend(); ++byte) {
      crc = (crc >> 8) ^ TableEntry((crc ^ static_cast<uint8_t>(*byte)) & 0xFF);
    }
  }
  return ~crc;
}

uint64_t Get(std::string_view bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

// The file must already end in a trailer of 12 bytes, its own offset in 8 and the checksum in 4,
// because that offset decides both what is covered and where the result goes.
void SealBackupFile(std::string& file) {
  constexpr size_t kTrailerSize = 12;
  const size_t trailer = static_cast<size_t>(Get(file, file.size() - kTrailerSize, 8));
  std::string checksum;
  // The byte just before the trailer is left out.
  Put(checksum, FileChecksum(std::string_view(file).substr(0, trailer - 1)), 4);
  file.replace(trailer + 8, 4, checksum);
}

QvkBuilder::Section& QvkBuilder::Section::U8(uint8_t value) {
  Put(data_, value, 1);
  return *this;
}
QvkBuilder::Section& QvkBuilder::Section::U32(uint32_t value) {
  Put(data_, value, 4);
  return *this;
}
QvkBuilder::Section& QvkBuilder::Section::Text(std::string_view ascii) {
  PutText(data_, ascii);
  return *this;
}
QvkBuilder::Section& QvkBuilder::Section::Bytes(std::string_view bytes) {
  data_.append(bytes);
  return *this;
}
QvkBuilder::Section& QvkBuilder::Section::Versit(std::string_view object) {
  return U32(16).U32(0).U32(static_cast<uint32_t>(object.size())).Bytes(object);
}
// The place is taken before the id is written, so the info block points at the id itself.
QvkBuilder::Section& QvkBuilder::Section::Sub(uint32_t id) {
  subs_.emplace_back(id, data_.size());
  return U32(id);
}

QvkBuilder& QvkBuilder::Holds(uint32_t content, uint32_t sub) {
  ct_content_ |= content;
  ct_sub_ |= sub;
  return *this;
}

// The reference holds only until the next Add, which may move the sections.
QvkBuilder::Section& QvkBuilder::Add(const Guid& guid, uint32_t flags) {
  Section& section = sections_.emplace_back();
  section.guid_ = guid;
  section.flags_ = flags;
  return section;
}

std::string QvkBuilder::Build() const {
  std::string body;
  std::vector<size_t> starts;
  for (const Section& section : sections_) {
    starts.push_back(kHeaderSize + body.size());
    PutGuid(body, section.guid_);
    // The length counts all that follows the GUID, itself included: 10 bytes of data give 28 + 10
    // = 38.
    Put(body, kSectionHeadSize - 16 + section.data_.size(), 8);
    Put(body, section.flags_, 4);
    Put(body, 0, 4);
    body.append(12, '\0');
    body += section.data_;
  }
  const size_t info_offset = kHeaderSize + body.size();
  std::string info;
  PutGuid(info, kInfoGuid);
  Put(info, 80, 4);
  Put(info, 0, 8);
  for (const char* text : {"356938035643809", "QK-21", "Old phone", "V 1", "en"}) {
    PutText(info, text);
  }
  Put(info, 0x1000001, 4);
  for (uint32_t mask : {0u, 0u, ct_content_, ct_sub_}) Put(info, mask, 4);
  Put(info, sections_.size(), 4);
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    PutGuid(info, section.guid_);
    Put(info, starts[i], 8);
    Put(info, kSectionHeadSize - 16 + section.data_.size(), 8);
    Put(info, section.flags_, 4);
    Put(info, section.subs_.size(), 4);
    for (const auto& [id, at] : section.subs_) {
      Put(info, id, 4);
      // Counted from the file's start: a sub-section that opens the first section's data is at 116
      // + 44 + 0 = 160.
      Put(info, starts[i] + kSectionHeadSize + at, 8);
    }
  }
  std::string file;
  PutGuid(file, kFileGuid);
  Put(file, 4, 4);
  Put(file, info_offset, 8);
  file.append(kHeaderSize - file.size(), '\0');
  file += body + info;
  // With no trailer yet, the size is the trailer's offset. The zeros after it are room for the
  // checksum.
  Put(file, file.size(), 8);
  Put(file, 0, 4);
  SealBackupFile(file);
  return file;
}

}  // namespace qvtest
