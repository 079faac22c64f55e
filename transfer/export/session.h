#pragma once

#include <set>

#include "frame/device/connectivity.h"
#include "frame/exports/handles.h"
#include "frame/threads/listeners.h"
#include "frame/threads/notification_queue.h"
#include "transfer/export/filters.h"

namespace qvapi {

// What sessions and finds have in common. Both take registrations.
class ExportObject : public CHandleBaseIE, public CNotificationBase {};

struct CIENtfData {
  void* find;                              // Only a name for listeners, as the find may have ended.
  std::weak_ptr<CHandleBase> find_object;  // What a listener's answer may cancel.
  DWORD state;                             // With its code.
  DWORD value;
  std::optional<String> text;
};

// The object behind a file-export session handle. Any thread may call it.
class CIEHandler final : public ExportObject, private CRuqNotification<CIENtfData> {
 public:
  CIEHandler(StringView device_id, StringView application_name)
      : device_id_(device_id), application_name_(application_name) {}

  void Open(DWORD& media);
  QVRESULT Close() override;

  // Each find holds a use of its session, so a session is closed by ending its finds.
  void Interrupt() override;

  // Answers the handle of the new find. `phone_folder` is the caller's pointer.
  IEHANDLE FindFileBegin(const FindOptions& options, const WCHAR* phone_folder);

  // For the finds.
  PhoneFileSystem& files() { return files_; }
  const CIETQXConfig& settings() const { return *settings_; }
  void QueueNotification(CIENtfData notification) { Post(std::move(notification)); }
  void ForgetFind(IEHANDLE find);

  // The transfer start is the time of the first call, until a fresh PC log is made.
  TransferDetails GetTransferDetails();

 private:
  void PrepareTransferLog(const FindOptions& options);
  bool RememberFind(IEHANDLE find);
  void OnNotify(CIENtfData& notification) override;

  const String device_id_;
  const String application_name_;
  std::optional<ConnectivityUse> connectivity_;
  PhoneFileSystem files_;
  std::optional<CIETQXConfig> settings_;

  std::mutex mutex_;
  String transfer_start_;
  std::set<IEHANDLE> finds_;
  bool closing_ = false;
};

}  // namespace qvapi
