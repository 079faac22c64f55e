#include "transfer/sync/computer_item.h"

#include <limits>
#include <optional>
#include <vector>

#include "frame/date_time.h"
#include "frame/exports/call_out.h"
#include "frame/pc_file.h"
#include "transfer/common.h"
#include "transfer/sync/device_item.h"

namespace qvapi {
namespace {

template <class Record>
EntryFacts FactsOf(StringView name, const Record& record) {
  return {String(name), record.dwFileAttributes, record.ftLastWriteTime,
          uint64_t{record.nFileSizeHigh} << 32 | record.nFileSizeLow};
}

std::optional<EntryFacts> ReadFacts(StringView folder, StringView name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(JoinPcPath(folder, name).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return FactsOf(name, data);
}

// Null for a file that is absent; what else keeps it from being read is thrown.
std::optional<EntryFacts> ReadFactsOrThrow(StringView folder, StringView name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(JoinPcPath(folder, name).c_str(), GetFileExInfoStandard, &data)) {
    return FactsOf(name, data);
  }
  const DWORD error = GetLastError();
  if (IsAbsence(error)) return std::nullopt;
  ThrowError(MapFileError(SystemResult(error)));
}

EntryFacts InWholeSeconds(EntryFacts facts) {
  const uint64_t time = FileTimeToUInt64(facts.modified);
  facts.modified = UInt64ToFileTime(time - time % kTicksPerSecond);
  return facts;
}

bool IsConcealed(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// A link or junction may lead out of the root, or back into it.
bool IsLink(const WIN32_FIND_DATAW& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(found.dwReserved0);
}

bool TakesPart(const WIN32_FIND_DATAW& found) {
  const StringView name = found.cFileName;
  return name != QVTEXT(".") && name != QVTEXT("..") && !IsConcealed(found.dwFileAttributes) &&
         !IsLink(found);
}

bool IsDriveRoot(StringView folder) {
  return SplitPcPath(WithoutTrailingSeparators(folder)).name.empty();
}

// Calls `opened` once the folder is open for the listing, then `visit` with each entry, and answers
// the system's error.
template <class Visitor>
DWORD Enumerate(const String& folder, Visitor visit, const std::function<void()>& opened = {}) {
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(JoinPcPath(folder, QVTEXT("*.*")).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty drive has no "."; any other folder does.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND && IsDriveRoot(folder) ? ERROR_SUCCESS : error;
  }
  const ScopeExit close([&] { FindClose(find); });
  if (opened) opened();
  do {
    visit(found);
  } while (FindNextFileW(find, &found));
  const DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
}

// Makes the new version of a file a copy of `source`.
std::function<QVRESULT(const String&)> CopyOf(String source) {
  return [source = std::move(source)](const String& staged) {
    return CopyFileW(source.c_str(), staged.c_str(), /*fail_if_exists=*/FALSE) ? QV_OK
                                                                               : QV_ERR_FAILED;
  };
}

QVRESULT ScanResult(DWORD error) {
  if (error == ERROR_SUCCESS) return QV_OK;
  if (error == ERROR_NOT_ENOUGH_MEMORY) return QV_ERR_OUT_OF_MEMORY;
  if (error == ERROR_PATH_NOT_FOUND) return QV_ERR_PATH_NOT_FOUND;
  return error == ERROR_ACCESS_DENIED ? QV_ERR_FOLDER_PROTECTED : QV_ERR_FAILED;
}

}  // namespace

void CComputerSyncItem::ReadFolder(SyncHost& host, const String& path, ScannedFolder& folder,
                                   uint64_t& file_count, const std::function<void()>& opened) {
  folder.failure = ScanResult(Enumerate(
      path,
      [&](const WIN32_FIND_DATAW& found) {
        host.ThrowIfCancelled();
        if (!TakesPart(found)) return;
        EntryFacts facts = FactsOf(found.cFileName, found);
        if (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) {
          folder.folders.push_back({InWholeSeconds(std::move(facts))});
        } else {
          folder.files.push_back(std::move(facts));
        }
      },
      opened));
  file_count += folder.files.size();
  for (ScannedFolder& sub_folder : folder.folders) {
    ReadFolder(host, JoinPcPath(path, sub_folder.facts.name), sub_folder, file_count);
  }
}

void CComputerSyncItem::ScanFolderTree(SyncHost& host, const ProgressBand& band, bool with_history,
                                       const std::optional<RootId>& root_before) {
  host.ThrowIfCancelled();
  ScannedFolder tree;
  uint64_t file_count = 0;
  // Held for the run, so that what the actions do below the root stays in the folder listed here.
  held_root_ = std::make_unique<HeldFolder>(root());
  if (with_history && *held_root_ && held_root_->identity() != root_before) {
    ThrowError(QV_ERR_PATH_NOT_FOUND);
  }
  if (!IsAbsentFromPc(root())) {
    // An empty folder put in the root's place while the root is listed, and the root put back
    // after, would pass the check after the scans, and its listing would delete all on the other
    // side. The folder open for the listing is the one that stands there at this moment.
    const auto is_the_root = [&] {
      if (with_history && RootIdentity() != root_before) ThrowError(QV_ERR_PATH_NOT_FOUND);
    };
    ReadFolder(host, root(), tree, file_count, is_the_root);
  } else if (with_history) {
    // A drive that has dropped out, or a root renamed away for a moment, holds files still.
    ThrowError(QV_ERR_PATH_NOT_FOUND);
  }
  AddTree(host, tree, {band, file_count});
}

std::optional<CFolderSyncItem::RootId> CComputerSyncItem::RootIdentity() const {
  return FolderIdentityAt(root());
}

// A folder's read-only attribute keeps no one from writing into it: the rights tell, and an open
// with both is what asks them. A root that is not there yet is no refusal.
void CComputerSyncItem::ThrowIfRootRefused() const {
  const UniqueHandle folder(CreateFileW(root().c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
  if (!folder && GetLastError() == ERROR_ACCESS_DENIED) ThrowError(QV_ERR_FOLDER_PROTECTED);
}

void CComputerSyncItem::ThrowIfRootReplaced() const {
  if (held_root_ && *held_root_ && !held_root_->IsAt()) ThrowError(QV_ERR_PATH_NOT_FOUND);
}

void CComputerSyncItem::EndRun() {
  held_root_.reset();
  CFolderSyncItem::EndRun();
}

// The folder's record of a file can lag behind the file itself.
void CComputerSyncItem::ReadTimeAgain(FileEntry& file) const {
  if (const auto current = ReadFacts(GetFolderLocation(*file.parent), ViewOf(file.name))) {
    file.modified = current->modified;
  }
}

// What a scan would not list is no file of the listing.
std::optional<EntryFacts> CComputerSyncItem::ReadFactsAgain(const FileEntry& file) {
  auto facts = ReadFactsOrThrow(GetFolderLocation(*file.parent), ViewOf(file.name));
  const DWORD unlisted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return facts && !(facts->attributes & unlisted) ? facts : std::nullopt;
}

std::optional<EntryFacts> CComputerSyncItem::GetListingLogInfo(const String& name) {
  const auto facts = ReadFactsOrThrow(root(), name);
  return facts ? std::optional(InWholeSeconds(*facts)) : std::nullopt;
}

QVRESULT CComputerSyncItem::LoadListingLog(const String& name, XmlContentHandler& handler) {
  // One open and one read, so that a log that cannot be read is never taken for a damaged one.
  PcFile file;
  const QVRESULT opened = file.Open(JoinPcPath(root(), name), PcFile::Mode::kRead);
  if (opened == QV_ERR_FILE_NOT_FOUND || opened == QV_ERR_PATH_NOT_FOUND) return opened;
  ThrowIfFailed(opened);
  uint64_t size = 0;
  ThrowIfFailed(file.GetSize(size));
  if (size > std::numeric_limits<size_t>::max()) ThrowError(QV_ERR_OUT_OF_MEMORY);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  ThrowIfFailed(file.Read(bytes));
  return ReadXml(bytes, handler) ? QV_OK : QV_ERR_FILE_CORRUPT;
}

Success CComputerSyncItem::SaveListingLog(const String& name, const XmlWriter& log) {
  MakePcDirectoryTree(root());
  if (!log.Save(JoinPcPath(root(), name))) ThrowError(QV_ERR_FAILED);
  return QV_OK;
}

// A failed copy removes its target. Were that the previous log, the next run would have no
// history.
Success CComputerSyncItem::CopyListingLogToComputer(const String& name, StringView pc_folder) {
  MakePcDirectoryTree(pc_folder);
  const QVRESULT result = PutStagedPcFile(
      JoinPcPath(pc_folder, name), [] { return QV_OK; }, CopyOf(JoinPcPath(root(), name)));
  if (result != QV_OK) ThrowError(QV_ERR_FAILED);
  return QV_OK;
}

DWORD CComputerSyncItem::PreDeleteAnswer(const SyncListNode& node) {
  if (IFolderSyncPreDelete* object = pre_delete_.object) {
    return node.file ? object->FilePreDelete(node.file) : object->FolderPreDelete(node.folder);
  }
  const FolderSyncPreDeleteCallback callback =
      node.file ? pre_delete_.file_callback : pre_delete_.folder_callback;
  if (!callback) return FOLDERSYNC_DELETE;
  return node.file ? callback(handle(), node.file) : callback(handle(), node.folder);
}

CFolderSyncItem::Verdict CComputerSyncItem::AskBeforeDeleting(const SyncListNode& node) {
  // Nothing, when the call-out failed.
  std::optional<DWORD> answer;
  Guard([&] { answer = CallOut([&] { return PreDeleteAnswer(node); }); });
  if (!answer) return Verdict::kSkipAndReport;
  switch (*answer) {
    case FOLDERSYNC_SKIP:
      return Verdict::kSkip;
    case FOLDERSYNC_CANCEL_RUN:
      return Verdict::kCancelRun;
    case FOLDERSYNC_SKIP_AND_REPORT:
      return node.file ? Verdict::kSkipAndReport : Verdict::kDelete;
    default:
      return Verdict::kDelete;
  }
}

// A failed copy removes its target. Were that the old version, the next run would take the gap for
// a deletion, and delete the new version too.
QVRESULT CComputerSyncItem::CopyToComputer(const FileEntry& file, const String& target_folder,
                                           const ReplaceCheck& replace_if) {
  const String source = GetAbsolutePath(file);
  const String target = JoinPcPath(target_folder, file.name);
  if (!replace_if && CopyFileW(source.c_str(), target.c_str(), /*fail_if_exists=*/TRUE)) {
    return QV_OK;
  }
  const QVRESULT result = PutCopyIntoPcFolder(target_folder, file.name, replace_if, CopyOf(source));
  if (result == QV_ERR_FAILED || result == QV_ERR_FILE_OPERATION) ThrowError(QV_ERR_FAILED);
  return result;
}

QVRESULT CComputerSyncItem::Receive(CFolderSyncItem& source, const FileEntry& file,
                                    const ReplaceCheck& replace_if) {
  return source.CopyToComputer(file, GetFolderLocation(*file.parent), replace_if);
}

QVRESULT CComputerSyncItem::MakeFolder(const FolderEntry& folder) {
  if (!HasSafePath(folder)) return QV_ERR_BAD_FILE_NAME;
  const String location = GetFolderLocation(folder);
  RefuseUnlistedFoldersOnTheWay(location);
  MakePcDirectoryTree(location);
  return QV_OK;
}

void CComputerSyncItem::RefuseUnlistedFoldersOnTheWay(StringView folder) const {
  const size_t root_length = WithoutTrailingSeparators(root()).size();
  for (folder = WithoutTrailingSeparators(folder); folder.size() > root_length;
       folder = WithoutTrailingSeparators(SplitPcPath(folder).folder)) {
    const String path(folder);
    // Every copy asks: the attributes tell a plain folder, and only a reparse point is found for
    // its tag.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    // A hidden or system folder is in no listing either: what went there would be logged, the
    // next scan would not see it, and the run after would delete the other side's originals.
    if (IsConcealed(attributes)) ThrowError(QV_ERR_FOLDER_CREATE_FAILED);
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    FindClose(find);
    if (IsLink(found) || IsConcealed(found.dwFileAttributes)) {
      ThrowError(QV_ERR_FOLDER_CREATE_FAILED);
    }
  }
}

QVRESULT CComputerSyncItem::RemoveFile(const FileEntry& file) {
  const String path = GetAbsolutePath(file);
  return DeleteFileW(path.c_str()) || IsAbsence(GetLastError()) ? QV_OK : QV_ERR_FILE_OPERATION;
}

QVRESULT CComputerSyncItem::RemoveFolder(const FolderEntry& folder) {
  const String path = GetFolderLocation(folder);
  if (RemoveDirectoryW(path.c_str())) return QV_OK;
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) return QV_ERR_FOLDER_BUSY;
  if (error == ERROR_DIR_NOT_EMPTY) return QV_ERR_FOLDER_REFUSED;
  return IsAbsence(error) ? QV_OK : QV_ERR_FAILED;
}

}  // namespace qvapi
