#include "transfer/export/session.h"

#include "frame/date_time.h"
#include "frame/device/device_info.h"
#include "transfer/export/finder.h"

namespace qvapi {
namespace {

void CancelFind(const CIENtfData& notification) {
  // Every cancel posts this one, so cancelling in answer to it would never end.
  if (notification.state == (IE_NOTIFY_TRANSFER | IE_STATE_CANCELLED)) return;
  const auto find = notification.find_object.lock();
  const HandleUse use = CIEFileFinder::Registry().Use(find.get());
  if (use) use.As<CIEFileFinder>().Cancel();
}

}  // namespace

void CIEHandler::Open(DWORD& media) {
  connectivity_.emplace();
  CHLVXDeviceInfo device;
  ThrowIfFailed(device.Read(media, device_id_, /*probe=*/false));
  if (!device.HasFileSystem()) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  ThrowIfFailed(Start(shared_from_this()));
  ThrowIfFailed(files_.Open(device_id_, media));
  settings_.emplace(device_id_);
}

QVRESULT CIEHandler::Close() {
  const QVRESULT result = files_.Close();
  settings_.reset();
  Stop();
  connectivity_.reset();
  return result;
}

void CIEHandler::Interrupt() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  const std::set<IEHANDLE> finds = finds_;
  lock.unlock();
  for (IEHANDLE find : finds) Registry().Close(find);
}

bool CIEHandler::RememberFind(IEHANDLE find) {
  const std::lock_guard lock(mutex_);
  return !closing_ && finds_.insert(find).second;
}

void CIEHandler::ForgetFind(IEHANDLE find) {
  const std::lock_guard lock(mutex_);
  finds_.erase(find);
}

IEHANDLE CIEHandler::FindFileBegin(const FindOptions& options, const WCHAR* phone_folder) {
  PrepareTransferLog(options);
  const StringView folder = DerefText(phone_folder);
  if (folder.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);

  // The find is live before it lists, so that a listener or a close can cancel a long listing.
  const auto find = std::make_shared<CIEFileFinder>(Registry().Use(handle()), options);
  const IEHANDLE find_handle = Registry().Add(find);
  ScopeExit close_unless_begun([&] { Registry().Close(find_handle); });
  {
    const HandleUse use = Registry().Use(find_handle);
    if (!use || !RememberFind(find_handle)) ThrowError(QV_ERR_INVALID_HANDLE);
    find->Begin(folder);
  }
  close_unless_begun.Dismiss();
  return find_handle;
}

void CIEHandler::PrepareTransferLog(const FindOptions& options) {
  if (!options.NeedsPcLog()) return;
  CLogWriter log(options.pc_log_path);
  if (log.Load() != QV_ERR_FILE_NOT_FOUND) {
    if (!log.HasKnownVersion()) ThrowError(QV_ERR_CANCELLED);
    return;
  }
  log.OpenLog(GetTransferDetails());
  {
    const std::lock_guard lock(mutex_);
    transfer_start_.clear();
  }
  ThrowIfFailed(log.SaveToComputer());
}

TransferDetails CIEHandler::GetTransferDetails() {
  const std::lock_guard lock(mutex_);
  if (transfer_start_.empty()) transfer_start_ = CurrentTimeToIsoText();
  return {device_id_, transfer_start_, application_name_};
}

// An answer that cancels passes over the rest of its own set only.
void CIEHandler::OnNotify(CIENtfData& notification) {
  const DWORD state = notification.state;
  const DWORD value = notification.value;
  const WCHAR* text = notification.text ? notification.text->c_str() : nullptr;
  const auto call_function = [&](IENotificationCallback callback) {
    return callback(notification.find, state, value, text);
  };
  const auto call_object = [&](auto* listener) {
    return listener->OperationState(state, value, text);
  };
  constexpr Delivery kDelivery = {.cancel_ends_set = true};

  const CAutoLock lock(delivery_lock());
  if (callbacks().Deliver<IENotificationCallback>(call_function, kDelivery)) {
    CancelFind(notification);
  }
  if (listeners().Deliver<CIENotify*>(call_object, kDelivery)) CancelFind(notification);
  if (interfaces().Deliver<IIENotify*>(call_object, kDelivery)) CancelFind(notification);
}

}  // namespace qvapi
