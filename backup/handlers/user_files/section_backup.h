#pragma once

#include "backup/core/user_files_handler.h"
#include "backup/handlers/user_files/run.h"

namespace qvapi {

// Fills the section of one memory with phone files. A file that cannot be copied is reported and
// left out; a failure that would strike the next file too is thrown.
class SectionBackup {
 public:
  SectionBackup(UserFileRun& run, const Memory& memory, uint64_t total_bytes)
      : run_(run), section_(run.file(), memory), progress_{total_bytes} {}

  // Every user file in and below a listed folder.
  void AddTree(const VEXUAPI_FOLDER_CONTENT& root) { Walk(root, ViewOf(root.path).size()); }

  void AddFile(const ChosenFile& file);

  // Answers what was stored. Throws QV_ERR_NOT_FOUND when that is nothing.
  UFFileList Commit() { return section_.Commit(); }

 private:
  void Walk(const VEXUAPI_FOLDER_CONTENT& folder, size_t root_length);
  void AddListedFile(StringView folder, const VEXUAPI_FILE_INFO& file, size_t root_length);
  QVRESULT StoreFile(UFFileEntry entry, bool wait_if_busy);
  void CopyThroughMemory(UFFileEntry& entry, bool wait_if_busy);
  void CopyThroughTemporaryFile(UFFileEntry& entry);

  UserFileRun& run_;
  UserFileSectionWriter section_;
  ByteProgress progress_;
};

}  // namespace qvapi
