// The requests that tell a phone when a backup or a restore starts and ends.
#pragma once

#include "backup/core/handler_base.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {

// Keeps a callback on an open session, through which the caller hears that the phone is working on
// a request. The connectivity library gives a callback no context, so only one of these exists in
// the process at a time: the constructor of a second one waits.
class SessionRequests {
 public:
  // `operation` is DE_PLATFORM_BACKUP or DE_PLATFORM_RESTORE. With `stops_on_cancel`, the
  // callback asks the library to stop a transfer once the handler is cancelled.
  SessionRequests(CDEHandlerBase& handler, PhoneFileSystem& files, DWORD operation,
                  bool stops_on_cancel = false);

  // Each writes an empty file to the service of that MIME type. A service that knows its requests
  // by name gets the name alone; otherwise the attribute word tells the request. Both answer the
  // phone's result of the write for the caller to branch on; QV_ERR_OUT_OF_MEMORY, when the
  // request's strings cannot be had from the connectivity library, is thrown.
  QVRESULT Start(StringView mime_type, StringView name = {}) {
    return Send(kStart, mime_type, name);
  }
  QVRESULT End(StringView mime_type, StringView name = {}) { return Send(kEnd, mime_type, name); }

  // Whether the file-system callback that follows the requests could be registered.
  QVRESULT listening() const { return listening_.result(); }

 private:
  // Makes this the object that the callback finds.
  class Turn {
   public:
    explicit Turn(SessionRequests& requests);
    ~Turn();

   private:
    const std::lock_guard<std::mutex> lock_;
  };

  struct Edge;
  static const Edge kStart;
  static const Edge kEnd;

  static DWORD QVCALL OnSessionFileProgress(DWORD, DWORD, DWORD, DWORD);
  QVRESULT Send(const Edge& edge, StringView mime_type, StringView name);

  CDEHandlerBase& handler_;
  PhoneFileSystem& files_;
  const DWORD operation_;
  const bool stops_on_cancel_;
  std::atomic<DWORD> notify_class_ = 0;  // Of the request that is being written.
  const Turn turn_;
  const CallbackListening listening_;
};

}  // namespace qvapi
