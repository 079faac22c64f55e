#pragma once

#include <functional>

#include "backup/core/session/file_selection.h"
#include "backup/core/session/notifier.h"
#include "backup/core/session/plan.h"
#include "frame/device/device_block.h"

namespace qvapi {

// One backup or restore: up to three passes over one file, each by a handler. It keeps other
// processes away from the phone until it goes. Call one of its four functions, once; they throw.
class Operation {
 public:
  Operation(const HandlerContext& context, SessionNotifier& notifier, RunControl& control,
            DWORD options, const DE_BACKUP_OPTIONS& what, StringView path);

  void Backup();
  void Restore();
  void BackupUFByExt(const ExtensionTexts& texts);
  void RestoreUFByExt(const ExtensionTexts& texts);

  // As the handlers' filter, but a full phone ends the operation too.
  static QVRESULT FilterResult(QVRESULT result) {
    return qvapi::FilterResult(ResultFilter::kOperation, result);
  }

 private:
  using PassBody = std::function<QVRESULT()>;

  DWORD Prepare();
  void AnnounceStart(DWORD steps);
  void ClaimDevice();
  void RequireFreePhoneMemory();
  void ThrowIfCancelled() const;

  void KeepEarlierFileUntilDone(const std::function<void()>& passes);
  void BackUpChosenFiles(const FileSelection& selection);
  void RunBackupPasses();
  void RequireWholeFile();
  void RunRestorePasses();
  void RunBackupPass(CDEHandlerBase& handler, const PassBody& body,
                     ResultFilter filter = ResultFilter::kPass);
  void RunRestorePass(CDEHandlerBase& handler, const PassRequest& request);
  void RunPass(CDEHandlerBase& handler, CFileAccess::Mode mode, const String& path,
               const PassBody& body, ResultFilter filter);

  PassRequest UserFilesRequest() const;
  PassRequest ContentRequest() const;
  PassRequest PlatformRequest() const;

  HandlerContext context_;
  SessionNotifier& notifier_;
  RunControl& control_;
  const DWORD options_;
  DE_BACKUP_OPTIONS what_;
  const String path_;
  String target_;  // Where a backup's passes write.
  Plan plan_;
  bool file_begun_ = false;
  CConnectionBlock block_;
  const std::unique_ptr<UserFilesHandler> user_files_;
};

}  // namespace qvapi
