// The handler of user files, as the session and the other handlers see it.
#pragma once

#include "backup/core/file/user_file_index.h"
#include "backup/core/handler_base.h"
#include "backup/core/user_file_rules.h"

namespace qvapi {

// Lookups among the user files that a backup file holds. Whole paths are compared, without regard
// to letter case or leading backslashes. The first two answer QV_OK or QV_ERR_NOT_FOUND.
class CFileManager {
 public:
  // By exact name, size and time, in whatever folder.
  virtual QVRESULT FindFileInfo(const VEXUAPI_FILE_INFO& file) const = 0;

  // A size of 0 fits any file.
  virtual QVRESULT FindFile(StringView path, DWORD size) const = 0;

  // Copies a stored file to the PC. A path that is not stored makes nothing, and is no failure.
  virtual QVRESULT ExtractFile(StringView path, const String& pc_path) = 0;

 protected:
  ~CFileManager() = default;
};

// A phone file chosen for a backup.
struct ChosenFile {
  String path;
  DWORD size = 0;
  String memory_type;
};

// A stored file, and the phone folder into which it is to go.
struct LocationPair {
  String stored_path;
  String phone_folder;
};

// Unlike the others it lives through the whole operation, and remembers the files it has stored.
class UserFilesHandler : public CDEHandlerBase, public CFileManager {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  // These two end as Backup and Restore do.
  virtual QVRESULT BackupByExtension(const PassRequest& request,
                                     std::span<const ChosenFile> files) = 0;

  // Writes the paired files into their folders and, unless `only_listed`, the others into theirs.
  virtual QVRESULT RestoreByExtension(const PassRequest& request, bool only_listed,
                                      std::span<const LocationPair> pairs) = 0;

  // Narrows what Restore restores.
  virtual void SetExtensionFilter(ExtensionFilter filter) = 0;

  // Replaces what it remembers by the indexes of the open file.
  virtual void ReadFileIndexes() = 0;

  // Null when no such file is stored.
  virtual const UFFileEntry* FindStoredFile(StringView path) const = 0;
};

}  // namespace qvapi
