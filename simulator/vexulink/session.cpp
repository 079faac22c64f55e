#include "simulator/vexulink/session.h"

#include "platform/owners.h"

namespace qvsim {
namespace {

constexpr DWORD kComplete = 100;

HandleTable<Session> g_sessions("sessions");

const EventWatch kSessionEvents([](const PhoneEvent& event) {
  for (const auto& session : g_sessions.All()) session->OnEvent(event);
});

// Registrations are the PC's affair, so they outlast the phone.
template <class Pointer>
QVRESULT Register(const char* name, VEXU_SESSION handle, Listeners<Pointer> Session::*set,
                  DWORD state, Pointer listener) {
  return WithSession(handle, [&](Session& session) {
    Admit({name, session.phone().id(), {}, {{"state", state}}});
    if (state == VEXU_REGISTER) session.link().Check();
    (session.*set).Register(state, listener);
  });
}

}  // namespace

std::shared_ptr<Session> Session::Of(VEXU_SESSION handle) { return g_sessions.Get(handle); }

String Session::current_folder() const {
  const std::lock_guard lock(mutex_);
  return current_folder_;
}

void Session::set_current_folder(String folder) {
  const std::lock_guard lock(mutex_);
  current_folder_ = std::move(folder);
}

String Session::FolderPath(const WCHAR* folder) const {
  if (!folder) return current_folder();
  String path(kRootPath);
  for (const StringView name : qvapi::Split(folder, '\\')) {
    if (!name.empty()) path += Concat(name, '\\');
  }
  return path;
}

String Session::PathOf(const WCHAR* name, const WCHAR* folder) const {
  const StringView view = ViewOf(name);
  if (view.empty()) Refuse(QV_ERR_BAD_FILE_NAME);
  // A name that begins at the root or with a drive is a whole path when no folder is given, as
  // the phonebook names a contact's picture; within a folder it is no name. Any other name is
  // taken within its folder as it stands.
  if (view.starts_with(kRootPath) || view.substr(1).starts_with(QVTEXT(":\\"))) {
    if (folder) Refuse(QV_ERR_BAD_FILE_NAME);
    String path = FolderPath(name);
    path.pop_back();
    return path;
  }
  return FolderPath(folder) + name;
}

void Session::Run(Call call, const std::function<void()>& body) {
  {
    const std::lock_guard lock(mutex_);
    if (running_calls_++ == 0) cancelled_ = false;
  }
  const qvapi::ScopeExit leave([this] {
    const std::lock_guard lock(mutex_);
    --running_calls_;
  });
  call.device_id = phone().id();
  Admit(call, [this] { return cancelled_ || link_.lost(); });
  CheckRunning();
  body();
}

// The next call that finds the session idle takes the request back.
void Session::Cancel() {
  cancelled_ = true;
  WakeHeldCalls();
}

void Session::CheckRunning() const {
  link_.Check();
  if (cancelled_) Refuse(QV_ERR_CANCELLED);
}

void Session::ReportProgress(DWORD operation, bool is_request) {
  const Profile profile = phone().profile();
  operation = profile.Word("progress.operation", operation);
  std::vector<DWORD> percentages = profile.Words("progress.percentages");
  if (is_request && !profile.Find("progress.percentages")) percentages = {kComplete};

  const auto heed = [this](DWORD answer) {
    if (answer == QV_ERR_CANCELLED) cancelled_ = true;
  };
  for (const DWORD percent : percentages) {
    CheckRunning();
    RunOnOwnThread([&] {
      callbacks.ForEach([&](auto callback) { heed(callback(operation, percent, 0, 0)); });
      listeners.ForEach(
          [&](auto listener) { heed(listener->OnFileProgress(operation, percent, 0, 0)); });
    });
  }
  CheckRunning();
}

void Session::OnEvent(const PhoneEvent& event) {
  if (!link_.Concerns(event)) return;
  if (event.status == QV_ERR_DEVICE_DISCONNECTED) {
    interfaces.ForEach([&](IFSAPINotify* notify) { notify->ConnectionLost(event.status); });
  }
  listeners.ForEach([&](CVEXUFSNotify* listener) { listener->OnFileEvent(event.status); });
}

void Session::DropListeners() {
  callbacks.Clear();
  listeners.Clear();
  interfaces.Clear();
}

}  // namespace qvsim

using namespace qvsim;

QVRESULT QVCALL VEXUOpenFileSystem(const WCHAR* device_id, DWORD* media, VEXU_SESSION* session,
                                   DWORD* connection_id) {
  const Call call{
      "VEXUOpenFileSystem", String(ViewOf(device_id)), {}, {{"media", media ? *media : 0}}};
  return Serve(call, [&] {
    VEXU_SESSION& opened = Required(session);
    const DWORD backup = Required(media) & VEXU_MEDIA_BACKUP_SESSION;
    const Link link(RequiredText(device_id), *media & ~backup);
    if (link.phone().files().Memories().empty()) Refuse(QV_ERR_FILE_SYSTEM_UNAVAILABLE);
    link.phone().files().Recount();

    Required(connection_id) = link.phone().ConnectionId(link.medium());
    *media = link.medium() | backup;
    opened =
        static_cast<VEXU_SESSION>(g_sessions.Add(std::make_shared<Session>(link, backup != 0)));
  });
}

// The session is closed even when a rule makes the call fail.
QVRESULT QVCALL VEXUCloseFileSystem(VEXU_SESSION handle) {
  return WithSession(handle, [&](Session& session) {
    const QVRESULT result = Serve({"VEXUCloseFileSystem", session.phone().id()}, [] {});
    g_sessions.Remove(handle)->DropListeners();
    if (result != QV_OK) Refuse(result);
  });
}

QVRESULT QVCALL VEXUCancel(VEXU_SESSION handle) {
  return WithSession(handle, [&](Session& session) {
    Admit({"VEXUCancel", session.phone().id()});
    session.link().Check();
    session.Cancel();
  });
}

QVRESULT QVCALL VEXURegisterFSCallback(VEXU_SESSION session, DWORD on_or_off,
                                       VEXU_PROGRESS_CALLBACK callback) {
  if (on_or_off != VEXU_CALLBACK_ON && on_or_off != VEXU_CALLBACK_OFF) {
    return QV_ERR_INVALID_PARAMETER;
  }
  return Register("VEXURegisterFSCallback", session, &Session::callbacks,
                  on_or_off == VEXU_CALLBACK_ON ? VEXU_REGISTER : VEXU_UNREGISTER, callback);
}

QVRESULT QVCALL VEXURegisterFSNotifyIF(VEXU_SESSION session, DWORD state, IFSAPINotify* notify) {
  return Register("VEXURegisterFSNotifyIF", session, &Session::interfaces, state, notify);
}

QVRESULT QVCALL VEXURegisterFSListener(VEXU_SESSION session, DWORD state, CVEXUFSNotify* listener) {
  return Register("VEXURegisterFSListener", session, &Session::listeners, state, listener);
}
