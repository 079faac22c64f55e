// The workers that every content of the content-type handler shares: its sections, its notices,
// the opening and listing of a content, its item loop, the counted lists of Versit records
// (contacts and calendar entries) and its clearing.
#include "backup/handlers/content_type/workers.h"

#include "backup/core/file/sections.h"
#include "backup/handlers/content_type/records.h"

namespace qvapi {

ContentNotices::ContentNotices(CDECTHandler& handler, DWORD content, DWORD part, DWORD steps)
    : handler_(handler), content_(content), part_(part) {
  handler_.Report(
      {.notify_class = DE_NOTIFY_BEGIN, .content = content, .value1 = part, .value2 = steps});
}

ContentNotices::~ContentNotices() {
  if (ended_) return;
  CleanUp([&] {
    handler_.Report({.notify_class = DE_NOTIFY_END, .content = content_, .value1 = part_});
  });
}

QVRESULT ContentNotices::End(QVRESULT result, bool tells_result) {
  ended_ = true;
  if (Failed(result)) {
    handler_.Report({.notify_class = DE_NOTIFY_FAILURE,
                     .content = content_,
                     .value1 = part_,
                     .value2 = result});
  }
  handler_.Report({.notify_class = DE_NOTIFY_END,
                   .content = content_,
                   .value1 = part_,
                   .value2 = tells_result ? result : 0});
  return handler_.CheckStepResult(result);
}

QVRESULT InSection(CDECTHandler& handler, const GUID& section,
                   const std::function<QVRESULT()>& body, bool keep_on_failure) {
  return CodeOfFailure([&] {
    SectionWriter writer(handler.file(), section);
    const QVRESULT result = body();
    if (Failed(result) && !keep_on_failure) return result;
    writer.Commit();
    return result;
  });
}

QVRESULT FromSection(CDECTHandler& handler, const GUID& section,
                     const std::function<QVRESULT()>& body) {
  return CodeOfFailure([&] {
    const SectionReader reader(handler.file(), section);
    return body();
  });
}

// Opens the content; a failure is answered. Caller groups open without notifications.
QVRESULT OpenFor(CDECTHandler& handler, DWORD target, DWORD content, std::optional<DWORD> part,
                 OpenContent& open, std::optional<Access> access) {
  return CodeOfFailure(
      [&] { open = handler.Open(target, content, part ? &*part : nullptr, access); });
}

// A smartphone content brings its copy of the phone's data up to date, reporting as it goes.
QVRESULT Refresh(CDECTHandler& handler, CContentConnectionBase& connection, DWORD content,
                 DWORD part) {
  if (handler.platform().feature_phone) return QV_OK;
  handler.bridge().SetOperation(content, part, handler.operation());
  connection.mailbox().AddInterface(&handler.bridge());
  const QVRESULT result = CodeOfFailure([&] {
    return content == DE_CONTENT_BOOKMARKS ? connection.PrepareFolderInfo()
                                           : connection.RefreshContent(0);
  });
  connection.mailbox().RemoveInterface(&handler.bridge());
  return result;
}

QVRESULT ListFolders(CContentConnectionBase& connection, Folder& root) {
  return CodeOfFailure([&] { return connection.GetFolderInfo(root); });
}

QVRESULT ListItems(CContentConnectionBase& connection, DWORD folder_id, DWORD options,
                   ItemList& items) {
  return CodeOfFailure([&] { return connection.GetIDList(folder_id, options, items); });
}

QVRESULT OpenUpToDate(CDECTHandler& handler, DWORD target, DWORD content,
                      std::optional<DWORD> notified_part, DWORD part, OpenContent& open,
                      Folder& root, std::optional<Access> access) {
  QVRESULT result = OpenFor(handler, target, content, notified_part, open, access);
  if (Failed(result)) return result;
  result = Refresh(handler, *open.connection, content, part);
  if (Failed(result)) return result;
  return ListFolders(*open.connection, root);
}

// What the item loop of a backup keeps of a read's failure.
QVRESULT AfterRead(CDECTHandler& handler, QVRESULT result) {
  return handler.platform().feature_phone ? handler.CheckStepResult(result)
                                          : CDEHandlerBase::FilterResult(result);
}

bool ContinueItems(CDECTHandler& handler, QVRESULT& result) {
  if (handler.platform().feature_phone) result = handler.CheckStepResult(result);
  return result == QV_OK;
}

QVRESULT BeginItemLoop(CDECTHandler& handler, DWORD target, DWORD content,
                       std::optional<DWORD> notified_part, DWORD part, OpenContent& open,
                       ItemList& items) {
  Folder root;
  QVRESULT result = OpenUpToDate(handler, target, content, notified_part, part, open, root);
  if (Succeeded(result))
    result = ListItems(*open.connection, root.id, handler.platform().list_options, items);
  if (Failed(result)) return result;
  if (items.empty()) return QV_ERR_NOT_FOUND;

  handler.progress().InitProgressStep(static_cast<DWORD>(items.size()));
  handler.file().WriteDWord(static_cast<DWORD>(items.size()));
  return QV_OK;
}

// ---- Counted lists of Versit records.

namespace {

DWORD TargetOf(DWORD content) {
  return content == DE_CONTENT_CONTACTS ? CA_CONTENT_CONTACTS : CA_CONTENT_CALENDAR;
}

}  // namespace

QVRESULT BackUpItemList(CDECTHandler& handler, DWORD content, DWORD part) {
  const bool feature_phone = handler.platform().feature_phone;
  OpenContent open;
  ItemList items;
  QVRESULT result = BeginItemLoop(handler, TargetOf(content), content, feature_phone ? 0 : part,
                                  part, open, items);
  if (Failed(result)) return result;

  DWORD stored = 0;
  for (const ItemRef& item : items) {
    if (!ContinueItems(handler, result)) break;
    Owned<CA_DATA_VERSIT> versit;
    QVRESULT read = open.buffer->ReadItem(item, 0, ItemData(versit));
    if (feature_phone && handler.cancelled()) read = QV_ERR_CANCELLED;
    if (feature_phone) {
      handler.Report({.notify_class = DE_NOTIFY_PROGRESS,
                      .content = content,
                      .value1 = part,
                      .value2 = handler.progress().AdvanceProgress()});
    }
    if (Failed(read)) {
      handler.Report(
          {.notify_class = DE_NOTIFY_FAILURE, .content = content, .value1 = part, .value2 = read});
      result = AfterRead(handler, read);
      continue;
    }
    WriteVersitRecord(handler.file(), versit->kind,
                      {versit->data, versit->data ? versit->length : 0});
    ++stored;
    if (content == DE_CONTENT_CONTACTS) handler.contact_index().push_back({item.id});
    result = QV_OK;
  }
  handler.file().SetSectionFlags(stored);
  return result;
}

namespace {

// A record that the phone takes without some of its fields (a feature phone's contact loses its
// picture, and those that its memory does not list; a list phone's memo, birthday or anniversary
// the time of day of its start and end) is still written, and each field lost is reported with
// its code, not left to be found later.
void ReportFieldsLeftOut(CDECTHandler& handler, CContentConnectionBase& connection, DWORD content,
                         DWORD part, const ItemRef& folder, CA_DATA_VERSIT& data) {
  size_t left_out = 0;
  const QVRESULT kept =
      CodeOfFailure([&] { return connection.CheckFieldsKept(folder, ItemData(data), left_out); });
  if (kept != QV_ERR_DEVICE_NOT_SUPPORTED) return;
  for (size_t i = 0; i < left_out; ++i) {
    handler.Report(
        {.notify_class = DE_NOTIFY_FAILURE, .content = content, .value1 = part, .value2 = kept});
  }
}

// Gives each contact that was buffered the identifier that its write got, in order, so that the
// caller groups restored next can name it.
void NoteCommittedIds(const CommitResults& results, std::vector<ContactIndexEntry>& index) {
  if (results.kinds.size() > results.entries.size()) return;
  auto next = index.begin();
  for (size_t i = 0; i < results.kinds.size(); ++i) {
    if (results.kinds[i] != OperationKind::kWriteItem) continue;
    while (next != index.end() && next->failed) ++next;
    if (next == index.end()) break;
    next->id = results.entries[i].id;
    ++next;
  }
}

}  // namespace

QVRESULT RestoreItemList(CDECTHandler& handler, DWORD content, DWORD part) {
  // Everything is read before the phone is touched, so a damaged section changes nothing.
  std::vector<VersitRecord> records = ReadCountedList(handler.file(), &ReadVersitRecord);
  if (records.empty()) return QV_ERR_NOT_FOUND;

  const bool feature_phone = handler.platform().feature_phone;
  const DWORD target = TargetOf(content);
  // A smartphone's contacts are cleared at once, on a connection of its own, and only once the
  // records are known to be taken.
  const bool clears_now =
      !feature_phone && content == DE_CONTENT_CONTACTS && handler.ClearsFirst(false);
  OpenContent open;
  QVRESULT result = OpenFor(handler, target, content, feature_phone ? 0 : part, open);
  if (Failed(result)) return result;
  Folder root;
  result = ListFolders(*open.connection, root);
  if (Failed(result)) return result;

  auto& index = handler.contact_index();
  RecordWrites writes(handler, content, part);
  for (VersitRecord& record : records) {
    if (handler.CheckStepResult(result) != QV_OK) break;
    ContactIndexEntry entry{.failed = true};
    result = QV_OK;
    if (!record.data.empty()) {
      ItemRef reference{.folder_id = root.id};
      CA_DATA_VERSIT data = VersitData(record);
      result = open.buffer->WriteItem(reference, 0, ItemData(data));
      entry.failed = !writes.Take(result);
      if (!entry.failed) {
        ReportFieldsLeftOut(handler, *open.connection, content, part, ItemRef{.folder_id = root.id},
                            data);
      }
    }
    record.data = {};
    if (content == DE_CONTENT_CONTACTS) index.push_back(entry);
  }
  if (handler.cancelled()) return QV_ERR_CANCELLED;
  if (handler.CheckStepResult(result) != QV_OK) return result;
  if (writes.taken() == 0) return writes.AllRefused() ? writes.refusal() : QV_ERR_NOT_FOUND;
  if (handler.ClearsFirst(false)) {
    const QVRESULT cleared =
        clears_now ? CDECTHandler::CheckClearing(ClearContentNow(handler, target))
                   : ClearAtOnce(handler, open, [&] { return ClearContent(handler, open, root); });
    if (cleared != QV_OK) return cleared;
  }

  CommitResults results;
  result = handler.CommitRestore(open, content, part, results);
  if (content == DE_CONTENT_CONTACTS) NoteCommittedIds(results, index);
  return result;
}

// ---- Clearing.

QVRESULT ClearContent(CDECTHandler& handler, OpenContent& open, const Folder& root) {
  // What is to be cleared is what the phone has now.
  QVRESULT result = Refresh(handler, *open.connection, 0, 0);
  if (Failed(result)) return result;
  // A feature phone lists its bookmarks folder by folder, and each folder is emptied, depth
  // first; a smartphone lists all of them under the root, as every other content does.
  std::vector<const Folder*> folders;
  const bool every_folder = handler.platform().feature_phone &&
                            open.connection->GetContentType() == ContentType::kBookmarks;
  if (every_folder) {
    ForEachFolder(root, [&](const Folder& folder) { folders.push_back(&folder); });
  } else {
    folders.push_back(&root);
  }
  // Any failure ends the clearing: what could not be deleted would stay beside what is restored.
  // An empty root (QV_ERR_NOT_FOUND) and a sub-folder that is gone had nothing to clear.
  QVRESULT root_listing = QV_OK;
  for (const Folder* folder : folders) {
    ItemList items;
    result = ListItems(*open.connection, folder->id, handler.platform().clear_list_options, items);
    if (folder == &root) root_listing = result;
    if (folder == &root ? result == QV_ERR_NOT_FOUND : IsMissingContentFolder(result)) continue;
    if (Failed(result)) return result;
    // Such a listing names its items only until the next one, so each folder's deletions are
    // committed at once, on a buffer of their own; the restore has read the file's
    // records already.
    const ClosingPtr<COperationBuffer> own =
        every_folder ? ClosingPtr(std::make_shared<COperationBuffer>(*open.connection))
                     : ClosingPtr<COperationBuffer>();
    COperationBuffer& deletions = every_folder ? *own : *open.buffer;
    for (const ItemRef& item : items) {
      if (handler.cancelled()) return QV_ERR_CANCELLED;
      result = deletions.DeleteItem(item);
      if (Failed(result)) return result;
    }
    if (every_folder && deletions.GetOperationCount() > 0) {
      CommitResults results;
      result = deletions.Commit(&results, 0);
      if (Failed(result)) return result;
      if (const QVRESULT refused = FirstRefusedDeletion(results); Failed(refused)) return refused;
    }
  }
  if (root_listing == QV_ERR_NOT_FOUND || every_folder) return root_listing;
  // Most contents keep their root folder; those that can delete it do. A smartphone's calendar
  // refuses as a device would.
  const QVRESULT deleted = open.buffer->DeleteFolder(ItemRef{.folder_id = root.id});
  return deleted == QV_ERR_NOT_SUPPORTED || deleted == QV_ERR_DEVICE_NOT_SUPPORTED ? QV_OK
                                                                                   : deleted;
}

QVRESULT ClearContentNow(CDECTHandler& handler, DWORD target) {
  OpenContent open;
  QVRESULT result = OpenFor(handler, target, 0, std::nullopt, open);
  if (Failed(result)) return result;
  Folder root;
  result = ListFolders(*open.connection, root);
  if (Succeeded(result)) result = ClearContent(handler, open, root);
  if (open.buffer->GetOperationCount() > 0) {
    CommitResults results;
    const QVRESULT committed = open.buffer->Commit(&results, 0);
    const QVRESULT refused = FirstRefusedDeletion(results);
    if (Failed(committed)) result = committed;
    if (Succeeded(result) && Failed(refused)) result = refused;
  }
  return result;
}

QVRESULT ClearAtOnce(CDECTHandler& handler, OpenContent& open,
                     const std::function<QVRESULT()>& clear) {
  // The clearing's own buffer stands in for the restore's while it runs.
  ClosingPtr<COperationBuffer> restore_buffer = std::move(open.buffer);
  open.buffer = ClosingPtr(std::make_shared<COperationBuffer>(*open.connection));
  const ScopeExit back([&] { open.buffer = std::move(restore_buffer); });
  QVRESULT result = CDECTHandler::CheckClearing(clear());
  if (result != QV_OK || open.buffer->GetOperationCount() == 0) return result;
  CommitResults results;
  result = open.buffer->Commit(&results, handler.source_device());
  return Failed(result) ? result : FirstRefusedDeletion(results);
}

}  // namespace qvapi
