// What every backup handler is, and what its session lends it.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "backup/core/backup_device.h"
#include "backup/core/file/file_access.h"
#include "backup/core/result_filter.h"
#include "frame/retry.h"

namespace qvapi {

class UserFilesHandler;

// One notification of <qvapi/backup.h>, without the operation's bits of its code.
struct Notice {
  DWORD notify_class = 0;
  DWORD content = 0;  // In a pass's NotifyProgress, 0 stands for the one named last.
  DWORD value1 = 0;
  DWORD value2 = 0;
  StringView text = {};
};

// Takes the notifications of <qvapi/backup.h>, on any thread, and never blocks. An empty text
// reaches the receivers as null.
class CHandlerNotify {
 public:
  virtual void Notify(DWORD code, DWORD content, DWORD value1, DWORD value2, StringView text) = 0;

  // The code is the notice's class with the operation's bits.
  void Send(DWORD operation, const Notice& notice) {
    Notify(notice.notify_class | operation, notice.content, notice.value1, notice.value2,
           notice.text);
  }

 protected:
  ~CHandlerNotify() = default;
};

// How the restore of one content went; see DE_OPERATION_RESULT_ITEM.
struct ContentResult {
  DWORD kind = 0;
  DWORD content = 0;
  DWORD sub = 0;
  DWORD handled = 0;
  DWORD restored = 0;
  String text;
};

// Any thread may call it.
class ResultList {
 public:
  void Add(ContentResult result);
  void Clear();
  std::vector<ContentResult> Get() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ContentResult> results_;
};

// All of it outlives the handler.
struct HandlerContext {
  const BackupDevice& device;
  CHandlerNotify& sink;
  ResultList& results;  // For restores to add to.
  DWORD client_version;

  // Knows which files the backup file holds as user files. Null for that handler itself.
  UserFilesHandler* user_files = nullptr;
};

// What one pass is to do.
struct PassRequest {
  DWORD options = 0;  // All of the caller's option bits.
  DWORD content = 0;
  DWORD sub = 0;
  DWORD clear_first = 0;
};

// The percent of a run of equal steps.
class StepProgress {
 public:
  // False for a count of 0, after which every advance answers 50.
  bool InitProgressStep(DWORD steps);

  // Stops at 99, since the end has a notification of its own.
  DWORD AdvanceProgress();

 private:
  double step_ = 0;
  double progress_ = 0;
};

// A handler lives for one pass: the session opens the handler's file() on the backup file, calls
// Backup or Restore once, and closes the file. The pass's result is one code, which the session
// filters (Operation's RunPass, with a ResultFilter) to decide whether the operation goes on: the
// code that Backup or Restore answers when the pass runs to its end, or the code of the Failure
// with which a step ends it midway. Memory running out and faults end the whole operation. Only
// Cancel and NotifyProgress may be called from other threads.
class CDEHandlerBase : public Cancellable {
 public:
  explicit CDEHandlerBase(const HandlerContext& context)
      : context_(context), file_(context.client_version, this) {}
  virtual ~CDEHandlerBase() = default;

  virtual QVRESULT Backup(const PassRequest& request) = 0;
  virtual QVRESULT Restore(const PassRequest& request) = 0;

  // Holds for the rest of the handler's life, and may come before its operation has begun.
  void Cancel();
  bool cancelled() const override { return cancelled_; }
  void ThrowIfCancelled() const;

  // What is left of a step's failure: a code that ends the whole operation, or QV_OK for one that
  // is only to be reported.
  static QVRESULT FilterResult(QVRESULT result) {
    return qvapi::FilterResult(ResultFilter::kStep, result);
  }

  const HandlerContext& context() const { return context_; }
  const BackupDevice& device() const { return context_.device; }

  // The backup file of the pass, which the handler reads and writes.
  CFileAccess& file() { return file_; }
  const CFileAccess& file() const { return file_; }

  // The one way a pass notifies: the code is the notice's class with the pass's operation (the
  // caller's option bits for the user files).
  void NotifyProgress(DWORD operation, const Notice& notice);

  // How many sub-sections the platform section of a content has.
  DWORD GetSubSectionIds(DWORD content) const;

  // Tells the phone's PIM access handler that the store of a PIM_CONTENT_ has been restored. A
  // restore does not depend on whether that works.
  void RefreshDataStore(DWORD kind) const;

 protected:
  // Stops what the handler may be waiting for. Runs on the cancelling thread.
  virtual void OnCancel() {}

 private:
  const HandlerContext context_;
  CFileAccess file_;
  std::atomic<bool> cancelled_ = false;
  std::atomic<DWORD> current_content_ = 0;
};

}  // namespace qvapi
