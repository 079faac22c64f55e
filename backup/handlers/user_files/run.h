// One run of a user-files backup or restore: the files it moves between the phone and the backup
// file, its progress, and which failures end it.
#pragma once

#include <functional>
#include <optional>

#include "backup/core/handler_base.h"
#include "backup/handlers/common/large_file.h"
#include "backup/handlers/common/phone_access.h"

namespace qvapi {

// Before a transfer that has failed is tried once more.
inline constexpr DWORD kRetryPauseMs = 500;

// IsInterruption and EndsContact, whether nothing more can be asked of the phone, are named in
// backup/core/result_filter.h.

// How far a run of bytes has come. It is 50 throughout when there are none.
struct ByteProgress {
  DWORD percent() const {
    return total == 0 ? 50 : static_cast<DWORD>(std::min(done, total) * 100 / total);
  }

  uint64_t total = 0;
  uint64_t done = 0;
};

// One operation of the user-files handler: its way to the phone, and its notifications. The
// connectivity library's thread reports transfers through it; all else is for the operation's own.
// However the operation ends, its run closes the phone and announces the end: one that memory
// running out or a fault of ours leaves unfinished does so as it goes.
class UserFileRun final : public CVEXUFSNotify {
 public:
  UserFileRun(CDEHandlerBase& handler, PhoneFileSystem& files, DWORD options)
      : handler_(handler), files_(files), options_(options) {}
  ~UserFileRun();

  CDEHandlerBase& handler() { return handler_; }
  CFileAccess& file() { return handler_.file(); }
  const BackupDevice& device() const { return handler_.device(); }
  PhoneFileSystem& files() { return files_; }
  bool is_content_restore() const { return (options_ & DE_CONTENT_RESTORE) != 0; }

  // Announces the opening, and leaves announcing its end to the caller. Answers the failure, which
  // the caller reports as it needs.
  QVRESULT OpenPhone();

  // Closes the phone, reports a failure, announces the end, and answers `result`.
  QVRESULT Finish(QVRESULT result);

  // Throws the failure of the listing.
  PhoneListing List(DWORD options, StringView folder = {});

  // Where a top-level folder keeps user files: in a folder of their own when it is the phone's own
  // memory and has one.
  String UserRootOf(const VEXUAPI_FOLDER_CONTENT& top);

  // Runs `body` between the begin and the end of the step for a memory bit. A failure that it
  // throws is reported, and thrown on if it ends the operation; what else it throws passes, and the
  // step ends all the same.
  void Step(DWORD memory_value, const std::function<void()>& body);

  // Announces the begin of a step, and makes its bit value 1 of what follows.
  void BeginStep(DWORD memory_value);
  DWORD memory_value() const { return memory_value_; }

  // Every notice of the run is of the user files. One of the step has the step's memory bit as
  // value 1; one of a file has that bit with DE_VALUE_FILE, and the current file as its text.
  void Report(Notice notice);
  void ReportStep(Notice notice);
  void ReportFile(Notice notice);

  // Transfers are reported while there is a current file.
  void BeginFile(String path);
  void SetCurrentFile(String path);
  String current_file() const;

  // Reports a failure, announces the end, and clears the current file. The end is announced even
  // when the failure's notification throws.
  void EndFile(QVRESULT result, DWORD percent = 0);

  // Runs `body` between the begin and the end of a file, and answers the failure that it threw,
  // which is reported. What else it throws passes, and the file ends all the same.
  QVRESULT TryFile(String path, const std::function<void()>& body);

  // The connectivity library calls these; nothing of ours goes back to it but QV_OK.
  DWORD OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) override;
  DWORD OnFileEvent(DWORD status) override;

 private:
  void ClosePhone();
  void AnnounceEnd();

  CDEHandlerBase& handler_;
  PhoneFileSystem& files_;
  const DWORD options_;
  std::optional<ProgressListening> listening_;
  std::atomic<DWORD> memory_value_ = 0;
  bool ended_ = false;  // The operation's end has been announced.

  mutable std::mutex file_mutex_;
  String current_file_;
};

// The first top-level folder of a memory in a listing of the phone; null when there is none.
const VEXUAPI_FOLDER_CONTENT* FindTopFolder(const PhoneListing& phone, const Memory& memory);

}  // namespace qvapi
