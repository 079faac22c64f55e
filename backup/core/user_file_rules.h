// Which of a phone's files count as the user's own.
#pragma once

#include <set>

#include "backup/core/backup_device.h"

namespace qvapi {

// Whether the folder lies in one of the top-level folders that belong to the phone's software.
bool IsSystemFolder(const BackupDevice& device, StringView path);

// Phones ship with the PC software's large installer, which is not worth keeping.
bool IsBundledInstaller(const VEXUAPI_FILE_INFO& file);

// The folder in which this kind of phone keeps the user's files, given the top-level folder of its
// own memory; that folder itself where the kind has none. The phone may lack it all the same.
String UserFolderOf(const BackupDevice& device, StringView memory_root);

// Chooses files by extension. By default it chooses all.
struct ExtensionFilter {
  bool Passes(StringView name) const;

  bool exclude = true;
  std::set<String> extensions;  // In lower case, and none is empty.
};

// From "jpg;TXT". Empty pieces are passed over.
std::set<String> ParseExtensionList(StringView text);

}  // namespace qvapi
