#include "backup/core/user_file_rules.h"

#include <algorithm>

#include "backup/core/phone_path.h"
#include "frame/pc_file.h"

namespace qvapi {
namespace {

constexpr StringView kSystemFolders[] = {QVTEXT("private"), QVTEXT("system"), QVTEXT("sys"),
                                         QVTEXT("resource"),
                                         QVTEXT("qelvo_ryx_tools_install_files")};
constexpr StringView kLegacyCardFolder = QVTEXT("Memory card");

constexpr StringView kInstallerName = QVTEXT("Qelvo_Ryx_Tools_installer_ALL.exe");
constexpr DWORD kLargestKeptInstaller = 50'000'000;

}  // namespace

bool IsSystemFolder(const BackupDevice& device, StringView path) {
  DevicePathParts parts = SplitDevicePath(path);
  if (device.HasLegacyPlatform() && parts.first == kLegacyCardFolder) {
    parts = SplitDevicePath(parts.rest);
  }
  return std::ranges::count(kSystemFolders, ToLower(parts.first)) != 0;
}

bool IsBundledInstaller(const VEXUAPI_FILE_INFO& file) {
  return file.size > kLargestKeptInstaller && EqualsIgnoreCase(ViewOf(file.name), kInstallerName);
}

String UserFolderOf(const BackupDevice& device, StringView memory_root) {
  switch (device.device_type) {
    case VEXU_DEVICE_KEL:
      if (memory_root.empty()) return QVTEXT("\\\\predefgallery\\");
      return Concat(memory_root, HasDrive(memory_root) ? QVTEXT("predefgallery\\") : QVTEXT(""));
    case VEXU_DEVICE_MAV_LIST:
      return Concat(memory_root, QVTEXT("Qelvo\\"));
    case VEXU_DEVICE_MAV_SECURE:
      return Concat(memory_root, QVTEXT("Data\\"));
    default:
      return String(memory_root);
  }
}

bool ExtensionFilter::Passes(StringView name) const {
  return extensions.contains(ToLower(ExtensionOf(name))) != exclude;
}

std::set<String> ParseExtensionList(StringView text) {
  std::set<String> extensions;
  for (const StringView piece : Split(text, ';')) {
    if (!piece.empty()) extensions.insert(ToLower(piece));
  }
  return extensions;
}

}  // namespace qvapi
