#include "backup/core/backup_device.h"

#include <algorithm>

namespace qvapi {
namespace {

struct ListItem {
  StringView name;
  String BackupServerDescription::*field;
};

constexpr ListItem kSettingsItems[] = {
    {QVTEXT("Backup-Start"), &BackupServerDescription::backup_start},
    {QVTEXT("Backup-Stop"), &BackupServerDescription::backup_stop},
    {QVTEXT("Restore-Start"), &BackupServerDescription::restore_start},
    {QVTEXT("Restore-Stop"), &BackupServerDescription::restore_stop},
};

constexpr ListItem kContentItems[] = {
    {QVTEXT("Contacts"), &BackupServerDescription::contacts},
    {QVTEXT("Calendar"), &BackupServerDescription::calendar},
    {QVTEXT("Messages"), &BackupServerDescription::messages},
    {QVTEXT("Bookmarks"), &BackupServerDescription::bookmarks},
    {QVTEXT("Settings"), &BackupServerDescription::settings},
    {QVTEXT("Applications"), &BackupServerDescription::applications},
};

// An item bears a name when it begins with exactly as many of that name's letters.
bool BearsName(StringView item, StringView name) {
  return std::min(item.find_first_not_of(name), item.size()) == name.size();
}

// Reads "name=value#name=value". False at an item of no known name.
bool ParseList(StringView list, std::span<const ListItem> known, BackupServerDescription& server) {
  for (const StringView item : Split(list, '#')) {
    if (item.empty()) continue;
    const auto match = std::ranges::find_if(
        known, [&](const ListItem& candidate) { return BearsName(item, candidate.name); });
    if (match == known.end()) return false;
    const size_t equals = item.rfind('=');
    server.*match->field = equals == StringView::npos ? StringView() : item.substr(equals + 1);
  }
  return true;
}

void QueryBackupService(BackupDevice& device) {
  static constexpr PropertyKey kService[] = {{VEXU_PROPERTY_SERVICE, QVTEXT("Backup")}};
  static constexpr PropertyKey kDetails[] = {
      {VEXU_PROPERTY_SERVICE_VALUE, QVTEXT("Backup")},
      {VEXU_PROPERTY_SERVICE_LIST, QVTEXT("Backup#BackupSettings")},
      {VEXU_PROPERTY_SERVICE_LIST, QVTEXT("Backup#BackupContent")},
  };
  const DeviceManager manager(device.device_id);
  std::vector<PropertyValue> values;
  ThrowIfFailed(manager.QueryProperties(kService, values));
  ThrowIfFailed(manager.QueryProperties(kDetails, values));

  const PropertyValue &service = values[0], &settings = values[1], &content = values[2];
  // Every object of the server is stored under this MIME type, so a feature phone that does not
  // tell it is backed up by requests instead.
  if (!service) return;
  device.server.service = *service;
  device.has_backup_server = settings && ParseList(*settings, kSettingsItems, device.server) &&
                             content && ParseList(*content, kContentItems, device.server);
}

}  // namespace

BackupDevice BackupDevice::Open(StringView id, DWORD& media_word) {
  BackupDevice device;
  ThrowIfFailed(device.Read(media_word, id, /*probe=*/true));
  ThrowIfFailed(device.GetContentAccessTable(device.access, 0));
  if (device.IsFeaturePhone() || (device.IsLegacySmartphone() && device.HasServerPlatform())) {
    // A phone that cannot answer has no server.
    CodeOfFailure([&] { QueryBackupService(device); });
  }
  return device;
}

}  // namespace qvapi
