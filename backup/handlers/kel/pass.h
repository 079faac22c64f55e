// What the content steps of a feature phone's own backup share: the phone's two ways in, the
// notifications and the progress of the step at hand.
#pragma once

#include "backup/core/handler_base.h"
#include "frame/device/message_connection.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {

// The first byte of a content's section, and of each part of the other content.
inline constexpr BYTE kRequestForm = 1;  // Read through numbered requests.
inline constexpr BYTE kFileForm = 2;     // Kept as the phone's own files.

// A phone status as a result code. Library codes pass unchanged, but a lost phone becomes
// QV_ERR_DEVICE_DISCONNECTED.
QVRESULT MapKelStatus(QVRESULT status);

// Throws a lost phone as QV_ERR_DEVICE_DISCONNECTED, and answers anything else.
QVRESULT UnlessLost(QVRESULT result);

// One backup or restore pass. It runs on the thread that called DEBackup or DERestore.
class KelPass {
 public:
  // `operation` is DE_PLATFORM_BACKUP or DE_PLATFORM_RESTORE.
  KelPass(CDEHandlerBase& handler, DWORD operation) : handler_(handler), operation_(operation) {}

  CDEHandlerBase& handler() { return handler_; }
  CFileAccess& file() { return handler_.file(); }
  const BackupDevice& device() const { return handler_.device(); }
  bool cancelled() const { return handler_.cancelled(); }
  MessageConnection& connection() { return connection_; }
  StepProgress& progress() { return progress_; }

  // Sends a request whose answer needs no freeing, and answers the mapped status. A lost phone is
  // thrown, as by every request of a pass.
  QVRESULT Send(DWORD message, void* record = nullptr);

  // Sends a request and keeps its answer, whose status `status` maps.
  template <class Record>
  struct Answer : Exchange<Record> {
    Answer(KelPass& pass, DWORD message, const Record& request)
        : Exchange<Record>(pass.connection_, message, request),
          status(UnlessLost(MapKelStatus(this->Exchange<Record>::status()))),
          raw(this->Exchange<Record>::status()) {}
    const QVRESULT status;
    const QVRESULT raw;  // As the phone gave it.
  };

  // Opened when first needed: files() throws any failure to open, EnsureFileSystem answers it
  // but for a lost phone, which it throws.
  PhoneFileSystem& files();
  QVRESULT EnsureFileSystem();

  void Report(const Notice& notice) { handler_.NotifyProgress(operation_, notice); }
  // Reports any result but QV_OK, a positive phone status as well as a failure, and answers it.
  QVRESULT ReportFailure(QVRESULT result, DWORD part = 0) {
    if (result != QV_OK)
      Report({.notify_class = DE_NOTIFY_FAILURE, .value1 = part, .value2 = result});
    return result;
  }
  void ReportProgress(DWORD part) {
    Report({.notify_class = DE_NOTIFY_PROGRESS,
            .value1 = part,
            .value2 = progress_.AdvanceProgress()});
  }

  // Whether the phone keeps its SMS or MMS as files.
  bool KeepsMessagesAsFiles() const;

  // With `with_files` it opens the phone's files as well, and fails when they cannot be opened;
  // otherwise the steps open them when they first need them. Answers its failure, reported.
  QVRESULT Connect(bool with_files);
  void Disconnect();

 private:
  CDEHandlerBase& handler_;
  const DWORD operation_;
  MessageConnection connection_;
  PhoneFileSystem files_;
  StepProgress progress_;
};

// The content steps. Each answers its content's result, and throws what ends the content: a lost
// phone, a cancel, a failed write of the backup file, a damaged section. Their parts report their
// own failures and go on, but let these pass. The pass reports a thrown code as the content's
// result and filters it as it filters an answered one.
QVRESULT BackUpContacts(KelPass& pass);
QVRESULT RestoreContacts(KelPass& pass);
QVRESULT BackUpCalendar(KelPass& pass);
QVRESULT RestoreCalendar(KelPass& pass);
QVRESULT BackUpMessages(KelPass& pass);
QVRESULT RestoreMessages(KelPass& pass);
QVRESULT BackUpMessageFiles(KelPass& pass);
QVRESULT RestoreMessageFiles(KelPass& pass);
QVRESULT BackUpBookmarks(KelPass& pass);
QVRESULT RestoreBookmarks(KelPass& pass);
QVRESULT BackUpBookmarkFiles(KelPass& pass);
QVRESULT RestoreBookmarkFiles(KelPass& pass);
QVRESULT BackUpOther(KelPass& pass);
QVRESULT RestoreOther(KelPass& pass);

}  // namespace qvapi
