#pragma once

#include "frame/pc_file.h"

namespace qvapi {

// Writes the files for which the phone has no room below a PC folder beside the backup file.
// Whatever folders it is given, it stays below that one. Each answers its failure as a code, which
// the restore reports for the file.
class CFileWrite {
 public:
  // Makes the folder "D:\Backups\Phone" for "D:\Backups\Phone.qvk". QV_ERR_PATH_NOT_FOUND when the
  // path has no such stem.
  QVRESULT SetBaseFolder(StringView backup_path);
  bool has_base_folder() const { return !base_folder_.empty(); }

  // Makes base\memory type\the phone folder without its drive.
  QVRESULT BuildTargetPath(StringView phone_folder, StringView memory_type, String& folder) const;

  // Replaces a file of that name. The name must pass CFileAccess::CheckFileName.
  QVRESULT Open(StringView folder, StringView name);
  QVRESULT Write(ByteView bytes) { return MapFileError(file_.Write(bytes)); }
  void Close() { file_.Close(); }

 private:
  // Extends `folder` by the backslash-separated `pieces`, creating each level. Creates nothing, and
  // answers QV_ERR_BAD_FILE_NAME, when one of them could lead elsewhere.
  static QVRESULT CreateFolders(String& folder, StringView pieces);

  String base_folder_;
  PcFile file_;
};

}  // namespace qvapi
