#pragma once

#include "backup/core/session/notifier.h"
#include "backup/core/session/operation.h"
#include "backup/core/session/run_control.h"
#include "frame/device/sibling.h"
#include "frame/exports/handles.h"

namespace qvapi {

// The object behind a DEHANDLE. Any thread may call it, and one operation runs at a time. Its
// functions throw their failures, but for Cancel, which answers QV_ERR_NO_OPERATION when none runs.
class CDEHandler final : public CHandleBaseDE, public SessionNotifier {
 public:
  explicit CDEHandler(DWORD client_version) : client_version_(client_version) {}

  // Throws what BackupDevice::Open does, and QV_ERR_FAILED when the thread of its notifications
  // cannot be started.
  void Open(StringView device_id, DWORD& media);
  QVRESULT Close() override;
  void Interrupt() override;

  // Runs one of the four functions of an Operation and waits a while for its notifications to be
  // delivered, however it ends. Throws the operation's failure, and QV_ERR_CANCELLED for one that
  // was cancelled but ended well.
  void Run(DWORD options, const DE_BACKUP_OPTIONS& what, StringView path,
           const std::function<void(Operation&)>& body);
  QVRESULT Cancel() { return control_.Cancel(); }

  void GetDeviceInfo(DE_DEVICE_INFO& record);
  void GetOperationResult(DE_OPERATION_RESULT& record) const;

 private:
  DEHANDLE session_handle() override { return handle(); }
  BackupDevice device() const;

  const DWORD client_version_;
  std::optional<DeviceManagementUse> device_management_;
  std::optional<SiblingUse> message_library_;
  RunControl control_;
  ResultList results_;

  mutable std::mutex device_mutex_;
  BackupDevice device_;
};

}  // namespace qvapi
