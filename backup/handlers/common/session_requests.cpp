#include "backup/handlers/common/session_requests.h"

#include "peers/backup_requests.h"

namespace qvapi {
namespace {

std::mutex g_turn;
std::atomic<SessionRequests*> g_current = nullptr;

}  // namespace

SessionRequests::Turn::Turn(SessionRequests& requests) : lock_(g_turn) { g_current = &requests; }

SessionRequests::Turn::~Turn() { g_current = nullptr; }

SessionRequests::SessionRequests(CDEHandlerBase& handler, PhoneFileSystem& files, DWORD operation)
    : handler_(handler),
      files_(files),
      operation_(operation),
      turn_(*this),
      listening_(files, OnSessionFileProgress) {}

QVRESULT SessionRequests::Start(StringView mime_type, StringView name) {
  const DWORD code =
      operation_ == DE_PLATFORM_BACKUP ? BACKUP_REQUEST_START_BACKUP : BACKUP_REQUEST_START_RESTORE;
  return Send({.name = String(name), .attributes = code, .mime_type = String(mime_type)},
              DE_NOTIFY_PHONE_BUSY);
}

QVRESULT SessionRequests::End(StringView mime_type, StringView name) {
  const DWORD code =
      operation_ == DE_PLATFORM_BACKUP ? BACKUP_REQUEST_END_BACKUP : BACKUP_REQUEST_END_RESTORE;
  return Send({.name = String(name), .attributes = code, .mime_type = String(mime_type)},
              DE_NOTIFY_PHONE_WAITING);
}

QVRESULT SessionRequests::Send(const PhoneFileInfo& request, DWORD notify_class) {
  notify_class_ = notify_class;
  const ScopeExit written([&] { notify_class_ = 0; });
  return files_.Write(request, {}, {});
}

DWORD QVCALL SessionRequests::OnSessionFileProgress(DWORD, DWORD, DWORD, DWORD) {
  SessionRequests* const self = g_current;
  if (const DWORD notify_class = self ? self->notify_class_.load() : 0) {
    Guard([&] { self->handler_.NotifyProgress(0, self->operation_, notify_class); });
  }
  return 0;
}

}  // namespace qvapi
