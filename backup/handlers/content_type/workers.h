// The workers of the content-type handler, one for each content and direction. Each answers its
// result as a code that its caller branches on, and what it throws ends the pass. Inside a
// content's section (InSection, FromSection) a thrown failure comes back as the section's code.
#pragma once

#include <functional>

#include "backup/handlers/content_type/handler.h"

namespace qvapi {

// Runs `body` in a new section, which is kept when the body answers a success, or also on any
// answer with `keep_on_failure`. A throw drops it. Answers the body's result, or the code of the
// failure that the section or the body threw.
QVRESULT InSection(CDECTHandler& handler, const GUID& section,
                   const std::function<QVRESULT()>& body, bool keep_on_failure = false);

// Runs `body` in a found section. Answers the body's result, or the code of the failure that
// finding the section or the body threw.
QVRESULT FromSection(CDECTHandler& handler, const GUID& section,
                     const std::function<QVRESULT()>& body);

// Stands between the begin and the end notification of a content or part, and tells the begin.
// End tells the failure and the end, which carries the result when `tells_result`, and answers
// CheckStepResult. When what runs the content throws past it instead (memory running out, a fault
// of ours), the end is told all the same, without a result.
class ContentNotices {
 public:
  ContentNotices(CDECTHandler& handler, DWORD content, DWORD part = 0, DWORD steps = 0);
  ContentNotices(const ContentNotices&) = delete;
  ContentNotices& operator=(const ContentNotices&) = delete;
  ~ContentNotices();

  QVRESULT End(QVRESULT result, bool tells_result = false);

 private:
  CDECTHandler& handler_;
  const DWORD content_;
  const DWORD part_;
  bool ended_ = false;
};

// Opens a content; a failure is answered. Without a part, without notifications.
QVRESULT OpenFor(CDECTHandler& handler, DWORD target, DWORD content, std::optional<DWORD> part,
                 OpenContent& open, std::optional<Access> access = std::nullopt);

// A smartphone content brings its copy of the phone's data up to date, reporting as it goes.
QVRESULT Refresh(CDECTHandler& handler, CContentConnectionBase& connection, DWORD content,
                 DWORD part);

// Opens a content with the notifications of `notified_part`, brings it up to date, reporting
// `part`, and lists its folders into `root`. A failure is answered.
QVRESULT OpenUpToDate(CDECTHandler& handler, DWORD target, DWORD content,
                      std::optional<DWORD> notified_part, DWORD part, OpenContent& open,
                      Folder& root, std::optional<Access> access = std::nullopt);

// The content's folders into `root`, and the items of one folder; a failure is answered.
QVRESULT ListFolders(CContentConnectionBase& connection, Folder& root);
QVRESULT ListItems(CContentConnectionBase& connection, DWORD folder_id, DWORD options,
                   ItemList& items);

// What the item loop of a backup keeps of a read's failure.
QVRESULT AfterRead(CDECTHandler& handler, QVRESULT result);

// Whether the item loop of a backup goes on. What ends it becomes `result`: a feature phone's loop
// stops at a cancel too, a smartphone's only at a failure that its filter keeps.
bool ContinueItems(CDECTHandler& handler, QVRESULT& result);

// Opens a content with the notifications of `notified_part`, brings it up to date and lists its
// root folder; then starts the progress and the counted list of its items. An empty root answers
// QV_ERR_NOT_FOUND.
QVRESULT BeginItemLoop(CDECTHandler& handler, DWORD target, DWORD content,
                       std::optional<DWORD> notified_part, DWORD part, OpenContent& open,
                       ItemList& items);

// A counted list of Versit records: contacts or calendar entries.
QVRESULT BackUpItemList(CDECTHandler& handler, DWORD content, DWORD part);
QVRESULT RestoreItemList(CDECTHandler& handler, DWORD content, DWORD part);

// The caller groups, each naming its members by their positions among the contacts stored before
// it. Answers QV_OK, QV_ERR_NOT_FOUND when the phone has none, or the failure of the phone that
// ended the list, with the groups read before it stored; what the file throws passes.
QVRESULT BackUpCallerGroups(CDECTHandler& handler);
enum class GroupSource { kFile, kClearOnly };
QVRESULT RestoreCallerGroups(CDECTHandler& handler, GroupSource source);

// Deletes every item of the content's root into the buffer, and asks for the folder's deletion,
// which contents without folders refuse, and which is then no failure. A feature phone's bookmarks
// are deleted folder by folder instead, each folder's at once, and their folders stay. Answers
// QV_OK, QV_ERR_NOT_FOUND for an empty content, or the first failure, which ends the clearing.
QVRESULT ClearContent(CDECTHandler& handler, OpenContent& open, const Folder& root);

// The same, on a connection of its own, committed at once.
QVRESULT ClearContentNow(CDECTHandler& handler, DWORD target);

// Runs a clearing (ClearContent, or a content's own) on a buffer of its own in place of the
// restore's, and commits it at once. A restore clears so once some record of the file is taken
// and before it commits the records: a deletion refused at the commit would otherwise leave its
// item beside the restored ones. Answers QV_OK, or the first failure, refused deletions included,
// with which the content ends without a record written.
QVRESULT ClearAtOnce(CDECTHandler& handler, OpenContent& open,
                     const std::function<QVRESULT()>& clear);

// Whole contents with their parts: each reports its own begin, failures and end, and answers
// CheckStepResult of its result.
QVRESULT BackUpContacts(CDECTHandler& handler, DWORD parts);
QVRESULT RestoreContacts(CDECTHandler& handler, DWORD parts);
QVRESULT BackUpCalendar(CDECTHandler& handler, DWORD parts);
QVRESULT RestoreCalendar(CDECTHandler& handler, DWORD parts);
QVRESULT BackUpMessages(CDECTHandler& handler, DWORD parts);
QVRESULT RestoreMessages(CDECTHandler& handler, DWORD parts);
QVRESULT BackUpBookmarks(CDECTHandler& handler, DWORD parts);
QVRESULT RestoreBookmarks(CDECTHandler& handler, DWORD parts);

}  // namespace qvapi
