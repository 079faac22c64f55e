// The connections, the folder tree and its operations, and the phone's notifications.
#include "content/kel/messages/file_messages.h"

#include <algorithm>

#include "frame/exports/probe.h"

namespace qvapi {
namespace {

constexpr DWORD kNotifications[] = {RUQ_NTF_FT_FOLDER_EVENT, RUQ_NTF_FT_MESSAGE_EVENT};

constexpr StatusRange kStatusTable[] = {
    {RUQ_FT_STATUS_NOT_SUPPORTED, RUQ_FT_STATUS_NOT_SUPPORTED, QV_ERR_DEVICE_NOT_SUPPORTED},
    {RUQ_FT_STATUS_FULL, RUQ_FT_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_FT_STATUS_FOLDER_REFUSED, RUQ_FT_STATUS_FOLDER_REFUSED, QV_ERR_FOLDER_REFUSED},
    {RUQ_FT_STATUS_BAD_REQUEST, RUQ_FT_STATUS_BAD_REQUEST, QV_ERR_INVALID_PARAMETER},
};

// Older models that have no drafts and cannot make folders of the user's.
constexpr const WCHAR* kModelsWithoutDrafts[] = {QVTEXT("QK-41"), QVTEXT("QK-45")};

// The outbox sends what is written into it.
constexpr DWORD kOutboxAttributes = 0x100 | CA_FOLDER_SENDS | CA_FOLDER_HOLDS_ITEMS;
constexpr DWORD kContainerAttributes =
    CA_FOLDER_ACCESS | CA_FOLDER_DELETABLE | CA_FOLDER_HOLDS_FOLDERS;
constexpr DWORD kUserFolderAttributes =
    CA_FOLDER_ACCESS | CA_FOLDER_DELETABLE | CA_FOLDER_HOLDS_ITEMS;

// The phone takes a name's length in one byte.
constexpr size_t kLongestFolderName = 255;
constexpr DWORD kHighestFolderNumber = 0xFFFF;  // The phone's requests carry it in a word.

bool IsPredefinedCode(BYTE code) {
  return code >= CA_MESSAGE_FOLDER_INBOX && code <= CA_MESSAGE_FOLDER_TEMPLATES;
}

const PredefinedMessageFolder& Predefined(DWORD number) {
  return *std::find_if(std::begin(kPredefinedMessageFolders), std::end(kPredefinedMessageFolders),
                       [&](const PredefinedMessageFolder& known) { return known.id == number; });
}

}  // namespace

uint64_t ListedMessage::Stamp() const {
  const uint64_t time = uint64_t{modified.dwHighDateTime} << 32 | modified.dwLowDateTime;
  return status == kStatusRead || time == 0 ? time : time - status;
}

CKelFtCommon::CKelFtCommon(MessageKind kind)
    : CKelRuqContent(FolderDepth::kTree, kNotifications), kind_(kind) {}

QVRESULT CKelFtCommon::MapFtPhoneResult(QVRESULT status) {
  return MapPhoneStatus(status, kStatusTable);
}

// ---- The connections.

Success CKelFtCommon::Connect() {
  OpenFiles();
  device_model_ = device().type_code;
  const QVRESULT connected = CodeOfFailure([&] { return CKelRuqContent::Connect(); });
  if (connected != QV_OK) files_.Close();
  return ThrowIfFailed(connected);
}

void CKelFtCommon::OpenFiles() {
  DWORD media = device().media;
  ThrowIfFailed(files_.Open(device_id(), media));

  messages_folder_ = device().messages_folder;
  if (Succeeded(files_.SetCurrentFolder(messages_folder_))) return;
  // The phone may have moved its messages since the device was read.
  CHLVXDeviceInfo again;
  if (Succeeded(files_.Refresh()) && Succeeded(again.Read(media, device_id(), false)) &&
      Succeeded(files_.SetCurrentFolder(again.messages_folder))) {
    messages_folder_ = again.messages_folder;
    return;
  }
  files_.Close();
  ThrowError(QV_ERR_FILE_SYSTEM_UNAVAILABLE);
}

void CKelFtCommon::Disconnect() {
  files_.Close();
  CKelRuqContent::Disconnect();
}

bool CKelFtCommon::IsListedModel() const {
  return std::any_of(std::begin(kModelsWithoutDrafts), std::end(kModelsWithoutDrafts),
                     [&](const WCHAR* model) { return device_model_ == model; });
}

String CKelFtCommon::FolderPath(DWORD folder_number) const {
  return messages_folder_ + FolderText(folder_number);
}

// ---- The folder tree.

void CKelFtCommon::ReadFolderTree(Folder& root) {
  reports_every_message_ = false;
  std::vector<Folder> predefined;
  std::vector<Folder> user_folders;
  {
    const Exchange listing(messages(), RUQ_MSG_FT_LIST_FOLDERS, RUQ_FT_FOLDER_LIST{});
    if (const QVRESULT status = listing.status(); status != QV_OK) {
      ThrowError(status == QV_ERR_DEVICE_DISCONNECTED || status == QV_ERR_DEVICE_BLOCKED
                     ? status
                     : QV_ERR_REQUEST_FAILED);
    }
    for (const RUQ_FT_FOLDER_ENTRY& entry : AnsweredSpan(listing->folders, listing->folder_count)) {
      if (entry.code == CA_MESSAGE_FOLDER_TEMPLATES) continue;
      if (entry.code == CA_MESSAGE_FOLDER_DRAFTS && IsListedModel()) continue;
      if (IsPredefinedCode(entry.code)) {
        const DWORD number = entry.code;
        predefined.push_back({.id = number,
                              .attributes = number == CA_MESSAGE_FOLDER_OUTBOX
                                                ? kOutboxAttributes
                                                : kItemFolderAttributes,
                              .name = Predefined(number).name,
                              .path = Predefined(number).name,
                              .item_id = MakeId(number)});
        continue;
      }
      // The identifier follows from the name and the path when the tree is registered.
      user_folders.push_back({.id = kUserFolderBase + entry.code,
                              .attributes = kUserFolderAttributes,
                              .name = IsReadableText(entry.name) ? String(entry.name) : String(),
                              .path = kUserFoldersName});
    }
  }

  root = MakeRootFolder(0);
  root.subfolders = std::move(predefined);
  if (!user_folders.empty()) {
    root.subfolders.push_back({.id = CA_MESSAGE_FOLDER_USER_FOLDERS,
                               .attributes = kContainerAttributes,
                               .name = kUserFoldersName,
                               .item_id = MakeId(CA_MESSAGE_FOLDER_USER_FOLDERS),
                               .subfolders = std::move(user_folders)});
  }
  AskFormat();
}

void CKelFtCommon::AskFormat() {
  const Exchange format(
      messages(), RUQ_MSG_FT_GET_FORMAT_INFO,
      RUQ_FT_FORMAT_QUERY{.size = sizeof(RUQ_FT_FORMAT_QUERY), .kind = RUQ_FT_FORMAT_MESSAGES});
  const RUQ_FT_FORMAT_INFO* info = format->info;
  reports_every_message_ = format.status() == QV_OK && info && IsReadable(info, sizeof *info) &&
                           info->size == sizeof *info && info->value == RUQ_FT_FORMAT_WITH_REPORTS;
}

Success CKelFtCommon::GetFolderInfo(Folder& root) {
  if (!files_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  user_folders_.clear();
  Folder tree;
  ReadFolderTree(tree);
  RegisterFolderInfoTree(tree);
  ForEachFolder(tree, [&](const Folder& folder) {
    if (IsUserFolderNumber(folder.id)) user_folders_[folder.id] = folder.name;
  });
  root = std::move(tree);
  return ThrowIfFailed(RegisterFolderTree(root));
}

Success CKelFtCommon::GetFolderInfo2(DWORD options, Folder& root) {
  if (!files_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  user_folders_.clear();
  if (FolderInfoFromDatabase(options, FolderDepth::kTree, root)) return QV_OK;
  GetFolderInfo(root);
  // Only for the mirror: the root and the container cannot be listed, so its answer tells nothing.
  LoadFolderTreeIDs(root);
  return QV_OK;
}

Success CKelFtCommon::GetFolderPath(DWORD folder_id, String& path) {
  if (!messages().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  const std::optional<CFolderIDData> folder = folder_table().Find(folder_id);
  if (!folder) ThrowError(QV_ERR_NOT_FOUND);
  path = folder->path;
  return QV_OK;
}

std::optional<Uid> CKelFtCommon::ListedFolderUid(DWORD folder_number) {
  const std::optional<CFolderIDData> folder = folder_table().Find(folder_number);
  if (!folder || folder->type_word != folder_number) return std::nullopt;
  return folder->uid();
}

DWORD CKelFtCommon::WritableFolder(const ItemRef& item) {
  const std::optional<CFolderIDData> folder = folder_table().Find(item.folder_id);
  if (!folder) {
    if (item.folder_id != CA_MESSAGE_FOLDER_OUTBOX) ThrowError(QV_ERR_INVALID_PARAMETER);
    return CA_MESSAGE_FOLDER_OUTBOX;
  }
  // A folder whose creation failed still has its temporary id as type word.
  if (folder->type_word > kHighestFolderNumber) ThrowError(QV_ERR_INVALID_PARAMETER);
  return folder->type_word;
}

// ---- Folder operations.

QVRESULT CKelFtCommon::CheckFolderOperationSupport() {
  if (!messages().is_open()) return QV_ERR_DEVICE_NOT_FOUND;
  DWORD answer = 0;
  const QVRESULT status = messages().QuerySupport(RUQ_MSG_FT_FOLDER_OPERATIONS, answer);
  if (Failed(status)) return status;
  return (answer >> 8 & 0xFF) < RUQ_FT_USER_FOLDER_LEVEL ? QV_ERR_DEVICE_NOT_SUPPORTED : QV_OK;
}

bool CKelFtCommon::UserFolderExists(StringView name) const {
  return std::any_of(user_folders_.begin(), user_folders_.end(),
                     [&](const auto& folder) { return folder.second == name; });
}

Success CKelFtCommon::CreateFolder(const ItemRef& folder, const String& path) {
  if (!messages().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  const DWORD parent = folder.folder_id;
  if (parent >= CA_MESSAGE_FOLDER_USER_FOLDERS && IsListedModel()) {
    ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  }
  if (!StringView(path).starts_with(kUserFolderPrefix)) ThrowError(QV_ERR_INVALID_PARAMETER);
  const String name = path.substr(StringView(kUserFolderPrefix).size());
  if (name.size() > kLongestFolderName) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (UserFolderExists(name)) ThrowError(QV_ERR_FOLDER_EXISTS);

  const Bstr text(name);
  RUQ_FT_FOLDER request{
      .size = sizeof request, .name_length = static_cast<BYTE>(name.size()), .name = text.get()};
  const QVRESULT status = messages().Send(RUQ_MSG_FT_CREATE_FOLDER, &request);
  if (status == QV_OK) {
    const DWORD number = kUserFolderBase + request.code;
    folder_table().SetTypeWord(folder.item_id, number);
    folder_table().SetFolderPath(folder.item_id, name);
    user_folders_[number] = name;
  }
  return ThrowIfFailed(MapFtPhoneResult(status));
}

Success CKelFtCommon::DeleteFolder(const ItemRef& folder) {
  if (!files_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  const std::optional<CFolderIDData> known = folder_table().Find(folder.folder_id);
  if (!known) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (known->type_word == CA_MESSAGE_FOLDER_USER_FOLDERS ||
      (known->attributes & CA_FOLDER_DELETABLE) == 0 || known->type_word > kHighestFolderNumber) {
    ThrowError(QV_ERR_FOLDER_PROTECTED);
  }
  RUQ_FT_FOLDER_DELETION request{
      .size = sizeof request, .code = FolderCodeOf(known->type_word), .with_messages = 1};
  const QVRESULT status = messages().Send(RUQ_MSG_FT_DELETE_FOLDER, &request);
  if (status == QV_OK) {
    folder_table().Remove(folder.folder_id);
    user_folders_.erase(known->type_word);
  }
  return ThrowIfFailed(MapFtPhoneResult(status));
}

Success CKelFtCommon::RenameFolder(const ItemRef& folder, const String& name) {
  if (!messages().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  if (name.size() > kLongestFolderName) ThrowError(QV_ERR_INVALID_PARAMETER);
  const DWORD number = folder_table().Get(folder.folder_id).type_word;
  if (number > kHighestFolderNumber) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (number <= CA_MESSAGE_FOLDER_USER_FOLDERS) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);

  const Bstr text(name);
  RUQ_FT_FOLDER request{.size = sizeof request,
                        .code = FolderCodeOf(number),
                        .name_length = static_cast<BYTE>(name.size()),
                        .name = text.get()};
  const QVRESULT status = messages().Send(RUQ_MSG_FT_RENAME_FOLDER, &request);
  if (status == QV_OK) {
    folder_table().SetFolderPath(folder.folder_id, name);
    user_folders_[number] = name;
  }
  return ThrowIfFailed(MapFtPhoneResult(status));
}

// ---- Notifications.

void CKelFtCommon::OnPhoneNotification(DWORD id, const void* record) {
  if (!record) return;
  if (id == RUQ_NTF_FT_MESSAGE_EVENT) {
    const auto& event = *static_cast<const RUQ_FT_MESSAGE_EVENT*>(record);
    if (event.size == sizeof event) PostNotification(CA_NOTIFY_STORE_CHANGED);
    return;
  }
  if (id != RUQ_NTF_FT_FOLDER_EVENT) return;
  const auto& event = *static_cast<const RUQ_FT_FOLDER_EVENT*>(record);
  const WORD store = kind_ == MessageKind::kSms ? RUQ_FT_STORE_SMS : RUQ_FT_STORE_MMS;
  if (event.store != store) return;

  const auto message = [&](DWORD folder) {
    return ItemRef{.folder_id = folder, .id = MakeId(MessageUid(folder, event.message_id))};
  };
  if (event.event == RUQ_FT_EVENT_STATUS_REPORT) {
    PostNotification(
        CA_NOTIFY_STATUS_REPORT, 0,
        event.message_id == 0 ? std::nullopt : std::optional(message(CA_MESSAGE_FOLDER_SENT)));
    return;
  }
  if (event.partial != 0 && event.first != event.last) return;
  PostNotification(CA_NOTIFY_ITEM_CHANGED, 0, message(CA_MESSAGE_FOLDER_INBOX));
}

}  // namespace qvapi
