// Owned uses of the connectivity library and of its device management.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "frame/failure.h"
#include "peers/vexulink.h"
#include "platform/owners.h"

namespace qvapi {

// Keeps the connectivity library initialised. Throws QV_ERR_INIT_FAILED when it refuses.
class ConnectivityUse {
 public:
  ConnectivityUse();
  ConnectivityUse(const ConnectivityUse&) = delete;
  ConnectivityUse& operator=(const ConnectivityUse&) = delete;
  ~ConnectivityUse();
};

// Keeps device management running, unless it was refused.
class DeviceManagementUse {
 public:
  explicit DeviceManagementUse(DWORD version = VEXU_MANAGEMENT_VERSION_40);
  DeviceManagementUse(const DeviceManagementUse&) = delete;
  DeviceManagementUse& operator=(const DeviceManagementUse&) = delete;
  ~DeviceManagementUse();

  QVRESULT result() const { return result_; }

 private:
  const QVRESULT result_;
};

struct PropertyKey {
  DWORD kind;
  const WCHAR* name;
};

// Nothing for a property that the phone has not answered.
using PropertyValue = std::optional<String>;

// Asks about one phone. The constructor, and the functions without a result code, throw the
// connectivity library's code.
class DeviceManager {
 public:
  explicit DeviceManager(StringView device_id, DWORD version = VEXU_MANAGEMENT_VERSION_40);

  // The record is valid during the call.
  template <class Visitor>
  void VisitDevice(Visitor&& visit) const {
    VEXUAPI_DEVICE device{};
    ThrowIfFailed(VEXUGetDevice(manager_.get(), device_id_.c_str(), &device));
    const ScopeExit release([&] { VEXUFreeDevices(1, &device); });
    visit(std::as_const(device));
  }

  template <class Visitor>
  void VisitIdentification(Visitor&& visit) const {
    VEXUAPI_IDENTIFICATION record{.size = sizeof record};
    ThrowIfFailed(GetInfo(VEXU_INFO_IDENTIFICATION, &record));
    const ScopeExit release([&] { VEXUFreeDeviceInfo(VEXU_INFO_IDENTIFICATION, &record); });
    visit(std::as_const(record));
  }

  VEXUAPI_PLATFORM GetPlatform() const;

  // One request. `values` gets an entry for each key, also when the request is refused.
  QVRESULT QueryProperties(std::span<const PropertyKey> keys,
                           std::vector<PropertyValue>& values) const;

 private:
  static void Close(VEXU_MANAGER manager);
  QVRESULT GetInfo(DWORD kind, void* record) const;

  const String device_id_;
  const DeviceManagementUse management_;
  Unique<VEXU_MANAGER, Close> manager_;
};

}  // namespace qvapi
