#pragma once

#include "backup/core/user_file_rules.h"
#include "backup/handlers/user_files/file_write.h"
#include "backup/handlers/user_files/stored_files.h"
#include "backup/handlers/user_files/targets.h"

namespace qvapi {

// Restores the sections of one operation. A file that fails is reported and the next one is tried;
// a failure that ends the operation is thrown.
class SectionRestore {
 public:
  SectionRestore(UserFileRun& run, const ExtensionFilter& filter) : run_(run), filter_(filter) {}

  void Restore(const Memory& memory, UFFileList& entries, TargetList targets);

 private:
  using PresentFiles = std::set<std::pair<String, FileStamp>>;  // With their folders.

  PresentFiles ListPresentFiles(StringView folder);
  QVRESULT RestoreFile(UFFileEntry& entry);
  void RestoreToPhone(UFFileEntry& entry);
  String FolderFor(const UFFileEntry& entry, const UFRestoreTarget& target);
  String EnsurePhoneFolder(StringView path, StringView extra_name, StringView base);
  QVRESULT RestoreToPc(const UFFileEntry& entry);
  QVRESULT CopyToPc(const UFFileEntry& entry, DWORD value1, StringView path);

  UserFileRun& run_;
  const ExtensionFilter& filter_;
  CFileWrite pc_writer_;
  String known_folder_;  // The phone folder that was last found or made.

  // Of the section at hand.
  TargetList targets_;
  ByteProgress progress_;
};

}  // namespace qvapi
