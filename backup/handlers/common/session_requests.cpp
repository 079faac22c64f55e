#include "backup/handlers/common/session_requests.h"

#include "frame/exports/error.h"
#include "peers/backup_requests.h"

namespace qvapi {
namespace {

std::mutex g_turn;
std::atomic<SessionRequests*> g_current = nullptr;

}  // namespace

SessionRequests::Turn::Turn(SessionRequests& requests) : lock_(g_turn) { g_current = &requests; }

SessionRequests::Turn::~Turn() { g_current = nullptr; }

SessionRequests::SessionRequests(CDEHandlerBase& handler, PhoneFileSystem& files, DWORD operation,
                                 bool stops_on_cancel)
    : handler_(handler),
      files_(files),
      operation_(operation),
      stops_on_cancel_(stops_on_cancel),
      turn_(*this),
      listening_(files, OnSessionFileProgress) {}

// The request that marks each end of an operation, and how the caller hears that the phone works
// on it.
struct SessionRequests::Edge {
  DWORD backup_code;
  DWORD restore_code;
  DWORD notify_class;
};

const SessionRequests::Edge SessionRequests::kStart = {
    BACKUP_REQUEST_START_BACKUP, BACKUP_REQUEST_START_RESTORE, DE_NOTIFY_PHONE_BUSY};
const SessionRequests::Edge SessionRequests::kEnd = {
    BACKUP_REQUEST_END_BACKUP, BACKUP_REQUEST_END_RESTORE, DE_NOTIFY_PHONE_WAITING};

QVRESULT SessionRequests::Send(const Edge& edge, StringView mime_type, StringView name) {
  const DWORD code = operation_ == DE_PLATFORM_BACKUP ? edge.backup_code : edge.restore_code;
  const PhoneFileInfo request = {
      .name = String(name), .attributes = name.empty() ? code : 0, .mime_type = String(mime_type)};
  notify_class_ = edge.notify_class;
  const ScopeExit written([&] { notify_class_ = 0; });
  return files_.Write(request, {}, {});
}

DWORD QVCALL SessionRequests::OnSessionFileProgress(DWORD, DWORD, DWORD, DWORD) {
  SessionRequests* const self = g_current;
  if (!self) return QV_OK;
  if (const DWORD notify_class = self->notify_class_.load()) {
    Guard([&] { self->handler_.NotifyProgress(self->operation_, {.notify_class = notify_class}); });
    return QV_OK;
  }
  return self->stops_on_cancel_ && self->handler_.cancelled() ? QV_ERR_CANCELLED : QV_OK;
}

}  // namespace qvapi
