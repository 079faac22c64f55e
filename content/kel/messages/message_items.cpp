// What both contents do with single messages: walking a folder's files, reading one, writing into
// the exchange folder, and the phone's requests for one message.
#include "content/kel/messages/file_messages.h"

#include <algorithm>

#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr DWORD kExchangeAttributes = 0x700;
constexpr uint64_t kRefreshAge = 1000;  // Milliseconds.

}  // namespace

// ---- Walking a folder.

QVRESULT CKelFtCommon::WalkFolder(
    DWORD folder_number, WalkProgress progress,
    const std::function<void(String name, const PhoneFileInfo& file)>& visit) {
  if (!files_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  const String path = FolderPath(folder_number);
  FindPlan plan;
  if (path != last_listed_) {
    last_listed_ = path;
    plan = PlanFind(folder_number);
  }
  const uint64_t now = Clock::Get().TicksMs();
  if (plan.refresh == Refresh::kAlways ||
      (plan.refresh == Refresh::kWhenStale && now - last_refresh_ms_ > kRefreshAge)) {
    files_.Refresh();
    last_refresh_ms_ = now;
  }

  PhoneFind folder;
  QVRESULT result = files_.Find(path, folder, plan.options);
  if (result != QV_OK) return ThrowIfFailed(result);
  uint64_t last_report = 0;
  WalkFiles(folder, {}, progress, visit, last_report, result);
  // Only the folder's own sub-folders are walked, not theirs.
  PhoneFolderInfo subfolder;
  while (Succeeded(result) && !IsCancelled() && folder.NextFolder(subfolder) == QV_OK) {
    if (subfolder.name.empty()) continue;
    PhoneFind inner;
    result = files_.Find(Concat(path, QVTEXT("\\"), subfolder.name), inner, plan.options);
    if (result == QV_OK)
      WalkFiles(inner, subfolder.name + QVTEXT("\\"), progress, visit, last_report, result);
  }
  if (IsCancelled()) ThrowError(QV_ERR_CANCELLED);
  return result == QV_ERR_NO_MORE_ITEMS || result == QV_ERR_NOT_FOUND ? QV_OK
                                                                      : ThrowIfFailed(result);
}

void CKelFtCommon::WalkFiles(PhoneFind& find, StringView prefix, const WalkProgress& progress,
                             const std::function<void(String, const PhoneFileInfo&)>& visit,
                             uint64_t& last_report, QVRESULT& result) {
  PhoneFileInfo file;
  while (!IsCancelled() && (result = find.NextFile(file)) == QV_OK) {
    const uint64_t now = Clock::Get().TicksMs();
    if (progress.report && (progress.every_ms == 0 || now - last_report > progress.every_ms) &&
        IsMessageFile(file.name, kind_)) {
      last_report = now;
      if (!ReportListedItem()) break;
    }
    if (IsMessageFile(file.name, kind_)) visit(Concat(prefix, file.name), file);
  }
  if (result == QV_ERR_NO_MORE_ITEMS) result = QV_OK;
}

QVRESULT CKelFtCommon::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  const DWORD number = folder.type_word;
  // Each listing plans its finds afresh.
  last_listed_.clear();
  found_.clear();
  const std::vector<ListedMessage> messages = ListMessages(number, true);

  std::vector<ListedItem> mirrored;
  items.reserve(messages.size());
  for (const ListedMessage& message : messages) {
    const Uid uid = MessageUid(number, message.message_id);
    items.push_back(
        AddListedItem(folder.id, {.uid = uid, .stamp = message.Stamp(), .strings = message.files}));
    mirrored.push_back({.uid = uid, .stamp = message.Stamp()});
  }
  const auto read = [&](const ListedItem& item, ItemData data) {
    return ReadListed(number, messages[&item - mirrored.data()], data);
  };
  return MirrorListing(folder.uid(), mirrored, {.format = MirrorFormat(), .read = read});
}

std::optional<std::vector<String>> CKelFtCommon::ListedFiles(const ItemRef& item, Uid uid) {
  if (!folder_table().Find(item.folder_id)) return std::nullopt;
  const std::optional<CItemIDData> listed = item_table().Find(item.item_id);
  // After a new listing the local id may stand for another message.
  if (!listed || listed->uid != uid || listed->strings.empty()) return std::nullopt;
  return listed->strings;
}

std::optional<std::vector<String>> CKelFtCommon::FoundFiles(Uid uid) const {
  const auto found = found_.find(uid);
  return found == found_.end() ? std::nullopt : std::optional(found->second);
}

std::vector<String> CKelFtCommon::FindMessageFiles(DWORD folder_number, Uid uid) {
  // An earlier listing that was cancelled must not stop this one.
  ClearCancelled();
  const std::vector<ListedMessage> messages = ListMessages(folder_number, false);
  found_.clear();
  for (const ListedMessage& message : messages) {
    found_[MessageUid(folder_number, message.message_id)] = message.files;
  }
  for (const ListedMessage& message : messages) {
    const auto& ids = message.message_ids;
    if (std::find(ids.begin(), ids.end(), LowWord(uid)) != ids.end()) return message.files;
  }
  ThrowError(QV_ERR_NOT_FOUND);
}

// ---- Files.

PhoneBuffer CKelFtCommon::ReadStoredFile(DWORD folder_number, StringView name) {
  PhoneFileInfo file{.name = String(name)};
  PhoneBuffer contents;
  ThrowIfFailed(files_.Read(file, FolderPath(folder_number), contents));
  return contents;
}

QVRESULT CKelFtCommon::WriteExchangeFile(StringView name, ByteView contents) {
  const PhoneFileInfo file{.name = String(name), .attributes = kExchangeAttributes};
  return files_.Write(file, messages_folder_ + kExchangeFolder, contents);
}

QVRESULT CKelFtCommon::RemoveExchangeFile(StringView name) {
  return files_.Delete(name, messages_folder_ + kExchangeFolder);
}

QVRESULT CKelFtCommon::ImportExchange() {
  RUQ_FT_IMPORT request{};
  return messages().Send(RUQ_MSG_FT_IMPORT_EXCHANGE, &request);
}

void CKelFtCommon::ReplaceWritten(const ItemRef& item) {
  constexpr DWORD kBufferIds = 0xFFFF0000;  // Any of these bits marks a new item's id.
  if (item.item_id & kBufferIds) return;
  CodeOfFailure([&] { return DeleteItem(item); });
}

void CKelFtCommon::MirrorRead(Uid uid, ItemData data) {
  const std::optional<Uid> folder_uid = ListedFolderUid(FolderNumberOfUid(uid));
  if (folder_uid) CodeOfFailure([&] { return MirrorItem(*folder_uid, {uid, data}); });
}

// ---- Requests for one message.

QVRESULT CKelFtCommon::CheckItemID(const ItemRef& item) {
  if (!files_.is_open()) return QV_ERR_DEVICE_NOT_FOUND;
  return item.id ? QV_OK : CKelRuqContent::CheckItemID(item);
}

DWORD CKelFtCommon::MessageIdOf(const ItemRef& item) { return LowWord(ResolveUid(item)); }

Success CKelFtCommon::DeleteItem(const ItemRef& item) {
  if (!files_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  Uid uid = 0;
  if (item.id) {
    uid = ResolveUid(item);
  } else {
    const std::optional<CItemIDData> listed = item_table().Find(item.item_id);
    if (!listed) ThrowError(QV_ERR_REQUEST_FAILED);
    uid = listed->uid;
  }
  if (uid == 0) return QV_OK;
  if (!messages().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  RUQ_FT_MESSAGE request{.message_id = LowWord(uid)};
  // The phone tells no reason that a caller could act on.
  if (messages().Send(RUQ_MSG_FT_DELETE_MESSAGE, &request) != QV_OK) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  return QV_OK;
}

Success CKelFtCommon::UpdateMessageStatus(const ItemRef& item) {
  if (!messages().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  RUQ_FT_MESSAGE_STATUS request{.size = sizeof request,
                                .message_id = MessageIdOf(item),
                                .status = RUQ_FT_MESSAGE_READ,
                                .reserved2 = 16};
  // The mark is a courtesy: a read has succeeded whatever the phone makes of it.
  messages().Send(RUQ_MSG_FT_SET_MESSAGE_STATUS, &request);
  return QV_OK;
}

}  // namespace qvapi
