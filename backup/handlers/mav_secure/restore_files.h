#pragma once

#include <unordered_set>

#include "backup/handlers/mav_secure/pass.h"

namespace qvapi {

// The progress of a restore plus the share that these bytes have in the open section.
double ProgressAfter(SecurePass& pass, uint64_t bytes);

// Writes the public files of the selected owners back, each at most once.
class PublicFileRestorer {
 public:
  explicit PublicFileRestorer(SecurePass& pass) : pass_(pass), handler_(pass.handler()) {}

  void Expect(const std::vector<String>& paths);

  // First those of the open section, then those that the backup holds as user files. Throws only
  // what ends the restore.
  void RestorePublicFiles();

 private:
  void RestoreSectionFiles();
  void RestoreUserFilePublicFiles();

  // Whether the file is to be restored, which it is only once.
  bool TakeRestorePath(const UFFileEntry& entry);
  bool IsUnchangedOnPhone(const UFFileEntry& entry);

  // The file's section is open in `source`. A failure is reported and answered.
  QVRESULT WriteBack(CFileAccess& source, const StoredPublicFile& file, DWORD retry_pause_ms);
  QVRESULT Send(const UFFileEntry& entry, const std::function<QVRESULT()>& transfer);

  SecurePass& pass_;
  CDEHandlerBase& handler_;
  std::vector<String> paths_;
  std::unordered_set<String> pending_;  // Without their leading backslashes.
  String last_created_folder_;
};

}  // namespace qvapi
