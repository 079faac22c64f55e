// What a connected phone is, and which implementation serves each of its contents.
#pragma once

#include <qvapi/content.h>

#include <cstdint>

#include "frame/device/connectivity.h"

namespace qvapi {

// A plain value: read once for each connection or session, and never cached between them.
struct CHLVXDeviceInfo {
  // QV_MEDIA_ANY in `media_word` is replaced by each medium that is tried, so by the last one when
  // the phone has none. With `probe`, the phone's file system is opened and refreshed on the way.
  //
  // Answers QV_ERR_INVALID_PARAMETER for an unknown medium, QV_ERR_DEVICE_NOT_FOUND,
  // QV_ERR_DEVICE_NOT_SUPPORTED for an unserved device type, or the connectivity library's code.
  // A failure leaves the object as it was.
  QVRESULT Read(DWORD& media_word, StringView id, bool probe);

  bool IsFeaturePhone() const { return device_type == VEXU_DEVICE_KEL; }
  bool IsSmartphone() const;
  bool IsEarlyListPhone() const;  // VEXU_DEVICE_MAV_LIST with a platform value from 10 to 19.
  bool HasFileSystem() const { return (features & VEXU_FEATURE_FILE_SYSTEM) != 0; }

  // The four texts of the device record.
  String device_id;
  String friendly_name;
  String type_code;
  String manufacturer;

  // The chosen connection.
  DWORD connection_id = 0;  // What the sibling libraries take as connection information.
  DWORD media = 0;
  String connection_name;
  String connection_address;
  DWORD connection_state = 0;

  // The identification, with its three texts.
  DWORD device_type = 0;
  String product_name;
  String software_version;
  String language;
  DWORD features = 0;
  DWORD reserved = 0;

  DWORD platform_value = 0;
  String generation;

  // Feature phones only. The folders begin with two backslashes and end with one.
  String cellular_system;
  String message_server;
  String calendar_server;
  String mms_max_size;
  String system_drive;
  String applications_folder;
  String games_folder;  // Empty when games lie among the applications.
  String messages_folder;
  String bookmarks_folder;

  String numbered_property;  // Smartphones only.

  bool sms_supported = true;
  bool mms_supported = true;
  bool notes_supported = true;
  bool bookmarks_supported = false;
  bool email_supported = false;
  bool rss_feeds_supported = false;
};

enum class Access : uint16_t {
  kNone = 0,
  kMessages = 1,    // A feature phone, through the message library.
  kFileSystem = 2,  // A feature phone, through its files.
  kPimHandler = 3,  // The PIM access handler: every smartphone, and a feature phone over its files.
};

struct AccessTable {
  DWORD device_type = 0;
  DWORD platform_value = 0;
  Access access_word = Access::kNone;  // How a feature phone keeps messages; none on smartphones.

  Access sms = Access::kNone;
  Access mms = Access::kNone;
  Access contacts = Access::kPimHandler;
  Access bookmarks = Access::kNone;
  Access calendar = Access::kNone;
  Access notes = Access::kNone;
  Access email = Access::kNone;
  Access caller_groups = Access::kNone;
};

struct CDeviceHandler : CHLVXDeviceInfo {
  // QV_ERR_DEVICE_NOT_SUPPORTED for an unserved device type. CA_OPEN_NEW_ACCESS in `options`
  // prefers the PIM access handler on feature phones too.
  QVRESULT GetContentAccessTable(AccessTable& table, DWORD options) const;
};

}  // namespace qvapi
