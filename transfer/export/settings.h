#pragma once

#include <optional>
#include <vector>

#include "peers/export_settings.h"
#include "platform/owners.h"

namespace qvapi {

struct IETQX_ENTRY {
  String folder;  // Of the device logs, without the leading backslashes.
  std::optional<String> memory_type;
  std::vector<String> exclusions;
};

// A phone's export settings, read once. A phone without any is no failure.
class CIETQXConfig {
 public:
  explicit CIETQXConfig(String device_id);

  // Only then are device logs written. While nothing is loaded, the service is asked anew.
  bool IsConfigured() const;

  // Exclusions are plain prefixes, and need not end where a folder's name does.
  bool Excludes(StringView phone_folder) const;

  String GetDeviceLogFolder(StringView memory_type) const;

 private:
  // An empty section asks for the version. Nothing when the service has no answer.
  std::optional<std::vector<String>> QuerySetting(StringView section) const;
  void LoadSection(StringView section);

  const String device_id_;
  ComPtr<IIESettingsService> service_;
  bool loaded_ = false;
  std::vector<IETQX_ENTRY> entries_;
};

}  // namespace qvapi
