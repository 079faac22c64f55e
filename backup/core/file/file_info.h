// What a backup file says of itself.
#pragma once

#include "backup/core/file/file_access.h"

namespace qvapi {

// The bits of the five contents that a platform backup can hold.
inline constexpr DWORD kPlatformContents = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR |
                                           DE_CONTENT_SETTINGS | DE_CONTENT_MESSAGES |
                                           DE_CONTENT_BOOKMARKS;

// The info block of the file at `path`, with its masks as a client of this version is told them.
// Throws what CFileAccess::Open throws.
struct FileSummary {
  FileSummary(const String& path, DWORD client_version);

  // Allocates what the record points to. Its size and reserved words stay.
  void GetFileInfo(DE_FILE_INFO& record) const;

  InfoBlock info;
  std::vector<DE_FILE_SECTION_INFO> sections;
};

}  // namespace qvapi
