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
  ItemList items;
  if (Succeeded(result)) {
    result = ListItems(*open.connection, root.id, handler.platform().clear_list_options, items);
  }
  if (Succeeded(result)) {
    for (const ItemRef& item : items) {
      if (handler.CheckStepResult(result) != QV_OK) return result;
      result = open.buffer->DeleteItem(item);
    }
  }
  if (handler.CheckStepResult(result) != QV_OK) return result;
  // Most contents keep their root folder; those that can delete it do.
  const QVRESULT deleted = open.buffer->DeleteFolder(ItemRef{.folder_id = root.id});
  if (Failed(result) || deleted == QV_ERR_NOT_SUPPORTED) return result;
  return deleted;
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

}  // namespace qvapi
