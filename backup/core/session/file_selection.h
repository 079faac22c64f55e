// Choosing user files by extension.
#pragma once

#include "backup/core/session/run_control.h"
#include "backup/core/user_files_handler.h"

namespace qvapi {

// A caller's two lists. One that is null or unreadable is absent.
struct ExtensionTexts {
  std::optional<StringView> chosen;
  std::optional<StringView> excluded;
};

struct FileSelection {
  ExtensionFilter filter;
  DWORD memories = 0;  // As ChosenMemories gives them.
};

// Nothing when the operation is to be an ordinary one. Where the caller has chosen no extension at
// all, the user files are taken out of `what`.
std::optional<FileSelection> ScanUserFolders(const BackupDevice& device, DE_BACKUP_OPTIONS& what,
                                             const ExtensionTexts& texts);

void RemoveUserFiles(DE_BACKUP_OPTIONS& what);

// Walks the phone. Throws QV_ERR_INVALID_PARAMETER when the selection names no memory, or no
// extension to take; QV_ERR_NOT_FOUND when no file fits; and the failures of the phone.
std::vector<ChosenFile> BuildFileStorageList(const BackupDevice& device,
                                             const FileSelection& selection, RunControl& control);

}  // namespace qvapi
