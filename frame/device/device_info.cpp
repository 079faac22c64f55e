#include "frame/device/device_info.h"

#include <algorithm>

#include "frame/device/phone_file_system.h"

namespace qvapi {
namespace {

constexpr DWORD kMediaByPreference[] = {QV_MEDIA_USB, QV_MEDIA_INFRARED, QV_MEDIA_SERIAL,
                                        QV_MEDIA_BLUETOOTH};

constexpr DWORD kFirstEarlyListPlatform = 10;
constexpr DWORD kLastEarlyListPlatform = 19;

constexpr StringView kYes = QVTEXT("1");

bool IsKnownMedium(DWORD media) {
  return media == QV_MEDIA_ANY || std::ranges::count(kMediaByPreference, media) != 0;
}

// ---- Device record and identification ---------------------------------------------------------

const VEXUAPI_CONNECTION* FindConnection(const VEXUAPI_DEVICE& device, DWORD media) {
  if (!device.connections) return nullptr;
  for (const auto& connection : std::span(device.connections, device.connection_count)) {
    if (connection.media == media) return &connection;
  }
  return nullptr;
}

const VEXUAPI_CONNECTION* SelectDevice(const VEXUAPI_DEVICE& device, DWORD& media) {
  if (media != QV_MEDIA_ANY) return FindConnection(device, media);
  for (const DWORD candidate : kMediaByPreference) {
    media = candidate;
    if (const VEXUAPI_CONNECTION* connection = FindConnection(device, media)) return connection;
  }
  return nullptr;
}

void ReadDeviceRecord(const DeviceManager& manager, DWORD& media, CHLVXDeviceInfo& info) {
  manager.VisitDevice([&](const VEXUAPI_DEVICE& device) {
    info.device_id = ViewOf(device.device_id);
    info.friendly_name = ViewOf(device.friendly_name);
    info.type_code = ViewOf(device.type_code);
    info.manufacturer = ViewOf(device.manufacturer);

    const VEXUAPI_CONNECTION* connection = SelectDevice(device, media);
    if (!connection) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
    info.connection_id = connection->id;
    info.media = connection->media;
    info.connection_name = ViewOf(connection->name);
    info.connection_address = ViewOf(connection->address);
    info.connection_state = connection->state;
  });
}

// The outcome does not matter: a phone without a file system still has its other contents.
void ProbeFileSystem(const CHLVXDeviceInfo& info) {
  PhoneFileSystem files;
  DWORD media = info.media;
  if (Succeeded(files.Open(info.device_id, media))) files.Refresh();
}

void ReadIdentification(const DeviceManager& manager, CHLVXDeviceInfo& info) {
  manager.VisitIdentification([&](const VEXUAPI_IDENTIFICATION& record) {
    info.device_type = record.device_type;
    info.product_name = ViewOf(record.product_name);
    info.software_version = ViewOf(record.software_version);
    info.language = ViewOf(record.language);
    info.features = record.features;
    info.reserved = record.reserved;
  });
}

// ---- Properties of feature phones -------------------------------------------------------------

String FolderOr(const PropertyValue& value, StringView fallback) {
  return value && !value->empty() ? Concat(kPhoneRoot, *value) : String(fallback);
}

void ReadFeaturePhoneProperties(const DeviceManager& manager, CHLVXDeviceInfo& info) {
  enum Index {
    kGeneration,
    kCellularSystem,
    kMessageServer,
    kCalendarServer,
    kMmsMaxSize,
    kApplications,
    kGames,
    kSystemDrive,
    kMessages,
    kBookmarks,
    kNotes,
  };
  static constexpr PropertyKey kKeys[] = {
      {VEXU_PROPERTY_TEXT, QVTEXT("Generation")},
      {VEXU_PROPERTY_TEXT, QVTEXT("BQAPI_CellularSystem")},
      {VEXU_PROPERTY_TEXT, QVTEXT("BQAPI_MSGServer")},
      {VEXU_PROPERTY_TEXT, QVTEXT("BQAPI_CalendarServer")},
      {VEXU_PROPERTY_TEXT, QVTEXT("MMSMaxSize")},
      {VEXU_PROPERTY_FOLDER, QVTEXT("Applications")},
      {VEXU_PROPERTY_FOLDER, QVTEXT("Games")},
      {VEXU_PROPERTY_FOLDER, QVTEXT("SystemDrive")},
      {VEXU_PROPERTY_FOLDER, QVTEXT("Messages")},
      {VEXU_PROPERTY_FOLDER, QVTEXT("Bookmarks")},
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_NoteSupported")},
  };
  std::vector<PropertyValue> values;
  if (Succeeded(manager.QueryProperties(kKeys, values))) {
    info.notes_supported = values[kNotes] == kYes;
  }

  info.generation = values[kGeneration].value_or(String());
  info.cellular_system = values[kCellularSystem].value_or(String());
  info.message_server = values[kMessageServer].value_or(String());
  info.calendar_server = values[kCalendarServer].value_or(String());
  info.mms_max_size = values[kMmsMaxSize].value_or(String());

  info.applications_folder =
      FolderOr(values[kApplications], QVTEXT(R"(\\C:\predefjava\predefcollections\)"));
  info.games_folder = FolderOr(values[kGames], QVTEXT(R"(\\C:\predefjava\predefgames\)"));
  info.system_drive = FolderOr(values[kSystemDrive], QVTEXT(R"(\\C:\)"));
  info.messages_folder = FolderOr(values[kMessages], QVTEXT(R"(\\C:\predefmessages\)"));
  info.bookmarks_folder =
      FolderOr(values[kBookmarks], QVTEXT(R"(\\C:\predefbookmarks\bookmarks\)"));
  if (FolderOr(values[kGames], {}) == info.applications_folder) info.games_folder.clear();
}

// ---- Properties of smartphones ----------------------------------------------------------------

// What a phone that does not list its synchronised contents is known to lack.
void ApplyUnlistedContents(CHLVXDeviceInfo& info) {
  if (info.device_type == VEXU_DEVICE_MAV_KEYBOARD || info.device_type == VEXU_DEVICE_MAV_PEN) {
    info.mms_supported = false;
    info.notes_supported = false;
  }
}

void ApplySyncedContents(StringView text, CHLVXDeviceInfo& info) {
  constexpr size_t kMaxLength = 49;
  constexpr int64_t kSms = 0x10;
  constexpr int64_t kMms = 0x08;
  constexpr int64_t kNotes = 0x04;

  if (text.empty()) return ApplyUnlistedContents(info);
  const int64_t contents = LeadingInteger(text.substr(0, kMaxLength));
  info.sms_supported = (contents & kSms) != 0;
  info.mms_supported = (contents & kMms) != 0;
  info.notes_supported = (contents & kNotes) != 0 || info.IsEarlyListPhone();
}

// E-mail came with generation 3.2. The text is a decimal number, so "3.10" is earlier.
bool IsEmailGeneration(StringView generation) {
  constexpr int64_t kWhole = 3;
  constexpr WCHAR kTenth = '2';

  const int64_t whole = LeadingInteger(generation);
  if (whole != kWhole) return whole > kWhole;
  const size_t point = generation.find_first_not_of(QVTEXT(" \t+0123456789"));
  if (point == StringView::npos) return false;
  const StringView fraction = generation.substr(point);
  return fraction.size() > 1 && fraction[0] == '.' && fraction[1] >= kTenth && fraction[1] <= '9';
}

void ReadSmartphoneProperties(const DeviceManager& manager, CHLVXDeviceInfo& info) {
  constexpr int64_t kLastNumberWithoutFeeds = 1002;
  enum Index { kBookmarks, kSyncedContents, kEmail, kGeneration, kNumbered, kFeeds };
  static constexpr PropertyKey kKeys[] = {
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_BkMkSupported")},
      {VEXU_PROPERTY_TEXT, QVTEXT("PB_Sync")},
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_EmailSupported")},
      {VEXU_PROPERTY_TEXT, QVTEXT("Generation")},
      {VEXU_PROPERTY_NUMBERED, nullptr},
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_RSSFeedsSupported")},
  };
  std::vector<PropertyValue> values;
  if (Failed(manager.QueryProperties(kKeys, values))) {
    ApplyUnlistedContents(info);
    info.sms_supported = info.device_type != VEXU_DEVICE_MAV_PEN;
    return;
  }

  info.generation = values[kGeneration].value_or(String());
  info.numbered_property = values[kNumbered].value_or(String());
  if (values[kSyncedContents]) ApplySyncedContents(*values[kSyncedContents], info);
  info.bookmarks_supported = values[kBookmarks] == kYes;
  info.email_supported = values[kEmail] == kYes && IsEmailGeneration(info.generation);
  info.rss_feeds_supported =
      values[kFeeds] == kYes && LeadingInteger(info.numbered_property) > kLastNumberWithoutFeeds;
}

// ---- Access -----------------------------------------------------------------------------------

constexpr Access AccessIf(bool supported, Access access) {
  return supported ? access : Access::kNone;
}

void FillFeaturePhoneAccess(const CHLVXDeviceInfo& info, bool new_access, AccessTable& table) {
  const bool files = info.message_server == kYes;
  // The new access takes every phone for a GSM phone with a calendar.
  const bool gsm = new_access || info.cellular_system == QVTEXT("GSM");
  const bool calendar = new_access || !gsm || info.calendar_server != QVTEXT("B");

  table.access_word = files ? Access::kFileSystem : Access::kMessages;
  table.sms = AccessIf(gsm, table.access_word);
  table.mms = AccessIf(gsm && files, Access::kFileSystem);
  table.contacts = new_access && files ? Access::kPimHandler : Access::kMessages;
  table.bookmarks = AccessIf(gsm || files, table.access_word);
  table.calendar = AccessIf(calendar, Access::kMessages);
  table.notes = AccessIf(!gsm || info.notes_supported, Access::kMessages);
  table.caller_groups = AccessIf(files, Access::kMessages);
}

void FillSmartphoneAccess(const CHLVXDeviceInfo& info, AccessTable& table) {
  const bool early = info.IsEarlyListPhone();
  table.calendar = Access::kPimHandler;
  table.sms = AccessIf(info.sms_supported, Access::kPimHandler);
  table.mms = AccessIf(info.mms_supported && !early, Access::kPimHandler);
  table.notes = AccessIf(info.notes_supported, Access::kPimHandler);
  table.bookmarks = AccessIf(info.bookmarks_supported, Access::kPimHandler);
  table.email = AccessIf(info.email_supported && !early, Access::kPimHandler);
  table.caller_groups = AccessIf(info.device_type == VEXU_DEVICE_MAV_SECURE, Access::kPimHandler);
}

}  // namespace

QVRESULT CHLVXDeviceInfo::Read(DWORD& media_word, StringView id, bool probe) {
  if (!IsKnownMedium(media_word)) return QV_ERR_INVALID_PARAMETER;
  return CodeOfFailure([&] {
    const DeviceManager manager(id, VEXU_MANAGEMENT_VERSION_30);
    CHLVXDeviceInfo info;
    ReadDeviceRecord(manager, media_word, info);
    if (probe) ProbeFileSystem(info);
    ReadIdentification(manager, info);
    if (!info.IsFeaturePhone() && !info.IsSmartphone()) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
    info.platform_value = manager.GetPlatform().platform_value;
    if (info.IsFeaturePhone()) {
      ReadFeaturePhoneProperties(manager, info);
    } else {
      ReadSmartphoneProperties(manager, info);
    }
    *this = std::move(info);
  });
}

bool CHLVXDeviceInfo::IsSmartphone() const {
  return device_type == VEXU_DEVICE_MAV_LIST || device_type == VEXU_DEVICE_MAV_SECURE ||
         device_type == VEXU_DEVICE_MAV_KEYBOARD || device_type == VEXU_DEVICE_MAV_PEN;
}

bool CHLVXDeviceInfo::IsEarlyListPhone() const {
  return device_type == VEXU_DEVICE_MAV_LIST && platform_value >= kFirstEarlyListPlatform &&
         platform_value <= kLastEarlyListPlatform;
}

QVRESULT CDeviceHandler::GetContentAccessTable(AccessTable& table, DWORD options) const {
  table = {.device_type = device_type, .platform_value = platform_value};
  if (IsFeaturePhone()) {
    FillFeaturePhoneAccess(*this, (options & CA_OPEN_NEW_ACCESS) != 0, table);
  } else if (IsSmartphone()) {
    FillSmartphoneAccess(*this, table);
  } else {
    return QV_ERR_DEVICE_NOT_SUPPORTED;
  }
  return QV_OK;
}

}  // namespace qvapi
