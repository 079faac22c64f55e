// Writes backup files byte by byte from the documented format, for sections that nothing in the
// library writes, or writes only when sound. It shares no code with the library's readers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

class QvkBuilder {
 public:
  // GUID fields as the text form has them.
  struct Guid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
  };

  class Section {
   public:
    Section& U8(uint8_t value);
    Section& U32(uint32_t value);
    Section& Text(std::string_view ascii);  // A u16 count and UTF-16LE units.
    Section& Bytes(std::string_view bytes);
    Section& Versit(std::string_view object);  // Size word 16, kind 0, length, data.
    Section& Sub(uint32_t id);                 // Begins a sub-section.

   private:
    friend class QvkBuilder;
    Guid guid_{};
    uint32_t flags_ = 0;
    std::string data_;
    std::vector<std::pair<uint32_t, size_t>> subs_;  // Id and its place in the data.
  };

  // The masks of the content-type backup that the file claims to hold.
  QvkBuilder& Holds(uint32_t content, uint32_t sub);
  Section& Add(const Guid& guid, uint32_t flags);
  std::string Build() const;  // Sealed, as SealBackupFile does.

 private:
  uint32_t ct_content_ = 0;
  uint32_t ct_sub_ = 0;
  std::vector<Section> sections_;
};

// Writes the checksum that the trailer of a whole backup file in `file` calls for, so that a test
// can change a byte and still reach the checks behind the file's own.
void SealBackupFile(std::string& file);
inline std::string Sealed(std::string file) {
  SealBackupFile(file);
  return file;
}

inline constexpr QvkBuilder::Guid kContactsGuid = {
    0xD02ED4EF, 0x51A3, 0x4738, {0x9D, 0xD7, 0x30, 0x5C, 0x7A, 0xF0, 0x68, 0xD3}};
inline constexpr QvkBuilder::Guid kCalendarGuid = {
    0xE8F8CD16, 0x5E23, 0x4E5A, {0xB7, 0x35, 0xDD, 0xDF, 0xF1, 0x48, 0x12, 0x22}};
inline constexpr QvkBuilder::Guid kSmsGuid = {
    0xD1EF7A61, 0xBEAA, 0x49A1, {0x9D, 0x9D, 0x15, 0x5A, 0xBB, 0x4C, 0xEB, 0x8E}};
inline constexpr QvkBuilder::Guid kMmsGuid = {
    0x65D41D47, 0xE3EF, 0x4032, {0x8C, 0x77, 0x64, 0xCA, 0xA3, 0x83, 0xAA, 0x33}};

}  // namespace qvtest
