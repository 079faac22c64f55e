// Messages and bookmarks: one sub-section for each of their folders.
#include "backup/core/file/sections.h"
#include "backup/core/phone_path.h"
#include "backup/handlers/content_type/message_folders.h"
#include "backup/handlers/content_type/parts.h"
#include "backup/handlers/content_type/workers.h"

namespace qvapi {
namespace {

// A smartphone's store that lacks the content.
QVRESULT WithoutStore(QVRESULT result) {
  return result == QV_ERR_STORE_NOT_SUPPORTED ? QV_ERR_DEVICE_NOT_SUPPORTED : result;
}

struct MessageKind {
  DWORD target;
  DWORD part;
  const GUID& section;
};
const MessageKind kSms = {CA_CONTENT_SMS, DE_SUB_SMS, kSmsSection};
const MessageKind kMms = {CA_CONTENT_MMS, DE_SUB_MMS, kMmsSection};

enum class Direction { kBackup, kRestore };

// The class that serves a message content, or nothing. A feature phone reaches its multimedia
// messages only through its files; a backup takes them only when its short messages are there
// too.
std::optional<Access> MessageAccess(const CDECTHandler& handler, const MessageKind& kind,
                                    Direction direction) {
  if (!handler.platform().feature_phone) return Access::kPimHandler;
  const Access sms = handler.device().access.sms;
  if (kind.target == CA_CONTENT_SMS) {
    if (sms == Access::kNone) return std::nullopt;
    return sms;
  }
  if (direction == Direction::kBackup && sms != Access::kFileSystem) return std::nullopt;
  return Access::kFileSystem;
}

// The order in which a backup takes the folders. A feature phone's folder of user folders stands
// for those; a smartphone's folders are each followed by their own.
std::vector<const Folder*> MessageFolderOrder(const CDECTHandler& handler, const Folder& root) {
  const bool feature_phone = handler.platform().feature_phone;
  std::vector<const Folder*> order;
  for (const Folder& folder : root.subfolders) {
    if (!feature_phone || folder.id != CA_MESSAGE_FOLDER_USER_FOLDERS) order.push_back(&folder);
    if (!feature_phone || folder.id == CA_MESSAGE_FOLDER_USER_FOLDERS) {
      for (const Folder& sub : folder.subfolders) order.push_back(&sub);
    }
  }
  return order;
}

// Reads one message and writes its record. Answers the read's result.
QVRESULT BackUpMessage(CDECTHandler& handler, OpenContent& open, const MessageKind& kind,
                       const ItemRef& item) {
  if (kind.target == CA_CONTENT_SMS) {
    Owned<CA_DATA_VERSIT> versit;
    const QVRESULT read = open.buffer->ReadItem(item, 0, ItemData(versit));
    if (Succeeded(read)) {
      WriteVersitRecord(handler.file(), versit->kind,
                        {versit->data, versit->data ? versit->length : 0});
    }
    return read;
  }
  Owned<CA_DATA_MMS> message;
  const QVRESULT read = open.buffer->ReadItem(item, 0, ItemData(message));
  if (Succeeded(read)) WriteMessageRecord(handler.file(), *message);
  return read;
}

// Writes the folder's sub-section, or none when it has no items. Adds what it stored.
QVRESULT BackUpMessageFolder(CDECTHandler& handler, OpenContent& open, const MessageKind& kind,
                             const Folder& folder, DWORD& total) {
  CFileAccess& file = handler.file();
  const bool feature_phone = handler.platform().feature_phone;
  ItemList items;
  QVRESULT result = ListItems(*open.connection, folder.id, handler.platform().list_options, items);
  if (Failed(result)) {
    if (!IsMissingContentFolder(result)) {
      handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                      .content = DE_CONTENT_MESSAGES,
                      .value1 = kind.part,
                      .value2 = result});
    }
    return result;
  }
  if (items.empty()) return QV_OK;
  file.BeginSubSection(folder.id);
  const uint64_t count_at = WriteFolderHead(file, folder.name, static_cast<DWORD>(items.size()));
  DWORD stored = 0;
  for (const ItemRef& item : items) {
    result = handler.CheckStepResult(result);
    if (result != QV_OK) break;
    if (feature_phone && handler.cancelled()) {
      result = QV_ERR_CANCELLED;
      break;
    }
    const QVRESULT read = BackUpMessage(handler, open, kind, item);
    // A feature phone's progress counts every message that it tried, a smartphone's those read.
    if (feature_phone || Succeeded(read)) {
      handler.Report({.notify_class = DE_NOTIFY_PROGRESS,
                      .content = DE_CONTENT_MESSAGES,
                      .value1 = kind.part,
                      .value2 = handler.progress().AdvanceProgress()});
    }
    if (Failed(read)) {
      handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                      .content = DE_CONTENT_MESSAGES,
                      .value1 = kind.part,
                      .value2 = read});
      result = handler.CheckStepResult(read);
      continue;
    }
    ++stored;
    result = QV_OK;
  }
  if (result != QV_OK) {
    file.AbortSubSection();
    return result;
  }
  EndFolder(file, count_at, items.size(), stored);
  total += stored;
  return QV_OK;
}

QVRESULT BackUpMessageKind(CDECTHandler& handler, const MessageKind& kind) {
  const std::optional<Access> access = MessageAccess(handler, kind, Direction::kBackup);
  if (!access) return QV_OK;  // The section stays, empty.
  OpenContent open;
  Folder root;
  QVRESULT result = OpenUpToDate(handler, kind.target, DE_CONTENT_MESSAGES, kind.part, kind.part,
                                 open, root, access);
  if (Failed(result)) return result;
  const std::vector<const Folder*> order = MessageFolderOrder(handler, root);

  handler.progress().InitProgressStep(0);
  if (handler.platform().feature_phone) {
    DWORD listed = 0;
    for (const Folder* folder : order) {
      ItemList items;
      result = ListItems(*open.connection, folder->id, 0, items);
      if (result == QV_ERR_PATH_NOT_FOUND) result = QV_OK;
      listed += static_cast<DWORD>(items.size());
    }
    if (Failed(result)) return result;
    if (listed == 0) return QV_ERR_NOT_FOUND;
    handler.progress().InitProgressStep(listed);
  }

  DWORD total = 0;
  result = QV_OK;
  for (const Folder* folder : order) {
    result = handler.CheckStepResult(result);
    if (result != QV_OK) break;
    result = BackUpMessageFolder(handler, open, kind, *folder, total);
    if (IsMissingContentFolder(result)) result = QV_OK;
    if (!handler.platform().feature_phone && Failed(result)) break;
  }
  if (result == QV_OK || (handler.platform().feature_phone && total)) {
    handler.file().SetSectionFlags(total);
  }
  return result;
}

// ---- Restoring messages.

// The file's folders of a message section, but for the outbox, which a restore never writes.
template <class Record>
std::vector<StoredFolder<Record>> ReadStoredFolders(CDECTHandler& handler, const GUID& section,
                                                    Record (*read)(CFileAccess&, RecordData)) {
  CFileAccess& file = handler.file();
  std::vector<StoredFolder<Record>> stored;
  for (DWORD id : file.ListSubSectionIds(section)) {
    if (MessageTargets::IsSkipped(id) || Failed(file.FindSubSection(id))) continue;
    const FolderHead head = ReadFolderHead(file);
    StoredFolder<Record> folder{.id = id, .name = head.name};
    for (DWORD i = 0; i < head.count; ++i) {
      folder.records.push_back(read(file, RecordData::kTake));
    }
    file.EndSubSection();
    stored.push_back(std::move(folder));
  }
  return stored;
}

// Names of the user folders that either message section of the file holds. No section is open.
std::set<String> StoredUserFolderNames(CDECTHandler& handler) {
  CFileAccess& file = handler.file();
  std::set<String> names;
  for (const GUID* section : {&kSmsSection, &kMmsSection}) {
    if (!file.HasSection(*section)) continue;
    CodeOfFailure([&] {
      const SectionReader reader(file, *section);
      for (DWORD id : file.ListSubSectionIds(*section)) {
        if (!IsUserFolderId(id) || Failed(file.FindSubSection(id))) continue;
        names.insert(ReadFolderHead(file).name);
        file.EndSubSection();
      }
    });
  }
  return names;
}

QVRESULT WriteMessage(OpenContent& open, DWORD folder, VersitRecord& record) {
  ItemRef reference{.folder_id = folder};
  CA_DATA_VERSIT data = VersitData(record);
  return open.buffer->WriteItem(reference, 0, ItemData(data));
}

QVRESULT WriteMessage(OpenContent& open, DWORD folder, MessageRecord& record) {
  std::vector<Bstr> texts;
  std::vector<CA_MESSAGE_ADDRESS> addresses;
  for (const StoredAddress& address : record.addresses) {
    texts.emplace_back(address.text);
    addresses.push_back({CA_MESSAGE_ADDRESS_SIZE, address.kind, texts.back().get()});
  }
  ByteReader date(record.date);
  date.U32();  // Its size word.
  CA_DATA_MMS message{.size = CA_DATA_MMS_SIZE,
                      .status = record.status,
                      .address_count = static_cast<BYTE>(addresses.size()),
                      .addresses = addresses.empty() ? nullptr : addresses.data()};
  message.date.size = CA_DATA_DATE_SIZE;
  message.date.year = date.U16();
  message.date.month = date.U8();
  message.date.day = date.U8();
  message.date.hour = date.U8();
  message.date.minute = date.U8();
  message.date.second = date.U8();
  date.U8();
  message.date.zone_offset = static_cast<LONG>(date.U32());
  message.date.period_offset = static_cast<LONG>(date.U32());
  message.length = static_cast<DWORD>(record.data.size());
  message.data = record.data.empty() ? nullptr : record.data.data();
  ItemRef reference{.folder_id = folder};
  return open.buffer->WriteItem(reference, 0, ItemData(message));
}

// Creates a folder at once, and answers its id.
QVRESULT CreateFolderNow(CDECTHandler& handler, COperationBuffer& buffer, StringView path,
                         DWORD& id) {
  ItemRef folder;
  QVRESULT result = buffer.CreateFolder(folder, path);
  if (Failed(result)) return result;
  CommitResults results;
  result = buffer.Commit(&results, handler.source_device());
  if (Failed(result)) return result;
  if (results.entries.empty()) return QV_ERR_NOT_FOUND;
  const ItemRef& made = results.entries.front();
  if (Failed(made.result) && made.result != QV_ERR_FOLDER_EXISTS) return made.result;
  id = made.item_id;
  return QV_OK;
}

// Empties every message folder into the buffer, and deletes the user folders that the file does
// not fill again.
QVRESULT ClearMessages(CDECTHandler& handler, OpenContent& open, const Folder& root,
                       const std::set<String>& kept) {
  QVRESULT result = QV_OK;
  std::vector<const Folder*> folders;
  ForEachFolder(root, [&](const Folder& folder) {
    if (folder.id != 0) folders.push_back(&folder);
  });
  // Any failure ends the clearing, and with it the restore of the content: a folder that could not
  // be emptied would hold its old messages beside the restored ones. A folder that is gone had
  // nothing to clear.
  for (const Folder* folder : folders) {
    ItemList items;
    result = ListItems(*open.connection, folder->id, handler.platform().clear_list_options, items);
    if (IsMissingContentFolder(result)) continue;
    if (Failed(result)) return result;
    for (const ItemRef& item : items) {
      if (handler.cancelled()) return QV_ERR_CANCELLED;
      result = open.buffer->DeleteItem(item);
      if (Failed(result)) return result;
    }
    if (IsUserFolderId(folder->id) && !kept.count(folder->name)) {
      result = open.buffer->DeleteFolder(ItemRef{.folder_id = folder->id});
      if (Failed(result)) return result;
    }
  }
  return QV_OK;
}

// The user folders of the file that the phone lacks are created first, so that every id that the
// restore uses comes from one listing.
QVRESULT CreateUserFolders(CDECTHandler& handler, CContentConnectionBase& connection,
                           std::span<const String> names, Folder& root) {
  const ClosingPtr<COperationBuffer> buffer(std::make_shared<COperationBuffer>(connection));
  QVRESULT result = QV_OK;
  const MessageTargets present(root);
  bool created = false;
  for (const String& name : names) {
    if (present.FindUserFolder(name)) continue;
    String path;
    result = AppendPath(path, kUserFoldersName, name);
    DWORD id = 0;
    if (Succeeded(result)) result = CreateFolderNow(handler, *buffer, path, id);
    if (result == QV_ERR_DEVICE_NOT_SUPPORTED) break;  // Such messages go to the archive.
    if (handler.CheckStepResult(result) != QV_OK) return result;
    created |= Succeeded(result);
  }
  if (!created) return QV_OK;
  root = {};
  return ListFolders(connection, root);
}

template <class Record>
QVRESULT RestoreMessageKind(CDECTHandler& handler, const MessageKind& kind,
                            Record (*read)(CFileAccess&, RecordData),
                            const std::set<String>& kept) {
  const std::optional<Access> access = MessageAccess(handler, kind, Direction::kRestore);
  if (!access) return QV_ERR_DEVICE_NOT_SUPPORTED;
  std::vector<StoredFolder<Record>> stored = ReadStoredFolders(handler, kind.section, read);
  if (stored.empty() && kind.target == CA_CONTENT_MMS) return QV_ERR_NOT_FOUND;

  OpenContent open;
  // A smartphone knows its folders only once its copy of the phone's data is up to date.
  Folder root;
  QVRESULT result = OpenUpToDate(handler, kind.target, DE_CONTENT_MESSAGES, kind.part, kind.part,
                                 open, root, access);
  if (Failed(result)) return result;

  std::vector<String> user_names;
  for (const auto& folder : stored) {
    if (IsUserFolderId(folder.id)) user_names.push_back(folder.name);
  }
  result = CreateUserFolders(handler, *open.connection, user_names, root);
  if (Failed(result)) return result;

  const MessageTargets targets(root);
  RecordWrites writes(handler, DE_CONTENT_MESSAGES, kind.part);
  for (auto& folder : stored) {
    if (result != QV_OK) break;
    const std::optional<DWORD> target = targets.TargetOf(folder.id, folder.name);
    for (Record& record : folder.records) {
      if (handler.cancelled()) return QV_ERR_CANCELLED;
      // A refused record is left out, and the folder goes on. So is one that no folder takes.
      const QVRESULT written =
          target ? WriteMessage(open, *target, record) : QV_ERR_FOLDER_NOT_FOUND;
      writes.Take(written);
      result = handler.CheckStepResult(written);
      if (result != QV_OK) break;
    }
  }
  if (handler.cancelled()) return QV_ERR_CANCELLED;
  if (result != QV_OK) return result;
  // A file without messages of this kind still clears the phone's, as the caller asked.
  if (writes.AllRefused()) return writes.refusal();
  if (handler.ClearsFirst(true)) {
    result = ClearAtOnce(handler, open, [&] { return ClearMessages(handler, open, root, kept); });
    if (result != QV_OK) return result;
  }
  if (open.buffer->GetOperationCount() == 0) return QV_OK;
  CommitResults results;
  return handler.CommitRestore(open, DE_CONTENT_MESSAGES, kind.part, results);
}

}  // namespace

QVRESULT BackUpMessages(CDECTHandler& handler, DWORD parts) {
  CFileAccess& file = handler.file();
  const auto run = [&](const MessageKind& kind) {
    // The section is kept only for QV_OK, where InSection keeps it for any success. A store that
    // the device lacks is the device's refusal, thrown or answered.
    return WithoutStore(CodeOfFailure([&] {
      SectionWriter section(file, kind.section);
      const QVRESULT result = BackUpMessageKind(handler, kind);
      if (result == QV_OK) section.Commit();
      return result;
    }));
  };
  const std::array<ContentPart, 2> table = {{
      {DE_SUB_SMS, [&] { return run(kSms); }},
      {DE_SUB_MMS, [&] { return run(kMms); }},
  }};
  return RunParts(handler, DE_CONTENT_MESSAGES, parts, table, {.unrun = QV_ERR_NOT_FOUND});
}

QVRESULT RestoreMessages(CDECTHandler& handler, DWORD parts) {
  const DWORD stored = handler.file().info().ct.sub;
  const std::set<String> kept = StoredUserFolderNames(handler);
  const auto run = [&](const MessageKind& kind, auto read) {
    if (!(stored & kind.part)) {
      const bool missing_mms = kind.target == CA_CONTENT_MMS && !handler.platform().feature_phone;
      return missing_mms ? QV_ERR_DEVICE_NOT_SUPPORTED : QV_OK;
    }
    return WithoutStore(FromSection(handler, kind.section,
                                    [&] { return RestoreMessageKind(handler, kind, read, kept); }));
  };
  const std::array<ContentPart, 2> table = {{
      {DE_SUB_SMS, [&] { return run(kSms, &ReadVersitRecord); }},
      {DE_SUB_MMS, [&] { return run(kMms, &ReadMessageRecord); }, /*end_tells_result=*/true},
  }};
  // A smartphone's messages succeed with their SMS.
  return RunParts(handler, DE_CONTENT_MESSAGES, parts, table,
                  {.unrun = QV_ERR_NOT_FOUND,
                   .last_ran_speaks = true,
                   .first_success_wins = !handler.platform().feature_phone});
}

}  // namespace qvapi
