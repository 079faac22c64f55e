// Which contact fields a smartphone takes, by the properties of its device information.
#pragma once

#include "content/core/capability/builder.h"
#include "content/mav/device_information.h"

namespace qvapi {

inline constexpr DWORD kGroupNameLength = 35;

// The layout that such a phone uses.
DeviceInformation::Layout ContactsLayoutOf(const CHLVXDeviceInfo& device);

// For each of the two layouts. Phones state some lengths wrongly or not at all, so ours stand in.
CContentCapabilityBase ReadCTCapProperties(const DeviceProperties& properties,
                                           const CHLVXDeviceInfo& device);
CContentCapabilityBase ReadCTCapPropNames(const DeviceProperties& properties,
                                          const CHLVXDeviceInfo& device);

}  // namespace qvapi
