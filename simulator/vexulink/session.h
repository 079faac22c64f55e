// A file-system session: its phone, its current folder, its listeners and its running call.
#pragma once

#include "simulator/core/calls/listeners.h"
#include "simulator/vexulink/records.h"

namespace qvsim {

class Session {
 public:
  Session(Link link, bool for_backup) : link_(std::move(link)), for_backup_(for_backup) {}

  // Refuses a handle that is not open.
  static std::shared_ptr<Session> Of(VEXU_SESSION handle);

  const Link& link() const { return link_; }
  Phone& phone() const { return link_.phone(); }
  PhoneFiles& files() const { return phone().files(); }
  bool for_backup() const { return for_backup_; }

  String current_folder() const;
  void set_current_folder(String folder);

  // The whole paths that arguments stand for. A folder's ends with a backslash.
  String FolderPath(const WCHAR* folder) const;
  String PathOf(const WCHAR* name, const WCHAR* folder) const;

  // Admits a call to the phone, and runs `body` as the call that VEXUCancel ends.
  void Run(Call call, const std::function<void()>& body);
  void Cancel();

  // Reports the profile's percentages, and refuses when the call was cancelled or the phone has
  // gone meanwhile. Without percentages, only a request to a service is reported, once.
  void ReportProgress(DWORD operation, bool is_request = false);

  void OnEvent(const PhoneEvent& event);
  void DropListeners();

  Listeners<VEXU_PROGRESS_CALLBACK> callbacks;
  Listeners<CVEXUFSNotify*> listeners;
  Listeners<IFSAPINotify*> interfaces;

 private:
  void CheckRunning() const;

  const Link link_;
  const bool for_backup_;

  mutable std::mutex mutex_;
  String current_folder_{kRootPath};
  unsigned running_calls_ = 0;
  std::atomic<bool> cancelled_ = false;
};

// The boundary of a function that takes a session: `body` gets the session.
template <class Body>
QVRESULT WithSession(VEXU_SESSION handle, Body&& body) noexcept {
  return Answer([&] { body(*Session::Of(handle)); });
}

}  // namespace qvsim
