// The workers that every content of the content-type handler shares: its sections, its notices,
// the opening and listing of a content, its item loop and its clearing.
#include "backup/handlers/content_type/workers.h"

#include "backup/core/file/sections.h"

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
