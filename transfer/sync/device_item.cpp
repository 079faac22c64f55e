#include "transfer/sync/device_item.h"

#include <algorithm>

#include "frame/date_time.h"
#include "frame/exports/result_sets.h"
#include "frame/pc_file.h"
#include "transfer/common.h"

namespace qvapi {
namespace {

String NormalizeRoot(StringView root) {
  return Concat(root.starts_with(kPhoneRoot) ? StringView() : kPhoneRoot, root,
                root.ends_with('\\') ? QVTEXT("") : QVTEXT("\\"));
}

bool IsAbsentFromPhone(QVRESULT result) {
  return result == QV_ERR_FILE_NOT_FOUND || IsMissingFolder(result);
}

}  // namespace

CDeviceSyncItem::CDeviceSyncItem(std::weak_ptr<CHandleBase> session, StringView root,
                                 String device_id)
    : CFolderSyncItem(std::move(session), NormalizeRoot(root)), device_id_(std::move(device_id)) {}

QVRESULT CDeviceSyncItem::Connect() { return files_.is_open() ? QV_OK : files_.Open(device_id_); }

void CDeviceSyncItem::EndRun() {
  files_.Close();
  CFolderSyncItem::EndRun();
}

CFolderSyncItem::ScannedFolder CDeviceSyncItem::Convert(const VEXUAPI_FOLDER_CONTENT& listed) {
  const VEXUAPI_FOLDER_DETAILS& details = DetailsOf(listed);
  ScannedFolder folder{{String(ViewOf(details.name)), details.attributes, details.modified}};
  for (const VEXUAPI_FILE_INFO& file : FilesOf(listed)) {
    folder.files.push_back({String(ViewOf(file.name)), file.attributes, file.modified, file.size});
  }
  for (const auto& sub_folder : SubFoldersOf(listed)) folder.folders.push_back(Convert(sub_folder));
  return folder;
}

void CDeviceSyncItem::ScanFolderTree(SyncHost& host, const ProgressBand& band, bool,
                                     const std::optional<RootId>&) {
  host.ThrowIfCancelled();
  const ScopeExit finish([&] { host.PostNotification(band.code, band.end()); });

  // A session of its own, which remembers nothing of the folder.
  ThrowIfFailed(files_.Open(device_id_));
  PhoneListing listing;
  ThrowIfFailed(files_.List(VEXU_LIST_TREE, root(), listing));

  // The one request takes most of the time, and tells nothing of its progress.
  const ScanProgress progress{{band.code, band.start + band.width * 8 / 10, band.width * 2 / 10},
                              DetailsOf(listing.root()).tree_file_count};
  host.PostProgress(progress.band, 0, progress.total);
  AddTree(host, Convert(listing.root()), progress);
}

// A phone keeps a file's time in 32 bits of seconds from 1970.
FILETIME CDeviceSyncItem::AsHeld(FILETIME time) const {
  constexpr uint64_t k1970 = 11'644'473'600 * kTicksPerSecond;
  constexpr uint64_t kLatest = k1970 + uint64_t{0xFFFFFFFF} * kTicksPerSecond;
  return UInt64ToFileTime(std::clamp(FileTimeToUInt64(time), k1970, kLatest));
}

bool CDeviceSyncItem::IsListed(const EntryFacts& file) const {
  return IsTransferable(file.attributes);
}

std::optional<EntryFacts> CDeviceSyncItem::ReadFacts(StringView name, StringView folder) {
  ThrowIfFailed(Connect());
  PhoneFileInfo file;
  const QVRESULT result = files_.GetFileInfo(name, folder, file);
  if (IsAbsentFromPhone(result)) return std::nullopt;
  ThrowIfFailed(result);
  return EntryFacts{file.name, file.attributes, file.modified, file.size};
}

std::optional<EntryFacts> CDeviceSyncItem::ReadFactsAgain(const FileEntry& file) {
  return ReadFacts(file.name, GetFolderLocation(*file.parent));
}

std::optional<EntryFacts> CDeviceSyncItem::GetListingLogInfo(const String& name) {
  return ReadFacts(name, root());
}

QVRESULT CDeviceSyncItem::LoadListingLog(const String& name, XmlContentHandler& handler) {
  PhoneFileInfo file{.name = name};
  PhoneBuffer contents;
  const QVRESULT result = files_.Read(file, root(), contents);
  if (IsAbsentFromPhone(result)) return result;
  ThrowIfFailed(result);
  return ReadXml(contents.bytes(), handler) ? QV_OK : QV_ERR_FILE_CORRUPT;
}

Success CDeviceSyncItem::SaveListingLog(const String& name, const XmlWriter& log) {
  return files_.Write(name, root(), AsBytes(log.Bytes()));
}

Success CDeviceSyncItem::CopyListingLogToComputer(const String& name, StringView pc_folder) {
  MakePcDirectoryTree(pc_folder);
  return files_.CopyToPc(name, root(), JoinPcPath(pc_folder, {}), VEXU_COPY_OVERWRITE);
}

QVRESULT CDeviceSyncItem::CopyToComputer(const FileEntry& file, const String& target_folder,
                                         const ReplaceCheck& replace_if) {
  if (!HasSafePath(file)) return QV_ERR_BAD_FILE_NAME;
  const String folder = GetFolderLocation(*file.parent);
  return PutCopyIntoPcFolder(target_folder, file.name, replace_if, [&](const String& staged) {
    return files_.CopyToPc(file.name, folder, staged,
                           VEXU_COPY_OVERWRITE | VEXU_COPY_PC_PATH_IS_FILE);
  });
}

// Phones do not copy to each other.
QVRESULT CDeviceSyncItem::Receive(CFolderSyncItem& source, const FileEntry& file,
                                  const ReplaceCheck& replace_if) {
  if (!source.is_on_pc()) return QV_ERR_DEVICE_NOT_SUPPORTED;
  const String folder = GetFolderLocation(*file.parent);
  if (!replace_if) {
    std::optional<EntryFacts> in_the_way;
    const QVRESULT looked_up = CodeOfFailure([&] { in_the_way = ReadFacts(file.name, folder); });
    if (looked_up != QV_OK) return looked_up;
    if (in_the_way) return QV_ERR_ALREADY_EXISTS;
  }
  QVRESULT result = files_.SetCurrentFolder(folder);
  if (IsMissingFolder(result)) result = MakeFolderAndParents(*file.parent);
  if (result != QV_OK) return result;
  return files_.CopyToPhone(file.name, source.GetFolderLocation(*file.parent), folder,
                            VEXU_COPY_OVERWRITE);
}

// Never the root itself.
QVRESULT CDeviceSyncItem::MakeFolderAndParents(const FolderEntry& folder) {
  if (!folder.parent) return QV_ERR_PATH_NOT_FOUND;
  QVRESULT result = MakeFolder(folder);
  if (!IsMissingFolder(result)) return result;
  result = MakeFolderAndParents(*folder.parent);
  return result == QV_OK ? MakeFolder(folder) : result;
}

QVRESULT CDeviceSyncItem::MakeFolder(const FolderEntry& folder) {
  if (!folder.parent) return QV_OK;  // The root has been listed, so it exists.
  const QVRESULT result = files_.CreateFolder(folder.name, GetFolderLocation(*folder.parent));
  return result == QV_ERR_FOLDER_EXISTS ? QV_OK : result;
}

QVRESULT CDeviceSyncItem::RemoveFile(const FileEntry& file) {
  return files_.Delete(file.name, GetFolderLocation(*file.parent));
}

// The phone would delete the files too: new ones not yet copied, and those that a filter hides.
QVRESULT CDeviceSyncItem::RemoveFolder(const FolderEntry& folder) {
  PhoneListing listing;
  const QVRESULT result = files_.List(VEXU_LIST_TREE, GetFolderLocation(folder), listing);
  if (result != QV_OK) return result;
  if (!folder.parent || !FilesOf(listing.root()).empty() || !SubFoldersOf(listing.root()).empty()) {
    return QV_ERR_FOLDER_REFUSED;
  }
  return files_.DeleteFolder(folder.name, GetFolderLocation(*folder.parent));
}

}  // namespace qvapi
