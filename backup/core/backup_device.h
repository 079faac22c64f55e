#pragma once

#include "frame/device/device_info.h"

namespace qvapi {

// The names under which a phone's own backup server takes its requests.
struct BackupServerDescription {
  String service;

  String backup_start;
  String backup_stop;
  String restore_start;
  String restore_stop;

  String contacts;
  String calendar;
  String messages;
  String bookmarks;
  String settings;
  String applications;
};

// What a backup session knows of its phone.
struct BackupDevice : CDeviceHandler {
  // Throws what CHLVXDeviceInfo::Read and GetContentAccessTable answer.
  static BackupDevice Open(StringView id, DWORD& media_word);

  bool IsSecureBackupPhone() const { return device_type == VEXU_DEVICE_MAV_SECURE; }

  // Such a phone lists the folders of its own memory at the top, with or without a memory type, and
  // its card as the folder "Memory card".
  bool IsLegacySmartphone() const {
    return device_type == VEXU_DEVICE_MAV_LIST && HasLegacyPlatform();
  }
  bool HasLegacyPlatform() const { return platform_value == kFirstPlatform || HasServerPlatform(); }

  // The legacy smartphones of these platforms have a backup server.
  bool HasServerPlatform() const { return platform_value >= 16 && platform_value <= 19; }

  static constexpr DWORD kFirstPlatform = 10;

  AccessTable access;
  BackupServerDescription server;  // As far as the phone has described it.
  bool has_backup_server = false;  // Whether the description is complete.
};

}  // namespace qvapi
