// What a capability document depends on besides the phone's own fields.
#pragma once

#include "content/core/connection.h"

namespace qvapi {

// From this platform value on, a smartphone's calendar has folders.
inline constexpr DWORD kCalendarFoldersPlatform = 520;

// What a capability document depends on, besides the fields that the phone reports.
struct CapabilityDeviceParams : CHLVXDeviceInfo {
  CapabilityDeviceParams() = default;
  explicit CapabilityDeviceParams(const CContentConnectionBase& connection)
      : CHLVXDeviceInfo(connection.device()),
        client_version(connection.client_version()),
        store_format(connection.GetStoreFormat()) {}

  bool HasSmartphoneStore() const { return store_format == StoreFormat::kSmartphone; }
  bool IsSecurePhoneFrom(DWORD platform) const {
    return device_type == VEXU_DEVICE_MAV_SECURE && platform_value >= platform;
  }
  bool HasCalendarFolders() const { return IsSecurePhoneFrom(kCalendarFoldersPlatform); }

  DWORD client_version = 0;
  StoreFormat store_format = StoreFormat::kSmartphone;
  bool todo_item_data = false;  // Whether a feature phone's to-dos have a second text.
};

}  // namespace qvapi
