#include "frame/device/connectivity.h"

namespace qvapi {

ConnectivityUse::ConnectivityUse() {
  if (VEXUInitialize(VEXUGetAPIVersion(), 0, 0) != QV_OK) ThrowError(QV_ERR_INIT_FAILED);
}

ConnectivityUse::~ConnectivityUse() { VEXUUninitialize(0); }

DeviceManagementUse::DeviceManagementUse(DWORD version)
    : result_(VEXUInitDeviceManagement(version, 0)) {}

DeviceManagementUse::~DeviceManagementUse() {
  if (Succeeded(result_)) VEXUUninitDeviceManagement(0);
}

DeviceManager::DeviceManager(StringView device_id, DWORD version)
    : device_id_(device_id), management_(version) {
  ThrowIfFailed(management_.result());
  ThrowIfFailed(VEXUOpenDeviceManager(manager_.put()));
}

void DeviceManager::Close(VEXU_MANAGER manager) { VEXUCloseDeviceManager(manager); }

QVRESULT DeviceManager::GetInfo(DWORD kind, void* record) const {
  return VEXUGetDeviceInfo(manager_.get(), device_id_.c_str(), kind, record);
}

VEXUAPI_PLATFORM DeviceManager::GetPlatform() const {
  VEXUAPI_PLATFORM record{.size = sizeof record};
  ThrowIfFailed(GetInfo(VEXU_INFO_PLATFORM, &record));
  const VEXUAPI_PLATFORM platform = record;
  VEXUFreeDeviceInfo(VEXU_INFO_PLATFORM, &record);
  return platform;
}

QVRESULT DeviceManager::QueryProperties(std::span<const PropertyKey> keys,
                                        std::vector<PropertyValue>& values) const {
  values.assign(keys.size(), std::nullopt);
  std::vector<VEXUAPI_PROPERTY> properties;
  for (const PropertyKey& key : keys) {
    properties.push_back({.size = sizeof(VEXUAPI_PROPERTY), .kind = key.kind, .name = key.name});
  }
  properties.push_back({});

  VEXUAPI_PROPERTY_REQUEST request{sizeof request, static_cast<DWORD>(keys.size()),
                                   properties.data()};
  const QVRESULT result = GetInfo(VEXU_INFO_PROPERTIES, &request);
  if (Failed(result)) return result;
  const ScopeExit release([&] { VEXUFreeDeviceInfo(VEXU_INFO_PROPERTIES, &request); });
  for (size_t i = 0; i < keys.size(); ++i) {
    if (properties[i].status == 0 && properties[i].value) values[i] = properties[i].value;
  }
  return result;
}

}  // namespace qvapi
