#include "content/core/capability/resource_file.h"

#include <qvapi/content.h>

#include "frame/settings.h"

namespace qvapi {
namespace {

constexpr DWORD kLateContactsPlatform = 500;

struct ResourceIds {
  WORD feature_phone;
  WORD smartphone;
  WORD late_smartphone;
};

constexpr ResourceIds kContactsIds = {125, 126, 127};
constexpr ResourceIds kCalendarIds = {128, 129, 130};

std::optional<WORD> ResourceFor(DWORD target, const CapabilityDeviceParams& device) {
  const bool contacts = target == CA_CONTENT_CONTACTS || target == CA_CONTENT_PHONEBOOK;
  if ((!contacts && target != CA_CONTENT_CALENDAR) || device.platform_value == 0)
    return std::nullopt;
  const ResourceIds& ids = contacts ? kContactsIds : kCalendarIds;
  if (device.IsFeaturePhone()) return ids.feature_phone;
  if (device.device_type != VEXU_DEVICE_MAV_LIST && device.device_type != VEXU_DEVICE_MAV_SECURE)
    return std::nullopt;

  const bool late_contacts =
      device.IsEarlyListPhone() || device.IsSecurePhoneFrom(kLateContactsPlatform);
  return (contacts ? late_contacts : device.HasCalendarFolders()) ? ids.late_smartphone
                                                                  : ids.smartphone;
}

String FromAnsi(std::string_view bytes) {
  String text(bytes.size(), 0);
  const int size = static_cast<int>(bytes.size());
  text.resize(
      static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), size)));
  return text;
}

}  // namespace

CResourceFile::CResourceFile(StringView file_name) {
  String path = ReadPlatformPath();
  if (path.empty()) return;
  if (!path.ends_with('\\')) path += '\\';
  module_.reset(LoadLibraryW(path.append(file_name).c_str()));
}

std::string_view CResourceFile::GetResource(WORD id) const {
  const HMODULE module = module_.get();
  const HRSRC found =
      module ? FindResourceW(module, MAKEINTRESOURCEW(id), QVTEXT("BINARYFILE")) : nullptr;
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) return {};
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
}

std::optional<String> LoadCapabilityFromResourceLibrary(DWORD target,
                                                        const CapabilityDeviceParams& device) {
  const std::optional<WORD> id = ResourceFor(target, device);
  if (!id) return std::nullopt;
  String text = FromAnsi(CResourceFile(QVTEXT("HLVXData.wvt")).GetResource(*id));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace qvapi
