#include "backup/core/session/session.h"

#include "backup/core/session/device_offer.h"
#include "frame/memory.h"

namespace qvapi {
namespace {

// How long an operation waits for its receivers before it returns.
constexpr DWORD kDrainLimitMs = 1000;

}  // namespace

void CDEHandler::Open(StringView device_id, DWORD& media) {
  device_management_.emplace();
  message_library_.emplace(RuqAPI(), kRuqApiVersion);
  device_ = BackupDevice::Open(device_id, media);
  ThrowIfFailed(Start(shared_from_this()));
}

QVRESULT CDEHandler::Close() {
  results_.Clear();
  Stop();
  message_library_.reset();
  device_management_.reset();
  return QV_OK;
}

// Once QVCloseDE has returned, the caller may remove its receivers and use the backup file. A
// receiver that closes the session cannot wait, since the operation is waiting for it.
void CDEHandler::Interrupt() {
  control_.CancelForGood();
  if (!IsWorkerThread()) control_.AwaitEnd();
  Stop();
}

BackupDevice CDEHandler::device() const {
  const std::lock_guard lock(device_mutex_);
  return device_;
}

void CDEHandler::Run(DWORD options, const DE_BACKUP_OPTIONS& what, StringView path,
                     const std::function<void(Operation&)>& body) {
  control_.Begin();
  const ScopeExit end([&] { control_.End(); });
  const BackupDevice phone = device();
  Operation operation({phone, *this, results_, client_version_}, *this, control_, options, what,
                      path);
  {
    const ScopeExit drain([&] { WaitUntilDrained(kDrainLimitMs); });
    body(operation);
  }
  if (control_.cancelled()) ThrowError(QV_ERR_CANCELLED);
}

void CDEHandler::GetDeviceInfo(DE_DEVICE_INFO& record) {
  if (record.size != DE_DEVICE_INFO_SIZE) ThrowError(QV_ERR_INVALID_PARAMETER);
  BackupDevice phone = device();
  DWORD media = QV_MEDIA_ANY;
  ThrowIfFailed(phone.Read(media, String(phone.device_id), /*probe=*/true));
  {
    const std::lock_guard lock(device_mutex_);
    device_ = phone;
  }
  DescribeDevice(phone, client_version_, control_, record);
}

void CDEHandler::GetOperationResult(DE_OPERATION_RESULT& record) const {
  if (record.size != DE_OPERATION_RESULT_SIZE || IsReadable(record.items)) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  const std::vector<ContentResult> results = results_.Get();
  if (results.empty()) ThrowError(QV_ERR_NOT_FOUND);

  HeapBlock<DE_OPERATION_RESULT_ITEM> items(results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& [kind, content, sub, handled, restored, text] = results[i];
    items[i] = {DE_OPERATION_RESULT_ITEM_SIZE, kind, content, sub, handled, restored};
    if (!text.empty()) items[i].text = SafeSysAllocString(text.c_str());
  }
  record.count = static_cast<DWORD>(results.size());
  record.items = items.release();
}

}  // namespace qvapi
