#include "transfer/sync/item.h"

#include "frame/pc_file.h"
#include "platform/xml_syntax.h"
#include "transfer/common.h"
#include "transfer/sync/device_item.h"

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
    if (added == Added::kDuplicate) OnDuplicate();
    if (added != Added::kKept) continue;
    AddContents(host, folder.sub_folders[folder.sub_folder_count - 1], sub_folder, progress);
  }
  for (const EntryFacts& file : scanned.files) {
    host.ThrowIfCancelled();
    host.PostProgress(progress.band, ++progress.files_met, progress.total);
    if (!IsListed(file) || !IsLoggable(host, folder, file, /*is_folder=*/false)) continue;
    if (AddFileNode(host, folder, file) == Added::kDuplicate) OnDuplicate();
  }
}

// The listing log could not hold the name as itself, and would let it stand for another.
bool CFolderSyncItem::IsLoggable(SyncHost& host, const FolderEntry& folder, const EntryFacts& facts,
                                 bool is_folder) const {
  if (xml_syntax::IsWritable(facts.name)) return true;
  const String path = Concat(GetFolderLocation(folder), facts.name);
  if (is_folder) {
    host.PostFailure(FOLDERSYNC_NOTIFY_FOLDER_FAILED, Concat(path, QVTEXT("\\")));
  } else {
    host.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, path);
  }
  return false;
}

QVRESULT CFolderSyncItem::CreateFolder(SyncHost& host, const FolderEntry& folder) {
  const QVRESULT result = MakeFolder(folder);
  if (result != QV_OK) host.PostFailure(FOLDERSYNC_NOTIFY_FOLDER_FAILED, GetFolderLocation(folder));
  return result;
}

QVRESULT CFolderSyncItem::CopyFileTo(SyncHost& host, const FileEntry& file, CFolderSyncItem& target,
                                     bool replace) {
  auto* device = dynamic_cast<CDeviceSyncItem*>(&target);
  const String target_folder = target.GetFolderLocation(*file.parent);
  target.RefuseLinksOnTheWay(target_folder);
  const QVRESULT result =
      device ? CopyToDevice(file, *device, replace) : CopyToComputer(file, target_folder, replace);
  if (result != QV_OK) host.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, GetAbsolutePath(file));
  return result;
}

QVRESULT CFolderSyncItem::Delete(SyncHost& host, const SyncListNode& node) {
  const Verdict verdict = AskBeforeDeleting(node);
  if (verdict == Verdict::kCancelRun) {
    host.PostNotification(FOLDERSYNC_NOTIFY_DELETE_CANCELLED, 0);
    return QV_ERR_CANCELLED;
  }
  if (verdict == Verdict::kSkip) return QV_OK;

  const bool skipped = verdict == Verdict::kSkipAndReport;
  if (node.file && (skipped || RemoveFile(*node.file) != QV_OK)) {
    host.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, GetAbsolutePath(*node.file));
  } else if (node.folder && (skipped || RemoveFolder(*node.folder) != QV_OK)) {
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
  while (folder.ends_with('\\') || folder.ends_with('/')) folder.remove_suffix(1);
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

bool IsConcealedPcFile(StringView folder, StringView name) {
  const DWORD attributes = GetFileAttributesW(JoinPcPath(folder, name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace qvapi
