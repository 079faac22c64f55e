#include "transfer/sync/item.h"

#include "frame/pc_file.h"
#include "platform/xml_syntax.h"
#include "transfer/common.h"

namespace qvapi {

CFolderSyncItem::CFolderSyncItem(std::weak_ptr<CHandleBase> session, String root)
    : CAbstractSyncItem(handle()), session_(std::move(session)), root_(std::move(root)) {}

String CFolderSyncItem::GetFolderLocation(const FolderEntry& folder) const {
  const String key = FolderKey(folder);
  return JoinPcPath(root_, StringView(key).substr(key.starts_with('\\')));
}

String CFolderSyncItem::GetAbsolutePath(const FileEntry& file) const {
  return Concat(GetFolderLocation(*file.parent), ViewOf(file.name));
}

bool CFolderSyncItem::HasSession() const {
  const auto session = session_.lock();
  return session && CHandleBaseFS::Registry().Contains(session.get());
}

void CFolderSyncItem::EndRun() {
  ClearListing();
  in_run_ = false;
}

void CFolderSyncItem::AddTree(SyncHost& host, const ScannedFolder& root, ScanProgress progress) {
  // Not the total, which a phone may claim as it likes.
  const auto file_count = [](const auto& count, const ScannedFolder& folder) -> size_t {
    size_t files = folder.files.size();
    for (const ScannedFolder& sub_folder : folder.folders) files += count(count, sub_folder);
    return files;
  };
  Expect(0, file_count(file_count, root));
  FolderEntry& entry = MakeDetachedFolder(
      {.attributes = root.facts.attributes, .modified = root.facts.modified}, QVTEXT("\\"));
  AddFolderNode(host, entry);  // Leaving the root out takes nothing else along.
  AddContents(host, entry, root, progress);
}

void CFolderSyncItem::AddContents(SyncHost& host, FolderEntry& folder, const ScannedFolder& scanned,
                                  ScanProgress& progress) {
  host.ThrowIfCancelled();
  ThrowIfFailed(scanned.failure);
  MakeRoom(folder, scanned.folders.size(), scanned.files.size());
  for (const ScannedFolder& sub_folder : scanned.folders) {
    if (!IsLoggable(host, folder, sub_folder.facts, /*is_folder=*/true)) continue;
    const Added added = AddSubFolder(host, folder, sub_folder.facts);
    if (added == Added::kDuplicate) OnDuplicate(host, folder, sub_folder.facts, /*is_folder=*/true);
    if (added != Added::kKept) continue;
    AddContents(host, folder.sub_folders[folder.sub_folder_count - 1], sub_folder, progress);
  }
  for (const EntryFacts& file : scanned.files) {
    host.ThrowIfCancelled();
    host.PostProgress(progress.band, ++progress.files_met, progress.total);
    if (!IsListed(file) || !IsLoggable(host, folder, file, /*is_folder=*/false)) continue;
    if (AddFileNode(host, folder, file) == Added::kDuplicate) {
      OnDuplicate(host, folder, file, /*is_folder=*/false);
    }
  }
}

// The listing log could not hold the name as itself, and would let it stand for another.
bool CFolderSyncItem::IsLoggable(SyncHost& host, const FolderEntry& folder, const EntryFacts& facts,
                                 bool is_folder) const {
  if (xml_syntax::IsWritable(facts.name)) return true;
  ReportLeftOut(host, folder, facts, is_folder);
  return false;
}

// Its case twin's copy on the other side would stand for it, and a later run would compare the two.
void CFolderSyncItem::OnDuplicate(SyncHost& host, const FolderEntry& folder,
                                  const EntryFacts& facts, bool is_folder) const {
  ReportLeftOut(host, folder, facts, is_folder);
}

void CFolderSyncItem::ReportLeftOut(SyncHost& host, const FolderEntry& folder,
                                    const EntryFacts& facts, bool is_folder) const {
  const String path = Concat(GetFolderLocation(folder), facts.name);
  if (is_folder) {
    host.PostFailure(FOLDERSYNC_NOTIFY_FOLDER_FAILED, Concat(path, QVTEXT("\\")));
  } else {
    host.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, path);
  }
}

QVRESULT CFolderSyncItem::CreateFolder(SyncHost& host, const FolderEntry& folder) {
  const QVRESULT result = MakeFolder(folder);
  if (result != QV_OK) host.PostFailure(FOLDERSYNC_NOTIFY_FOLDER_FAILED, GetFolderLocation(folder));
  return result;
}

QVRESULT CFolderSyncItem::CopyFileTo(SyncHost& host, const FileEntry& file, CFolderSyncItem& target,
                                     const ReplaceCheck& replace_if) {
  target.RefuseUnlistedFoldersOnTheWay(target.GetFolderLocation(*file.parent));
  QVRESULT refusal = QV_OK;  // Reported by the check.
  ReplaceCheck check;
  if (replace_if) check = [&] { return refusal = replace_if(); };
  const QVRESULT result = target.Receive(*this, file, check);
  if (result != QV_OK && result != refusal) {
    host.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, GetAbsolutePath(file));
  }
  return result;
}

// The check comes after the call-out, which may take its time, and during which the file may be
// saved once more.
QVRESULT CFolderSyncItem::Delete(SyncHost& host, const SyncListNode& node,
                                 const ReplaceCheck& delete_if) {
  const Verdict verdict = AskBeforeDeleting(node);
  if (verdict == Verdict::kCancelRun) {
    host.PostNotification(FOLDERSYNC_NOTIFY_DELETE_CANCELLED, 0);
    return QV_ERR_CANCELLED;
  }
  if (verdict == Verdict::kSkip) return QV_OK;

  const bool skipped = verdict == Verdict::kSkipAndReport;
  if (node.file) {
    if (!skipped && delete_if() != QV_OK) return QV_OK;
    if (skipped || RemoveFile(*node.file) != QV_OK) {
      host.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, GetAbsolutePath(*node.file));
    }
  } else if (skipped || RemoveFolder(*node.folder) != QV_OK) {
    host.PostFailure(FOLDERSYNC_NOTIFY_FOLDER_FAILED, GetFolderLocation(*node.folder));
  }
  return QV_OK;
}

bool HasSafePath(const FolderEntry& folder) {
  return !folder.parent || (IsSafePcName(ViewOf(folder.name)) && HasSafePath(*folder.parent));
}

bool HasSafePath(const FileEntry& file) {
  return IsSafePcName(ViewOf(file.name)) && HasSafePath(*file.parent);
}

void MakePcDirectoryTree(StringView folder) {
  folder = WithoutTrailingSeparators(folder);
  const PcPathParts parts = SplitPcPath(folder);
  if (parts.name.empty()) return;
  const String path(folder);
  const PcEntry entry = GetPcEntry(path);
  if (entry == PcEntry::kFolder) return;
  // A file in the way is no folder, and a log that recorded one there would have the next run
  // delete the other side's folder.
  if (entry == PcEntry::kFile) ThrowError(QV_ERR_FOLDER_CREATE_FAILED);
  MakePcDirectoryTree(parts.folder);
  if (Failed(CreatePcFolder(path))) ThrowError(QV_ERR_FOLDER_CREATE_FAILED);
}

namespace {

constexpr StringView kStagingPrefix = QVTEXT("~qvsync-");
constexpr StringView kStagingSuffix = QVTEXT(".tmp");

bool IsHexNumber(StringView text) {
  return !text.empty() && text.find_first_not_of(QVTEXT("0123456789abcdefABCDEF")) == text.npos;
}

// A hidden or system file is in no listing: nothing has decided that it may be replaced.
bool IsConcealedPcFile(StringView folder, StringView name) {
  const DWORD attributes = GetFileAttributesW(JoinPcPath(folder, name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// Of this process and thread, so that two runs never stage under one name.
String StagingPathBeside(const String& target) {
  return Concat(SplitPcPath(target).folder, kStagingPrefix, ToHex(GetCurrentProcessId()),
                QVTEXT("-"), ToHex(GetCurrentThreadId()), kStagingSuffix);
}

}  // namespace

bool IsStagingName(StringView name) {
  const size_t length = name.size();
  if (length <= kStagingPrefix.size() + kStagingSuffix.size() ||
      !EqualsIgnoreCase(name.substr(0, kStagingPrefix.size()), kStagingPrefix) ||
      !EqualsIgnoreCase(name.substr(length - kStagingSuffix.size()), kStagingSuffix)) {
    return false;
  }
  const StringView numbers =
      name.substr(kStagingPrefix.size(), length - kStagingPrefix.size() - kStagingSuffix.size());
  const size_t dash = numbers.find('-');
  return dash != numbers.npos && IsHexNumber(numbers.substr(0, dash)) &&
         IsHexNumber(numbers.substr(dash + 1));
}

QVRESULT PutStagedPcFile(const String& target, const ReplaceCheck& replace_if,
                         const std::function<QVRESULT(const String& staged)>& make) {
  const String staged = StagingPathBeside(target);
  ScopeExit discard([&] {
    SetFileAttributesW(staged.c_str(), FILE_ATTRIBUTE_NORMAL);  // A copy keeps "read-only".
    DeleteFileW(staged.c_str());
  });
  if (const QVRESULT made = make(staged); made != QV_OK) return made;
  if (replace_if) {
    // A file saved while the new version was made stays, and so does one that has gone.
    if (const QVRESULT refusal = replace_if(); refusal != QV_OK) return refusal;
  }
  const DWORD replace = replace_if ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExW(staged.c_str(), target.c_str(), replace)) {
    discard.Dismiss();
    return QV_OK;
  }
  const DWORD error = GetLastError();
  const bool in_the_way = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  return !replace_if && in_the_way ? QV_ERR_ALREADY_EXISTS : QV_ERR_FILE_OPERATION;
}

QVRESULT PutCopyIntoPcFolder(const String& folder, StringView name, const ReplaceCheck& replace_if,
                             const std::function<QVRESULT(const String& staged)>& make) {
  // The user's file, which no listing shows: this copy cannot go, and the others can.
  if (IsConcealedPcFile(folder, name)) return QV_ERR_FILE_OPERATION;
  const String target = JoinPcPath(folder, name);
  if (!replace_if && GetPcEntry(target) != PcEntry::kMissing) return QV_ERR_ALREADY_EXISTS;
  MakePcDirectoryTree(folder);
  return PutStagedPcFile(target, replace_if, make);
}

}  // namespace qvapi
