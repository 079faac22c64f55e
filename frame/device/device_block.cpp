#include "frame/device/device_block.h"

#include <map>
#include <mutex>

#include "frame/exports/probe.h"

namespace qvapi {
namespace {

// The creator may do anything; everyone else may wait, set, reset and query.
constexpr WCHAR kDeviceEventSecurity[] = QVTEXT("D:(A;;GA;;;OW)(A;;0x100003;;;WD)");

// How many blocks of this process hold each device.
struct Holders {
  std::mutex mutex;
  std::map<String, unsigned, std::less<>> counts;
};

Holders& ProcessHolders() {
  static auto& holders = *new Holders;
  return holders;
}

UniqueHandle CreateSignalledEvent(const String& name, SECURITY_ATTRIBUTES* security) {
  UniqueHandle event(CreateEventW(security, TRUE, TRUE, name.c_str()));
  // Another account's event cannot be opened with the full rights that creating asks for.
  if (!event)
    event = UniqueHandle(OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, TRUE, name.c_str()));
  if (event) SetEvent(event.get());
  return event;
}

UniqueHandle CreateDeviceEvent(StringView device_id) {
  SECURITY_ATTRIBUTES security{.nLength = sizeof security, .bInheritHandle = TRUE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kDeviceEventSecurity, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr)) {
    return {};
  }
  const ScopeExit free_descriptor([&] { LocalFree(security.lpSecurityDescriptor); });
  return CreateSignalledEvent(MakeDeviceBlockEventName(device_id), &security);
}

}  // namespace

String MakeDeviceBlockEventName(StringView device_id) {
  return Concat(QVTEXT("Global\\8D3E5A10-72BC-4F06-9E41-D5A7C0F2B938_"), device_id);
}

String MakeProcessBlockEventName() {
  return Concat(QVTEXT("Global\\1B97F4C6-A8E0-4D23-85F9-3C6E0D71A2B5_"),
                ToDecimal(GetCurrentProcessId()));
}

QVRESULT IsDeviceBlocked(StringView device_id) {
  Holders& holders = ProcessHolders();
  const std::lock_guard lock(holders.mutex);
  if (holders.counts.contains(device_id)) return QV_OK;
  const UniqueHandle event(
      OpenEventW(SYNCHRONIZE, FALSE, MakeDeviceBlockEventName(device_id).c_str()));
  const bool held = event && WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0;
  return held ? QV_ERR_DEVICE_BLOCKED : QV_OK;
}

QVRESULT CConnectionBlock::Acquire(const WCHAR* device_id) {
  if (device_event_) ThrowError(QV_ERR_BLOCK_HELD);
  if (!IsReadableText(device_id)) return QV_ERR_INVALID_PARAMETER;
  device_id_ = device_id;

  std::unique_lock lock(ProcessHolders().mutex);
  UniqueHandle device_event = CreateDeviceEvent(device_id_);
  if (!device_event) return QV_ERR_REQUEST_FAILED;
  ++ProcessHolders().counts[device_id_];
  device_event_ = std::move(device_event);
  process_event_ = CreateSignalledEvent(MakeProcessBlockEventName(), nullptr);
  lock.unlock();

  if (process_event_) return QV_OK;
  Release();
  return QV_ERR_REQUEST_FAILED;
}

void CConnectionBlock::Release() {
  if (!device_event_) return;
  Holders& holders = ProcessHolders();
  const std::lock_guard lock(holders.mutex);
  const auto count = holders.counts.find(device_id_);
  if (--count->second == 0) {
    holders.counts.erase(count);
    ResetEvent(device_event_.get());
  }
  if (process_event_ && holders.counts.empty()) ResetEvent(process_event_.get());
  device_event_.reset();
  process_event_.reset();
}

}  // namespace qvapi
