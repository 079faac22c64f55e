// The info block of a backup file: which phone it came from, and where its sections lie.
#pragma once

#include <vector>

#include "backup/core/file/fields.h"

namespace qvapi {

struct DeviceIdentity {
  String id;
  String type_designator;
  String name;
  String software_version;
  String language;
  DWORD type = 0;
};

// The content bits and sub-bits of one kind of backup.
struct ContentMasks {
  DWORD content = 0;
  DWORD sub = 0;
};

struct SubSectionEntry {
  DWORD id;
  uint64_t offset;  // Of the id.
};

struct SectionEntry {
  GUID guid{};
  uint64_t start = 0;  // Of the GUID.
  uint64_t size = 0;   // Without the GUID.
  DWORD flags = 0;
  std::vector<SubSectionEntry> sub_sections;
};

struct InfoBlock {
  FILETIME time{};
  DeviceIdentity device;
  ContentMasks platform;
  ContentMasks ct;
  std::vector<SectionEntry> sections;
};

// Throws QV_ERR_BAD_FILE_FORMAT.
InfoBlock ReadInfoBlock(BufferedFile& file, uint64_t offset);

Bytes EncodeInfoBlock(const InfoBlock& info);

}  // namespace qvapi
