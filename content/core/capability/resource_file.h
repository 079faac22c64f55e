// The default capability documents, for a phone that cannot be asked.
#pragma once

#include <optional>
#include <string_view>

#include "content/core/capability/device_params.h"
#include "platform/owners.h"

namespace qvapi {

// A library that holds only resources, in the folder that the setting "PlatformPath" names.
class CResourceFile {
 public:
  // A file that cannot be loaded has no resources.
  explicit CResourceFile(StringView file_name);

  // Empty when there is no such resource. The bytes last as long as this object.
  std::string_view GetResource(WORD id) const;

 private:
  UniqueModule module_;
};

// The document of "HLVXData.wvt" for that content of that phone, if it has one.
std::optional<String> LoadCapabilityFromResourceLibrary(DWORD target,
                                                        const CapabilityDeviceParams& device);

}  // namespace qvapi
