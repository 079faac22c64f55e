// A smartphone's backup-list pass: the session with the phone that a backup and a restore of its
// listed contents share, and the section form they write.
#pragma once

#include "backup/handlers/common/session_requests.h"

namespace qvapi {

// The first byte of a section's data.
inline constexpr BYTE kListSectionForm = 3;

// The sub-sections. Each holds a count and that many file records, and is value 1 of the
// notifications about it.
inline constexpr DWORD kPlainPart = 1;
inline constexpr DWORD kAtomicPart = 2;

// What a backup and a restore have in common: the session with the phone, and the notifications.
class ListPass {
 protected:
  ListPass(CDEHandlerBase& handler, DWORD operation)
      : handler_(handler), file_(handler.file()), operation_(operation) {}

  // Returns once the phone has accepted the start request. A failure is reported, the phone closed
  // again, and the failure thrown.
  void OpenSession();

  // Needs an open session. The phone's answer to the end request does not matter, and nothing of
  // this throws a Failure, so that it may run while one unwinds.
  void CloseSession();

  void Report(const Notice& notice);

  // Answers `result`, which is reported if it is a failure. A success is never reported, a
  // positive one included; a feature phone's pass reports anything but QV_OK, since there a step
  // may answer the phone's own status, and so keeps a rule of its own.
  QVRESULT ReportFailure(QVRESULT result, DWORD part = 0);

  CDEHandlerBase& handler_;
  CFileAccess& file_;  // The handler's.
  PhoneFileSystem files_;

 private:
  void Disconnect();

  const DWORD operation_;
  std::optional<SessionRequests> requests_;
};

// The passes of CDEHandlerMav. Each throws what ends it, once the session with the phone is closed.
void BackUpListedContents(CDEHandlerBase& handler, DWORD contents);
void RestoreListedContents(CDEHandlerBase& handler, DWORD contents);

}  // namespace qvapi
