/*
 * Copies the files that a backup list names from the phone into the backup file, with a section
 * for each content. A pass loads the list and opens the session, then takes each content the same
 * way: its lists are read, folders are expanded into file paths, and the files become records in a
 * plain and an atomic sub-section. The content at hand and its lists are shared members, which
 * must be set before either part is copied. When all platform contents are asked for, the paths
 * planned so far are remembered too, so that the device image can skip them.
 */
#include <unordered_set>

#include "backup/core/file/file_info.h"
#include "backup/core/phone_path.h"
#include "backup/handlers/common/phone_access.h"
#include "backup/handlers/common/platform_contents.h"
#include "backup/handlers/mav_list/backup_list.h"
#include "backup/handlers/mav_list/pass.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr WCHAR kSystemFolder[] = QVTEXT("\\\\C:\\System\\");
constexpr WCHAR kCapabilityFolder[] = QVTEXT("\\\\C:\\System\\Capability\\");

struct ListedContent {
  DWORD bit;
  StringView element;
  StringView required_file;  // The content is worthless if the phone has it and withholds it.
};

// Rows are found by their bit, so their order has no effect. A row without a required file leaves
// that view empty, which turns the check in CopyOneFile off.
constexpr ListedContent kListedContents[] = {
    {DE_CONTENT_CONTACTS, QVTEXT("/BACKUP/CONTACTS"), QVTEXT("Contacts.cdb")},
    {DE_CONTENT_CALENDAR, QVTEXT("/BACKUP/CALENDAR"), QVTEXT("Calendar")},
    {DE_CONTENT_MESSAGES, QVTEXT("/BACKUP/MESSAGES")},
    {DE_CONTENT_BOOKMARKS, QVTEXT("/BACKUP/BOOKMARKS")},
    {DE_CONTENT_SETTINGS, QVTEXT("/BACKUP/SETTINGS")},
    {DE_CONTENT_DEVICE_IMAGE, QVTEXT("/BACKUP/FULL")},
};

// After one of these no further file is worth asking for: what ends any work, and what a
// backup list's copy adds, a status without a mapping and a session that is gone.
bool EndsCopy(QVRESULT result) {
  return EndsWork(result) || result == QV_ERR_UNKNOWN || result == QV_ERR_INVALID_HANDLE;
}

// Every file of a tree, a folder's own before those of its sub-folders.
void AppendFiles(const VEXUAPI_FOLDER_CONTENT& folder, std::vector<String>& paths) {
  for (const VEXUAPI_FILE_INFO& file : FilesOf(folder)) {
    paths.push_back(Concat(WithFinalBackslash(ViewOf(folder.path)), ViewOf(file.name)));
  }
  for (const VEXUAPI_FOLDER_CONTENT& below : SubFoldersOf(folder)) AppendFiles(below, paths);
}

class ListBackup : ListPass {
 public:
  explicit ListBackup(CDEHandlerBase& handler) : ListPass(handler, DE_PLATFORM_BACKUP) {}

  void Run(DWORD contents) {
    // Every platform bit must be set; with a single content left out, no image is made.
    with_image_ = (contents & kPlatformContents) == kPlatformContents;
    contents = (contents & kPlatformContents) | (with_image_ ? DE_CONTENT_DEVICE_IMAGE : 0);
    // Loaded before the session opens, so a list that fails to load ends the pass with nothing to
    // close.
    ThrowIfFailed(ReportFailure(list_.Load(handler_.device().device_id)));
    OpenSession();
    const ScopeExit close([&] { CloseSession(); });
    for (const PlatformContent& content : kPlatformContentTable) {
      if ((contents & content.bit) && !handler_.cancelled()) RunStep(content);
    }
  }

 private:
  void RunStep(const PlatformContent& content) {
    // Each bit that reaches this step needs a row in the table; otherwise the pointer lands one
    // past the end, and ReadLists reads through it.
    content_ = std::ranges::find(kListedContents, content.bit, &ListedContent::bit);
    lists_ = ReadLists();
    const DWORD parts = !lists_.include.empty() + !lists_.atomic.empty();
    Report({.notify_class = DE_NOTIFY_BEGIN, .content = content.bit, .value2 = parts});
    const ScopeExit end([&] { Report({.notify_class = DE_NOTIFY_END}); });
    const QVRESULT result =
        ReportFailure(CodeOfFailure([&] { return BackupContent(content.section()); }));
    ThrowIfFailed(CDEHandlerBase::FilterResult(result));
  }

  bool is_image() const { return content_->bit == DE_CONTENT_DEVICE_IMAGE; }

  ContentLists ReadLists() const {
    ContentLists lists = list_.ReadContentLists(content_->element);
    if (content_->bit == DE_CONTENT_SETTINGS) {
      AddUserData(lists);
    } else if (is_image()) {
      const bool card_is_d = handler_.device().device_type == VEXU_DEVICE_MAV_KEYBOARD;
      const String second = card_is_d ? QVTEXT("\\\\D:\\System\\") : QVTEXT("\\\\E:\\System\\");
      // The image ignores the list's own include and atomic entries and keeps only its exclusions,
      // so it has just a plain part.
      lists = {.include = {.folders = {kSystemFolder, second}}, .exclude = lists.exclude};
    } else {
      return lists;
    }
    lists.exclude.folders.push_back(kCapabilityFolder);
    return lists;
  }

  // The user's folders outside the system folder are left to the backup of user files.
  void AddUserData(ContentLists& lists) const {
    ContentLists user = list_.ReadContentLists(QVTEXT("/BACKUP/USER_DATA"));
    std::erase_if(user.include.folders,
                  [](const String& folder) { return !folder.starts_with(kSystemFolder); });
    for (const auto list :
         {&ContentLists::include, &ContentLists::atomic, &ContentLists::exclude}) {
      std::ranges::move((user.*list).files, std::back_inserter((lists.*list).files));
      std::ranges::move((user.*list).folders, std::back_inserter((lists.*list).folders));
    }
  }

  QVRESULT BackupContent(const GUID& guid) {
    SectionWriter section(file_, guid);
    file_.WriteByte(kListSectionForm);
    bool written = BackUpPart(kPlainPart, lists_.include);
    // A failure of the plain part leaves this method before the atomic part is tried. One of the
    // atomic part is caught here, so that a plain part already written can still be committed.
    const QVRESULT atomic = CDEHandlerBase::FilterResult(
        CodeOfFailure([&] { written |= BackUpPart(kAtomicPart, lists_.atomic); }));
    if (!written) return Failed(atomic) ? atomic : QV_ERR_NOT_FOUND;

    // The commit comes before the atomic result is answered: a failure that ends the work still
    // leaves the plain part in the backup.
    const QVRESULT committed = CodeOfFailure([&] { section.Commit(); });
    return EndsWork(atomic) ? atomic : committed;
  }

  // Whether it has written a sub-section. Throws the part's failure.
  bool BackUpPart(DWORD part, const PathList& list) {
    if (list.empty()) return false;
    std::vector<String> paths = ExpandIncludeList(part, list);
    Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = part});
    if (is_image()) {
      // Lower case on both sides lets paths that differ only in the case of ASCII letters match.
      // If nothing remains, no sub-section is begun.
      std::erase_if(paths,
                    [&](const String& path) { return stored_.contains(ToLowerAscii(path)); });
    } else if (with_image_) {
      for (const String& path : paths) stored_.insert(ToLowerAscii(path));
    }
    if (paths.empty()) return false;

    const ScopeExit end([&] { Report({.notify_class = DE_NOTIFY_END, .value1 = part}); });
    const QVRESULT result = CodeOfFailure([&] {
      file_.BeginSubSection(part);
      CopyFiles(part, paths);
      file_.EndSubSection();
    });
    // The unfinished sub-section is dropped before the failure is thrown, because BackupContent
    // may still commit the section around it.
    if (Failed(result)) file_.AbortSubSection();
    ThrowIfFailed(ReportFailure(result, part));
    return true;
  }

  // The exclusions spare the files that the list names, and the whole atomic part.
  std::vector<String> ExpandIncludeList(DWORD part, const PathList& list) {
    std::vector<String> found;
    QVRESULT last = QV_OK;
    for (const String& folder : list.folders) {
      PhoneListing tree;
      last = files_.List(VEXU_LIST_TREE_WITH_FILES, folder, tree);
      // The tree is tested apart from the result, so files that came with a failed listing are
      // still taken.
      if (tree) AppendFiles(tree.root(), found);
      if (!IsMissingFolder(last)) ReportFailure(last, part);
    }
    ThrowIfFailed(CDEHandlerBase::FilterResult(last));
    if (part == kPlainPart) {
      std::erase_if(found, [&](const String& path) { return lists_.IsExcluded(path); });
    }
    // Added after the exclusions have run, which is what spares the named files; they are also
    // copied first.
    found.insert(found.begin(), list.files.begin(), list.files.end());
    return found;
  }

  void CopyFiles(DWORD part, const std::vector<String>& paths) {
    const auto count = static_cast<DWORD>(paths.size());
    // The count precedes the records but is certain only after them, so its position is kept. With
    // five paths and one file missing, 5 is written first and then overwritten with 4.
    const uint64_t count_position = file_.GetPosition();
    file_.WriteDWord(count);
    progress_.InitProgressStep(count);
    DWORD written = 0;
    for (const String& path : paths) {
      // Cancelling throws in the atomic part, which discards its sub-section; the plain part just
      // stops and keeps the records it has, with the count corrected.
      if (part == kAtomicPart) handler_.ThrowIfCancelled();
      if (handler_.cancelled()) break;
      written += CopyOneFile(part, path);
    }
    if (written < count) file_.RewriteAt(count_position, ByteWriter().U32(written).view());
  }

  // Whether it has written a record. Throws what ends the part.
  bool CopyOneFile(DWORD part, const String& path) {
    FileRecord record;
    ThrowIfFailed(SplitPath(NormalizeDevicePath(path), record.folder, record.name, false));
    const QVRESULT result = ReadPhoneFile(files_, record, handler_);
    const DWORD percent = progress_.AdvanceProgress();
    // A file that the phone no longer has is skipped without a report, even in the atomic part,
    // but it has already counted towards the progress.
    if (result == QV_ERR_FILE_NOT_FOUND) return false;
    if (Succeeded(result)) {
      ThrowIfFailed(ReportFailure(CodeOfFailure([&] { file_.WriteFileRecord(record); }), part));
    }
    if (EndsCopy(ReportFailure(result, part))) ThrowError(result);
    Report({.notify_class = DE_NOTIFY_PROGRESS, .value1 = part, .value2 = percent});
    if (Succeeded(result)) return true;

    if (part == kAtomicPart) ThrowError(result);
    const StringView required = content_->required_file;
    // A withheld Contacts.cdb therefore fails the whole plain part of the contacts, while another
    // unreadable file there costs only its own record.
    if (!required.empty() && record.name == required) ThrowError(QV_ERR_ACCESS_DENIED);
    return false;
  }

  CDEContentFileWrapper list_;
  bool with_image_ = false;
  std::unordered_set<String> stored_;  // In lower case: what the image can leave out.

  // Of the content at hand.
  const ListedContent* content_ = nullptr;
  // Replaced at the start of each step; ExpandIncludeList also reads the exclusions from here.
  ContentLists lists_;
  StepProgress progress_;
};

}  // namespace

void BackUpListedContents(CDEHandlerBase& handler, DWORD contents) {
  ListBackup(handler).Run(contents);
}

}  // namespace qvapi
