#include "content/core/database/client.h"

#include <unordered_set>

#include "content/core/database/stored_item.h"
#include "frame/byte_array.h"
#include "frame/device/com_holder.h"
#include "peers/services.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr Uid kRootFolder = 0;

DWORD DatabaseMode(ContentType type, StoreFormat store) {
  switch (type) {
    case ContentType::kContacts:
      return store == StoreFormat::kFeaturePhone ? DBMODE_FEATURE_PHONE_CONTACTS
                                                 : DBMODE_SMARTPHONE_CONTACTS;
    case ContentType::kCalendar:
      return DBMODE_CALENDAR;
    case ContentType::kNotes:
      return DBMODE_NOTES;
    case ContentType::kSms:
      return DBMODE_SMS;
    case ContentType::kMms:
      return DBMODE_MMS;
    case ContentType::kBookmarks:
      return DBMODE_BOOKMARKS;
    case ContentType::kEmail:
      return DBMODE_EMAIL;
    case ContentType::kCallerGroups:
      return DBMODE_CALLER_GROUPS;
    case ContentType::kFiles:
      return DBMODE_FILES;
  }
  ThrowError(QV_ERR_INVALID_PARAMETER);
}

CHLVXCommand UidRequest(Uid uid) { return CHLVXCommand().WriteUInt64(uid); }

// Unlike a read, a search does not ask the caller to set the size word.
void SetSearchResultSize(ItemData data) {
  *static_cast<DWORD*>(data.untyped()) = data.IsRecord()   ? CA_DATA_CONTACT_SIZE
                                         : data.IsVersit() ? CA_DATA_VERSIT_SIZE
                                                           : CA_DATA_RAW_SIZE;
}

}  // namespace

// The service object with its session open. Failures are thrown.
class ContentDatabase::Session {
 public:
  Session() {
    service_.Init();
    ScopeExit undo([&] { End(); });
    Variant answer;
    ThrowIfFailed(service_.GetInterface()->OpenSession(
        DBCMD_OPEN_SESSION, Bstr(DB_SERVICE_NAME).get(), 0, answer.put()));
    undo.Dismiss();
  }
  ~Session() { End(); }

  // A request without values travels as an empty VARIANT.
  Variant Send(DWORD command, const CHLVXCommand& request = {}) {
    const Bytes record = request.Encode();
    const Variant argument = record.empty() ? Variant() : MakeByteArrayVariant(record);
    Variant answer;
    ThrowIfFailed(service_.GetInterface()->Execute(0, command, argument, 0, answer.put()));
    return answer;
  }

  template <class Answer>
  Answer Ask(Answer (CommandReader::*decode)(), DWORD command, const CHLVXCommand& request = {}) {
    const Bytes record = CopyByteArrayVariant(Send(command, request));
    CommandReader reader(record);
    return (reader.*decode)();
  }

  // A list: what was decoded before a failure stays in `entries`.
  template <class Entries>
  void AskList(void (CommandReader::*decode)(Entries&), Entries& entries, DWORD command,
               const CHLVXCommand& request = {}) {
    entries.clear();
    const Bytes record = CopyByteArrayVariant(Send(command, request));
    CommandReader reader(record);
    (reader.*decode)(entries);
  }

 private:
  void End() {
    CleanUp([&] { service_.GetInterface()->CloseSession(0); });
  }

  CSmartIFPtr<IRQGenericService, CLSID_RQGenericService, IID_IRQGenericService> service_;
};

ContentDatabase::ContentDatabase() = default;
ContentDatabase::~ContentDatabase() = default;

template <class Body>
QVRESULT ContentDatabase::WhileOpen(Body&& body) {
  const CAutoLock lock(lock_);
  return session_ ? CodeOfFailure(body) : QV_ERR_NOT_INITIALIZED;
}

QVRESULT ContentDatabase::OpenContentDatabase(StringView device_id, ContentType type,
                                              StoreFormat store) {
  const CAutoLock lock(lock_);
  return CodeOfFailure([&] {
    auto session = std::make_unique<Session>();
    session->Send(DBCMD_OPEN_DATABASE,
                  CHLVXCommand().WriteString(device_id).WriteUInt32(DatabaseMode(type, store)));
    session_ = std::move(session);
    type_ = type;
  });
}

QVRESULT ContentDatabase::CloseContentDatabase() {
  const CAutoLock lock(lock_);
  const std::unique_ptr<Session> session = std::move(session_);
  return session ? CodeOfFailure([&] { session->Send(DBCMD_CLOSE_DATABASE); }) : QV_OK;
}

QVRESULT ContentDatabase::WriteItemToDatabase(Uid folder, const DBItem& item) {
  return WhileOpen([&] {
    session_->Send(DBCMD_WRITE_ITEM, CHLVXCommand().WriteItem(ToStoredItem(type_, folder, item)));
  });
}

QVRESULT ContentDatabase::WriteItemsToDatabase(Uid folder, std::span<const DBItem> batch) {
  return WhileOpen([&] {
    if (batch.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
    std::vector<CDBCmdItemData> items;
    for (const DBItem& item : batch) {
      if (auto stored = ToBatchItem(type_, folder, item)) items.push_back(std::move(*stored));
    }
    session_->Send(DBCMD_WRITE_ITEMS, CHLVXCommand().WriteBatch(items));
  });
}

QVRESULT ContentDatabase::ReadItemRecord(Uid uid, CDBCmdItemData& item) {
  return WhileOpen(
      [&] { item = session_->Ask(&CommandReader::ReadItem, DBCMD_READ_ITEM, UidRequest(uid)); });
}

QVRESULT ContentDatabase::ReadItemFromDatabase(Uid uid, ItemData data) {
  return WhileOpen([&] {
    CDBCmdItemData item;
    ThrowIfFailed(ReadItemRecord(uid, item));
    const QVRESULT result = FromStoredItem(type_, item, data);
    if (type_ == ContentType::kFiles && data.IsRecord())
      FetchFileData(uid, data.As<CA_DATA_FILE>());
    return result;
  });
}

// The service may keep the bytes of one kind of file apart from its body. They are optional.
void ContentDatabase::FetchFileData(Uid uid, CA_DATA_FILE& file) {
  if (file.details_kind != CA_FILE_KIND_32 || !file.details.kind32) return;
  CA_BYTES& bytes = file.details.kind32->bytes;
  if (bytes.length != 0) return;
  CodeOfFailure([&] {
    AssignBytes(bytes,
                session_->Ask(&CommandReader::ReadFileData, DBCMD_READ_FILE_DATA, UidRequest(uid)));
  });
}

QVRESULT ContentDatabase::ReadItemFromDatabase2(Uid uid, CA_DATA_FILE& file) {
  return WhileOpen([&] {
    Owned<CA_DATA_FILE> summary;
    FillFileSummary(session_->Ask(&CommandReader::ReadItem, DBCMD_READ_ITEM2, UidRequest(uid)),
                    *summary);
    summary.MoveInto(ItemData(file).As<CA_DATA_FILE>());
  });
}

QVRESULT ContentDatabase::GetDatabaseIDList(Uid folder, std::vector<Uid>& uids) {
  return WhileOpen([&] {
    session_->AskList(&CommandReader::ReadUids, uids, DBCMD_GET_ID_LIST, UidRequest(folder));
  });
}

QVRESULT ContentDatabase::DeleteItemFromDatabase(Uid uid) {
  return WhileOpen(
      [&] { session_->Send(DBCMD_DELETE_ITEM, CHLVXCommand().WriteItem({.uid = uid})); });
}

QVRESULT ContentDatabase::DeleteItemsFromDatabase(std::span<const Uid> uids) {
  return WhileOpen([&] {
    if (!uids.empty()) session_->Send(DBCMD_DELETE_ITEMS, CHLVXCommand().WriteUids(uids));
  });
}

QVRESULT ContentDatabase::RemoveItemsFromDatabase(Uid folder, std::span<const Uid> keep) {
  return WhileOpen([&] {
    std::vector<Uid> stale;
    ThrowIfFailed(GetDatabaseIDList(folder, stale));
    const std::unordered_set<Uid> present(keep.begin(), keep.end());
    const size_t kept = std::erase_if(stale, [&](Uid uid) { return present.contains(uid); });
    ThrowIfFailed(DeleteItemsFromDatabase(stale));
    if (folder == kRootFolder && kept == 0 && !stale.empty()) {
      AddDatabaseLogItem({.kind = DBLOG_CLEARED});
    }
  });
}

QVRESULT ContentDatabase::CheckDatabaseFolder() {
  return WhileOpen([&] { session_->Send(DBCMD_CHECK_FOLDER, UidRequest(kRootFolder)); });
}

QVRESULT ContentDatabase::CreateDatabaseFolder(Uid uid, StringView name, Uid parent) {
  return WhileOpen([&] {
    session_->Send(DBCMD_CREATE_FOLDER, CHLVXCommand().WriteFolder({uid, String(name), parent}));
  });
}

QVRESULT ContentDatabase::DeleteDatabaseFolder(Uid uid) {
  return WhileOpen([&] { session_->Send(DBCMD_DELETE_FOLDER, UidRequest(uid)); });
}

QVRESULT ContentDatabase::GetDatabaseFolderList(std::vector<Uid>& uids) {
  return WhileOpen([&] {
    session_->AskList(&CommandReader::ReadUids, uids, DBCMD_GET_FOLDER_LIST,
                      CHLVXCommand().WriteUids({}));
  });
}

QVRESULT ContentDatabase::GetDatabaseSubfolders(Uid parent,
                                                std::vector<CDBCmdFolderItemData>& folders) {
  return WhileOpen([&] {
    session_->Send(DBCMD_FOLDER_ENUM_BEGIN, UidRequest(parent));
    std::vector<CDBCmdFolderItemData> found;
    QVRESULT stop = QV_OK, ended = QV_OK;
    {
      // On every way out, memory running out too, so that the session serves the next command.
      const ScopeExit end(
          [&] { ended = CodeOfFailure([&] { session_->Send(DBCMD_FOLDER_ENUM_END); }); });
      stop = CodeOfFailure([&] {
        for (;;) found.push_back(session_->Ask(&CommandReader::ReadFolder, DBCMD_FOLDER_ENUM_NEXT));
      });
    }
    ThrowIfFailed(stop == QV_ERR_NO_MORE_ITEMS ? ended : stop);
    std::erase_if(found, [](const auto& folder) { return folder.uid == kRootFolder; });
    folders = std::move(found);
  });
}

QVRESULT ContentDatabase::AddDatabaseLogItem(const CLogItemResp& entry) {
  return WhileOpen([&] { session_->Send(DBCMD_ADD_LOG_ITEM, CHLVXCommand().WriteLogItem(entry)); });
}

QVRESULT ContentDatabase::ReadChangeLog(uint64_t since, std::vector<CLogItemResp>& entries) {
  return WhileOpen([&] {
    session_->AskList(&CommandReader::ReadLogItems, entries, DBCMD_READ_CHANGE_LOG,
                      CHLVXCommand().WriteUInt64(0).WriteUInt64(since));
  });
}

QVRESULT ContentDatabase::FindBeginInDatabase(StringView query) {
  return WhileOpen([&] { session_->Send(DBCMD_FIND_BEGIN, CHLVXCommand().WriteString(query)); });
}

QVRESULT ContentDatabase::FindNextInDatabase(ItemData data) {
  return WhileOpen([&] {
    const CDBCmdItemData item = session_->Ask(&CommandReader::ReadItem, DBCMD_FIND_NEXT);
    SetSearchResultSize(data);
    return FromStoredItem(ContentType::kContacts, item, data);
  });
}

QVRESULT ContentDatabase::FindEndInDatabase() {
  return WhileOpen([&] { session_->Send(DBCMD_FIND_END); });
}

}  // namespace qvapi
