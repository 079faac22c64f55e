#include "backup/core/file/sections.h"

namespace qvapi {
namespace {

struct SectionRow {
  GUID section;
  SectionContent content;
};

constexpr SectionRow kContentSections[] = {
    {kPlatformContactsSection, {DE_KIND_PLATFORM, DE_CONTENT_CONTACTS}},
    {kPlatformCalendarSection, {DE_KIND_PLATFORM, DE_CONTENT_CALENDAR}},
    {kPlatformSettingsSection, {DE_KIND_PLATFORM, DE_CONTENT_SETTINGS}},
    {kPlatformOtherDataSection, {DE_KIND_PLATFORM, DE_CONTENT_SETTINGS}},
    {kPlatformMessagesSection, {DE_KIND_PLATFORM, DE_CONTENT_MESSAGES}},
    {kPlatformBookmarksSection, {DE_KIND_PLATFORM, DE_CONTENT_BOOKMARKS}},
    {kDeviceImageSection, {DE_KIND_PLATFORM, DE_CONTENT_DEVICE_IMAGE}},
    {kContactsSection, {DE_KIND_CONTENT_TYPE, DE_CONTENT_CONTACTS}},
    {kCalendarSection, {DE_KIND_CONTENT_TYPE, DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES}},
    {kNotesSection, {DE_KIND_CONTENT_TYPE, DE_CONTENT_CALENDAR, DE_SUB_NOTES}},
    {kSmsSection, {DE_KIND_CONTENT_TYPE, DE_CONTENT_MESSAGES, DE_SUB_SMS}},
    {kMmsSection, {DE_KIND_CONTENT_TYPE, DE_CONTENT_MESSAGES, DE_SUB_MMS}},
    {kBookmarksSection, {DE_KIND_CONTENT_TYPE, DE_CONTENT_BOOKMARKS}},
};

}  // namespace

SectionContent MapSectionContent(const GUID& section, DWORD client_version, DWORD platform_mask) {
  if (section == kDeviceImageSection && platform_mask == 0) return {};
  for (const SectionRow& row : kContentSections) {
    if (row.section == section) return row.content;
  }
  for (const Memory& memory : kMemories) {
    if (memory.section == section) {
      return {DE_KIND_USER_FILES, DE_CONTENT_USER_FILES, MemoryBitFor(memory.bit, client_version)};
    }
  }
  return {};
}

const GUID* PlatformSectionOf(DWORD content) {
  for (const SectionRow& row : kContentSections) {
    if (row.content.kind == DE_KIND_PLATFORM && row.content.content == content) return &row.section;
  }
  return nullptr;
}

bool IsPlatformContentSection(const GUID& section) {
  return MapSectionContent(section, DEAPI_VERSION, 0).kind == DE_KIND_PLATFORM;
}

}  // namespace qvapi
