#include "backup/core/file/file_info.h"

#include "frame/memory.h"

namespace qvapi {
namespace {

Bstr NullIfEmpty(StringView text) { return text.empty() ? Bstr() : Bstr(text); }

}  // namespace

FileSummary::FileSummary(const String& path, DWORD client_version) {
  CFileAccess file(client_version);
  file.Open(path, CFileAccess::Mode::kRead);
  info = file.info();

  // The stored bits of the phone memories are those of the client that wrote the file.
  DWORD phone_memories = 0;
  for (const SectionEntry& section : info.sections) {
    const auto [kind, content, sub] =
        MapSectionContent(section.guid, client_version, info.platform.content);
    sections.push_back({DE_FILE_SECTION_INFO_SIZE, kind, content, sub, section.flags, 0,
                        section.size, section.size});
    phone_memories |= sub & (DE_MEMORY_ALL_PHONE | kBothPhoneMemories);
  }
  for (ContentMasks* masks : {&info.platform, &info.ct}) {
    masks->sub = (masks->sub & ~DE_MEMORY_ALL_PHONE) | phone_memories;
  }

  // A device image on its own stands for all the platform contents.
  DWORD& platform = info.platform.content;
  if ((platform & DE_CONTENT_DEVICE_IMAGE) && !(platform & kPlatformContents)) {
    platform |= kPlatformContents;
  }
}

void FileSummary::GetFileInfo(DE_FILE_INFO& record) const {
  Bstr type_designator = NullIfEmpty(info.device.type_designator);
  Bstr name = NullIfEmpty(info.device.name);
  Bstr software_version = NullIfEmpty(info.device.software_version);
  Bstr language = NullIfEmpty(info.device.language);
  HeapBlock<DE_FILE_SECTION_INFO> block{std::span(sections)};

  record.type_designator = type_designator.release();
  record.name = name.release();
  record.software_version = software_version.release();
  record.language = language.release();
  record.time = info.time;
  record.device_type = info.device.type;
  record.platform_content = info.platform.content;
  record.platform_sub = info.platform.sub;
  record.ct_content = info.ct.content;
  record.ct_sub = info.ct.sub;
  record.section_count = static_cast<DWORD>(sections.size());
  record.sections = block.release();
}

}  // namespace qvapi
