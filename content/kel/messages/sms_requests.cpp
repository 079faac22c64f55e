// Connecting, folders, listings and notifications.
#include "content/kel/messages/sms_requests.h"

#include <algorithm>
#include <unordered_map>

#include "content/core/folder_path.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr DWORD kNotifications[] = {RUQ_NTF_SMS_MESSAGE_EVENT, RUQ_NTF_SMS_STORE_EVENT};

constexpr StatusRange kStatuses[] = {
    {RUQ_SMS_STATUS_BAD_RECORD, RUQ_SMS_STATUS_BAD_RECORD, QV_ERR_INVALID_PARAMETER},
    {RUQ_SMS_STATUS_BAD_VALUE, RUQ_SMS_STATUS_BAD_VALUE, QV_ERR_INVALID_PARAMETER},
    {RUQ_SMS_STATUS_NOT_SENT, RUQ_SMS_STATUS_NOT_SENT, QV_ERR_INVALID_PARAMETER},
    {RUQ_SMS_STATUS_FULL, RUQ_SMS_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_SMS_STATUS_NO_LOCATION, RUQ_SMS_STATUS_NO_LOCATION, QV_ERR_INVALID_PARAMETER},
    {RUQ_SMS_STATUS_NO_FOLDER, RUQ_SMS_STATUS_NO_FOLDER, QV_ERR_INVALID_PARAMETER},
};

constexpr DWORD kOutboxAccess = 0x100;  // Of the bits of CA_FOLDER_ACCESS, the outbox has one.
constexpr DWORD kOutboxAttributes = kOutboxAccess | CA_FOLDER_SENDS | CA_FOLDER_HOLDS_ITEMS;
constexpr DWORD kContainerAttributes = CA_FOLDER_HOLDS_FOLDERS | CA_FOLDER_DELETABLE;
constexpr DWORD kUserFolderAttributes = kItemFolderAttributes | CA_FOLDER_DELETABLE;

constexpr size_t kLongestFolderName = 259;

// The phone's own folders that the content shows, by their codes.
struct PhoneFolder {
  BYTE code;
  DWORD number;
};
constexpr PhoneFolder kPhoneFolders[] = {
    {RUQ_SMS_FOLDER_INBOX, CA_MESSAGE_FOLDER_INBOX},
    {RUQ_SMS_FOLDER_SENT, CA_MESSAGE_FOLDER_SENT},
    {RUQ_SMS_FOLDER_ARCHIVE, CA_MESSAGE_FOLDER_ARCHIVE},
    {RUQ_SMS_FOLDER_TEMPLATES, CA_MESSAGE_FOLDER_TEMPLATES},
};

const WCHAR* NameOfFolder(DWORD number) {
  const auto known =
      std::ranges::find(kPredefinedMessageFolders, number, &PredefinedMessageFolder::id);
  return known->name;
}

Folder PredefinedFolder(DWORD number, DWORD attributes) {
  return {.id = number,
          .attributes = attributes,
          .name = NameOfFolder(number),
          .path = NameOfFolder(number)};
}

// The user's name of a user folder, whether listed or created here.
StringView UserFolderName(const CFolderIDData& folder) {
  if (!folder.name.empty()) return folder.name;
  const StringView path = folder.path;
  return path.starts_with(kUserFolderPrefix) ? path.substr(std::size(kUserFolderPrefix) - 1)
                                             : StringView();
}

}  // namespace

CKelRuqSMSContent::CKelRuqSMSContent() : CKelRuqContent(FolderDepth::kTree, kNotifications) {}

BYTE CKelRuqSMSContent::ToPhoneFolderCode(DWORD folder_number) {
  switch (folder_number) {
    case CA_MESSAGE_FOLDER_INBOX:
      return RUQ_SMS_FOLDER_INBOX;
    case CA_MESSAGE_FOLDER_OUTBOX:
      return RUQ_SMS_FOLDER_SENT;
    case CA_MESSAGE_FOLDER_TEMPLATES:
      return RUQ_SMS_FOLDER_TEMPLATES;
    default:
      return static_cast<BYTE>(folder_number);
  }
}

QVRESULT CKelRuqSMSContent::MapSmsPhoneResult(QVRESULT status) {
  return MapPhoneStatus(status, kStatuses);
}

// ---- The connection.

// The answer means nothing to the content, and a failure of the library does not stop it.
Success CKelRuqSMSContent::Connect() {
  if (const QVRESULT opened = CKelRuqContent::Connect().code(); opened != QV_OK) return opened;
  const Exchange answer(messages(), RUQ_MSG_SMS_OPEN_INFO, RUQ_SMS_OPEN_INFO{});
  return answer.status() > 0 ? answer.status() : QV_OK;
}

void CKelRuqSMSContent::OnPhoneNotification(DWORD id, const void* record) {
  if (id == RUQ_NTF_SMS_STORE_EVENT) {
    PostNotification(CA_NOTIFY_STORE_CHANGED);
    return;
  }
  if (id != RUQ_NTF_SMS_MESSAGE_EVENT || !IsReadable(record, sizeof(RUQ_SMS_EVENT))) return;
  const auto& event = *static_cast<const RUQ_SMS_EVENT*>(record);
  if (event.kind == RUQ_SMS_EVENT_REPORT) {
    PostNotification(CA_NOTIFY_STATUS_REPORT);
    return;
  }
  // A long message counts once its last segment has come.
  if (event.first_octet & RUQ_SMS_HAS_HEADER) {
    constexpr size_t kCountAt = 4, kSequenceAt = 5;
    const auto header = ReadableSpan(event.header, event.header_length);
    if (header.size() <= kSequenceAt || header[kCountAt] != header[kSequenceAt]) return;
  }
  PostNotification(CA_NOTIFY_ITEM_CHANGED, 0, ItemRef{.folder_id = CA_MESSAGE_FOLDER_INBOX});
}

// ---- Folders.

Folder CKelRuqSMSContent::ReadFolderTree() {
  const Exchange answer(messages(), RUQ_MSG_SMS_LIST_FOLDERS, RUQ_SMS_FOLDERS{});
  ThrowIfFailed(MapSmsPhoneResult(answer.status()));

  Folder root = MakeRootFolder(0);
  Folder container = PredefinedFolder(CA_MESSAGE_FOLDER_USER_FOLDERS, kContainerAttributes);
  for (const RUQ_SMS_FOLDER& entry : AnsweredSpan(answer->folders, answer->folder_count)) {
    if (entry.code == RUQ_SMS_FOLDER_HIDDEN) continue;
    const auto predefined = std::ranges::find(kPhoneFolders, entry.code, &PhoneFolder::code);
    if (predefined != std::end(kPhoneFolders)) {
      root.subfolders.push_back(PredefinedFolder(predefined->number, kItemFolderAttributes));
      continue;
    }
    container.subfolders.push_back({.id = kUserFolderBase + entry.code,
                                    .attributes = kUserFolderAttributes,
                                    .name = String(ReadableText(entry.name)),
                                    .path = kUserFoldersName});
  }
  root.subfolders.push_back(PredefinedFolder(CA_MESSAGE_FOLDER_OUTBOX, kOutboxAttributes));
  if (!container.subfolders.empty()) root.subfolders.push_back(std::move(container));
  return root;
}

Success CKelRuqSMSContent::GetFolderInfo(Folder& root) {
  root = ReadFolderTree();
  RegisterFolderInfoTree(root);
  return ThrowIfFailed(RegisterFolderTree(root));
}

// Listing every folder only fills the mirror; the container cannot be listed, so that answer does
// not count.
Success CKelRuqSMSContent::GetFolderInfo2(DWORD options, Folder& root) {
  if (FolderInfoFromDatabase(options, FolderDepth::kTree, root)) return QV_OK;
  const QVRESULT result = GetFolderInfo(root).code();
  LoadFolderTreeIDs(root);
  return result;
}

// Whether a listed user folder has the name. One created since is found by its path.
bool CKelRuqSMSContent::NameIsTaken(StringView name) {
  for (DWORD number = kUserFolderBase; number <= kLastFolderNumber; ++number) {
    const std::optional<CFolderIDData> folder = folder_table().Find(number);
    if (folder && UserFolderName(*folder) == name) return true;
  }
  return false;
}

Success CKelRuqSMSContent::CreateFolder(const ItemRef& folder, const String& path) {
  const StringView full = path;
  if (!full.starts_with(kUserFolderPrefix)) ThrowError(QV_ERR_INVALID_PARAMETER);
  const StringView name = full.substr(std::size(kUserFolderPrefix) - 1);
  if (name.empty() || name.size() > kLongestFolderName) ThrowError(QV_ERR_INVALID_PARAMETER);

  const std::optional<DWORD> existing = folder_table().FindFolderByPath(full);
  if ((existing && folder_table().Get(*existing).type_word <= kLastFolderNumber) ||
      NameIsTaken(name)) {
    ThrowError(QV_ERR_FOLDER_EXISTS);
  }

  const Bstr text(name);
  RUQ_SMS_CREATE_FOLDER request{.size = sizeof request, .name = text.get()};
  const QVRESULT status = messages().Send(RUQ_MSG_SMS_CREATE_FOLDER, &request);
  // The table knows the new folder by its user folder number, as a listing will.
  if (status == QV_OK) folder_table().SetTypeWord(folder.item_id, kUserFolderBase + request.code);
  return ThrowIfFailed(MapSmsPhoneResult(status));
}

Success CKelRuqSMSContent::DeleteFolder(const ItemRef& folder) {
  const CFolderIDData listed = folder_table().Get(folder.folder_id);
  if (listed.type_word == CA_MESSAGE_FOLDER_USER_FOLDERS ||
      !(listed.attributes & CA_FOLDER_DELETABLE)) {
    ThrowError(QV_ERR_FOLDER_PROTECTED);
  }
  RUQ_SMS_DELETE_FOLDER request{.size = sizeof request,
                                .code = static_cast<BYTE>(listed.type_word)};
  const QVRESULT status = messages().Send(RUQ_MSG_SMS_DELETE_FOLDER, &request);
  if (status == QV_OK) folder_table().Remove(folder.folder_id);
  const QVRESULT result = MapSmsPhoneResult(status);
  return ThrowIfFailed(result == QV_ERR_DEVICE_MEMORY_LOW ? QV_ERR_FOLDER_REFUSED : result);
}

// ---- Listings.

std::vector<WORD> CKelRuqSMSContent::ListLocations(BYTE code) {
  const Exchange answer(messages(), RUQ_MSG_SMS_LIST_LOCATIONS,
                        RUQ_SMS_LOCATIONS{.folder = code, .selection = RUQ_SMS_ALL_LOCATIONS});
  ThrowIfFailed(MapSmsPhoneResult(answer.status()));
  const auto locations = AnsweredSpan(answer->locations, answer->location_count);
  return {locations.begin(), locations.end()};
}

CKelRuqSMSContent::Inspection CKelRuqSMSContent::InspectLocations(BYTE code,
                                                                  std::span<const WORD> locations,
                                                                  bool listing) {
  Inspection inspection;
  for (const WORD location : locations) {
    if (listing && !ReportListedItem()) break;
    RUQ_SMS_INFO info{.folder = code, .location = location};
    inspection.last_status = messages().Send(RUQ_MSG_SMS_GET_INFO, &info);
    if (Failed(inspection.last_status)) ThrowError(inspection.last_status);
    if (inspection.last_status != QV_OK || info.occupancy == RUQ_SMS_LOCATION_EMPTY) continue;
    inspection.locations.push_back(location);
    inspection.labels.push_back({info.reference, info.segment_count, info.sequence});
  }
  return inspection;
}

CKelRuqSMSContent::MessageLocations CKelRuqSMSContent::Inspection::Message(
    DWORD folder_number, const SmsSegmentGroup& group) const {
  MessageLocations message{folder_number};
  for (const size_t position : group) message.locations.push_back(locations[position]);
  return message;
}

std::vector<CKelRuqSMSContent::ListedMessage> CKelRuqSMSContent::ListFolderMessages(
    DWORD folder_number) {
  if (folder_number == CA_MESSAGE_FOLDER_OUTBOX) return {};  // The phone keeps no outbox.
  const BYTE code = ToPhoneFolderCode(folder_number);
  const Inspection inspection = InspectLocations(code, ListLocations(code), true);
  if (IsCancelled()) ThrowError(QV_ERR_CANCELLED);
  ThrowIfFailed(MapSmsPhoneResult(inspection.last_status));

  std::vector<ListedMessage> listed;
  auto& found = listed_[folder_number];
  found.clear();
  for (const SmsSegmentGroup& group : GroupSmsSegments(inspection.labels)) {
    const SmsSegmentLabel& label = inspection.labels[group.front()];
    MessageLocations message = inspection.Message(folder_number, group);
    const WORD lowest = std::ranges::min(message.locations);
    const Uid uid = MakeUid(DWORD{label.count} << 24 | static_cast<DWORD>(group.size()) << 16 |
                                (folder_number & 0xFFFF),
                            DWORD{label.reference} << 16 | lowest);
    found.emplace(uid, message.locations);
    listed.push_back({uid, std::move(message)});
  }
  return listed;
}

QVRESULT CKelRuqSMSContent::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  const std::vector<ListedMessage> listed = ListFolderMessages(folder.type_word);
  std::vector<Uid> uids;
  std::unordered_map<Uid, const MessageLocations*> by_uid;
  for (const ListedMessage& message : listed) {
    uids.push_back(message.uid);
    by_uid.emplace(message.uid, &message.locations);
  }
  items = AddListedItems(folder.id, uids);

  // The listing has found every segment already, so the folder is not asked again for each.
  const auto read = [&](const ListedItem& item, ItemData data) {
    return ReadSegments(*by_uid.at(item.uid), data);
  };
  return MirrorListing(folder.uid(), uids, {.read = read});
}

}  // namespace qvapi
