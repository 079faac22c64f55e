#pragma once

#include "backup/core/user_files_handler.h"
#include "backup/handlers/user_files/stored_files.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {

// Copies the user's own files, memory by memory, into a backup file and back. Each of the four
// passes answers its result as a code, once it has reported a failure, closed the phone and
// announced its end; the session filters that code. Only memory running out and faults of ours are
// thrown. ExtractFile answers its failure too; the lookups answer QV_OK or QV_ERR_NOT_FOUND.
class CDEHandlerUF final : public UserFilesHandler {
 public:
  using UserFilesHandler::UserFilesHandler;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT BackupByExtension(const PassRequest& request,
                             std::span<const ChosenFile> files) override;
  QVRESULT Restore(const PassRequest& request) override;
  QVRESULT RestoreByExtension(const PassRequest& request, bool only_listed,
                              std::span<const LocationPair> pairs) override;
  void SetExtensionFilter(ExtensionFilter filter) override { filter_ = std::move(filter); }

  void ReadFileIndexes() override;
  const UFFileEntry* FindStoredFile(StringView path) const override { return stored_.Find(path); }
  QVRESULT FindFileInfo(const VEXUAPI_FILE_INFO& file) const override;
  QVRESULT FindFile(StringView path, DWORD size) const override;
  QVRESULT ExtractFile(StringView path, const String& pc_path) override;

 private:
  void OnCancel() override { files_.Cancel(); }

  PhoneFileSystem files_;  // Open during an operation.
  ExtensionFilter filter_;
  StoredFiles stored_;
};

}  // namespace qvapi
