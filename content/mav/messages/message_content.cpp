#include "content/mav/messages/message_content.h"

#include "content/core/folder_path.h"
#include "content/mav/message_folders.h"
#include "frame/device/messaging_binding.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

constexpr WCHAR kHandlerContainer[] = QVTEXT("MyFolders\\");

// The handler keeps room for no longer name.
constexpr size_t kLongestNewFolderName = 258;

}  // namespace

// ---- Folders and listings.

Success CMavMessageContent::GetFolderInfo(Folder& root) {
  folder_table().Clear();
  Folder tree =
      GetMessagingFolders(GetDataStoreHandler().GetFolders(), device_id(), GetContentType());
  if (tree.empty()) return QV_OK;
  tree.item_id = MakeId(0);
  RegisterFolderInfoTree(tree);
  root = std::move(tree);
  return QV_OK;
}

Success CMavMessageContent::GetFolderInfo2(DWORD options, Folder& root) {
  if (FolderInfoFromDatabase(options, FolderDepth::kTree, root, kItemFolderAttributes,
                             NumberUserFolders)) {
    return QV_OK;
  }
  RefreshContent(options);
  return GetFolderInfo(root);
}

Success CMavMessageContent::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  BeginListing();
  const CFolderIDData folder = folder_table().Get(folder_id);
  // The container holds folders alone.
  if (folder.type_word == CA_MESSAGE_FOLDER_USER_FOLDERS) ThrowError(QV_ERR_NOT_FOUND);
  const Uid stored = GetHandlerFolderCode(folder.type_word).value_or(folder.uid());
  if (ListFromDatabase(folder_id, stored, options, items)) return QV_OK;
  return ListFromHandler(folder_id, options, items, HandlerFolderName(folder.path));
}

String CMavMessageContent::HandlerFolderOf(DWORD folder_id) {
  return HandlerFolderName(folder_table().Get(folder_id).path);
}

Uid CMavMessageContent::ResolveMessageUid(const ItemRef& item, Purpose purpose) {
  if (item.id) {
    const std::optional<Uid> uid = ParseId(*item.id);
    if (purpose == Purpose::kRead) {
      // A read takes only an identifier that is the content's own to the last byte.
      if (!uid || *item.id != MakeId(*uid)) ThrowError(QV_ERR_INVALID_PARAMETER);
    } else if (!uid) {
      ThrowError(QV_ERR_NOT_FOUND);
    }
    return *uid;
  }
  if (purpose != Purpose::kMark) RequireKnownFolder(item);
  if (purpose == Purpose::kWrite && IsTemporaryId(item.item_id)) return 0;
  const Uid uid = item_table().Get(item.item_id).uid;
  if (uid == 0) ThrowError(QV_ERR_REQUEST_FAILED);
  return uid;
}

// ---- Changes, which the commit sends.

Success CMavMessageContent::DeleteItem(const ItemRef& item) {
  if (const Uid uid = ResolveMessageUid(item, Purpose::kWrite); uid != 0) DeleteHandlerItem(uid);
  return QV_OK;
}

Success CMavMessageContent::CreateFolder(const ItemRef&, const String& path) {
  const StringView prefix = kUserFolderPrefix;
  if (!StartsWithIgnoreCase(path, prefix)) ThrowError(QV_ERR_INVALID_PARAMETER);
  const StringView name = StringView(path).substr(prefix.size());
  if (name.empty() || name.size() > kLongestNewFolderName) ThrowError(QV_ERR_INVALID_PARAMETER);
  QueueOperation({.action = PIM_ACTION_CREATE_FOLDER, .argument = Concat(kHandlerContainer, name)});
  return QV_OK;
}

// Only the user's folders may be deleted or renamed.
Success CMavMessageContent::DeleteFolder(const ItemRef& folder) {
  const String path = folder_table().Get(folder.folder_id).path;
  if (!IsUserFolderPath(path)) ThrowError(QV_ERR_INVALID_PARAMETER);
  const String name = HandlerFolderName(path);
  QueueOperation({.action = PIM_ACTION_DELETE_FOLDER, .target = name, .argument = name});
  return QV_OK;
}

Success CMavMessageContent::RenameFolder(const ItemRef& folder, const String& name) {
  const String path = folder_table().Get(folder.folder_id).path;
  if (!IsUserFolderPath(path)) ThrowError(QV_ERR_INVALID_PARAMETER);
  RenameHandlerFolder(HandlerFolderName(path), name);
  return QV_OK;
}

// ---- Reports of new messages, on a thread of the messaging service.

Success CMavMessageContent::EnableNotifications(DWORD state) {
  if ((state == CA_REGISTER || state == CA_REGISTER_WITH_DETAILS) && !reports_registered_) {
    return StartMessagingReports();
  }
  if (state == CA_UNREGISTER) StopMessagingReports();
  return QV_OK;
}

QVRESULT CMavMessageContent::StartMessagingReports() {
  if (!messaging_) {
    DWORD media = device().media;
    const QVRESULT opened = WEMBAPI_OpenHandle(device_id().c_str(), &media, &messaging_);
    if (Failed(opened)) {
      messaging_ = nullptr;
      ThrowError(opened);
    }
  }
  // The flag stands even when the service refuses, so that unregistering still tries.
  reports_registered_ = true;
  const QVRESULT result = WEMBAPI_RegisterNotificationIF(messaging_, WEMBAPI_REGISTER, this);
  if (Succeeded(result)) {
    WEMBAPI_RegisterNotification(messaging_, WEMBAPI_REGISTER, WEMBAPI_NOTIFY_NEW_MESSAGE);
  }
  return ThrowIfFailed(result);
}

void CMavMessageContent::StopMessagingReports() {
  if (!reports_registered_ || !messaging_) return;
  WEMBAPI_RegisterNotification(messaging_, WEMBAPI_UNREGISTER, WEMBAPI_NOTIFY_NEW_MESSAGE);
  WEMBAPI_RegisterNotificationIF(messaging_, WEMBAPI_UNREGISTER, this);
  reports_registered_ = false;
}

void CMavMessageContent::Disconnect() {
  CPIMSyncConnBase::Disconnect();
  if (!messaging_) return;
  StopMessagingReports();
  WEMBAPI_CloseHandle(std::exchange(messaging_, nullptr));
}

BYTE CMavMessageContent::message_kind() const {
  return GetContentType() == ContentType::kSms ? WEMBAPI_MESSAGE_SMS : WEMBAPI_MESSAGE_MMS;
}

// A new message is told as a change in the inbox, without the item.
QVRESULT QVCALL CMavMessageContent::Notify(const WEMBAPI_NOTIFICATION* record) {
  if (!IsReadable(record, sizeof(*record)) || record->id != WEMBAPI_NOTIFY_NEW_MESSAGE ||
      record->message_kind != message_kind() || IsDisconnected()) {
    return QV_OK;
  }
  Guard([&] {
    return PostNotification(CA_NOTIFY_ITEM_CHANGED, 0,
                            ItemRef{.folder_id = CA_MESSAGE_FOLDER_INBOX});
  });
  return QV_OK;
}

}  // namespace qvapi
