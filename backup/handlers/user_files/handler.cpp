#include "backup/handlers/user_files/handler.h"

#include "backup/core/session/plan.h"
#include "backup/handlers/user_files/backup.h"
#include "backup/handlers/user_files/restore.h"
#include "backup/handlers/user_files/restore_listed.h"

namespace qvapi {
namespace {

bool IsValid(const PassRequest& request, void (*require_options)(DWORD)) {
  return (request.content & DE_CONTENT_USER_FILES) &&
         Succeeded(CodeOfFailure([&] { require_options(request.options); }));
}

QVRESULT Refuse(UserFileRun& run) {
  run.Finish(QV_OK);
  return QV_ERR_INVALID_PARAMETER;
}

}  // namespace

QVRESULT CDEHandlerUF::Backup(const PassRequest& request) {
  UserFileRun run(*this, files_, request.options);
  if (!IsValid(request, RequireBackupOptions)) return Refuse(run);
  return run.Finish(
      CodeOfFailure([&] { BackUpMemories(run, ChosenMemories(request.sub), stored_); }));
}

QVRESULT CDEHandlerUF::BackupByExtension(const PassRequest& request,
                                         std::span<const ChosenFile> files) {
  UserFileRun run(*this, files_, request.options);
  if (!IsValid(request, RequireBackupOptions) || files.empty()) return Refuse(run);
  return run.Finish(CodeOfFailure([&] { BackUpChosenFiles(run, files, stored_); }));
}

QVRESULT CDEHandlerUF::Restore(const PassRequest& request) {
  UserFileRun run(*this, files_, request.options);
  if (!IsValid(request, RequireRestoreOptions) || ChosenMemories(request.sub) == 0) {
    run.Report({.notify_class = DE_NOTIFY_BEGIN});
    return run.Finish(QV_ERR_INVALID_PARAMETER);
  }
  return run.Finish(CodeOfFailure([&] { RestoreMemories(run, request.sub, filter_); }));
}

QVRESULT CDEHandlerUF::RestoreByExtension(const PassRequest& request, bool only_listed,
                                          std::span<const LocationPair> pairs) {
  UserFileRun run(*this, files_, request.options);
  if (!IsValid(request, RequireRestoreOptions)) return Refuse(run);
  PhoneListing phone;
  const QVRESULT reached = CodeOfFailure([&] {
    ThrowIfFailed(run.OpenPhone());
    run.Report({.notify_class = DE_NOTIFY_OPENED});
    phone = run.List(VEXU_LIST_SUB_FOLDERS);
  });
  if (Failed(reached)) {
    run.Finish(QV_OK);
    return reached;
  }
  return run.Finish(
      CodeOfFailure([&] { RestoreListedFiles(run, phone, request.sub, only_listed, pairs); }));
}

void CDEHandlerUF::ReadFileIndexes() {
  stored_ = {};
  stored_.Add(ReadAllFileIndexes(file()));
}

QVRESULT CDEHandlerUF::FindFileInfo(const VEXUAPI_FILE_INFO& file) const {
  const bool found = file.name && stored_.Contains(StampOf(file.name, file.size, file.modified));
  return found ? QV_OK : QV_ERR_NOT_FOUND;
}

QVRESULT CDEHandlerUF::FindFile(StringView path, DWORD size) const {
  const UFFileEntry* entry = stored_.Find(path);
  return entry && (size == 0 || size == entry->size) ? QV_OK : QV_ERR_NOT_FOUND;
}

QVRESULT CDEHandlerUF::ExtractFile(StringView path, const String& pc_path) {
  const UFFileEntry* entry = stored_.Find(path);
  if (!entry) return QV_OK;
  return CodeOfFailure([&] {
    const SectionReader section(file(), entry->memory->section);
    RequireFileData(file(), *entry);
    PcFile target;
    ThrowIfFailed(target.Open(pc_path, PcFile::Mode::kCreate));
    ReadFileData(file(), *entry, kChunkSize,
                 [&](ByteView chunk) { ThrowIfFailed(target.Write(chunk)); });
  });
}

}  // namespace qvapi
