#include "backup/handlers/user_files/section_restore.h"

#include "backup/core/phone_path.h"
#include "backup/handlers/user_files/phone_writer.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

// For more files than this, one listing is cheaper than a question for each.
constexpr size_t kMostFilesWithoutListing = 30;

constexpr size_t kPcChunkSize = 10'000'000;

bool SendsFileToPc(QVRESULT result) {
  return result == QV_ERR_DEVICE_MEMORY_LOW || result == QV_ERR_FILE_TOO_BIG ||
         result == QV_ERR_FOLDER_BUSY;
}

template <class Files>
void AddFilesOfTree(const VEXUAPI_FOLDER_CONTENT& folder, Files& files) {
  for (const VEXUAPI_FILE_INFO& file : FilesOf(folder)) {
    files.emplace(ViewOf(folder.path), StampOf(ViewOf(file.name), file.size, file.modified));
  }
  for (const auto& sub_folder : SubFoldersOf(folder)) AddFilesOfTree(sub_folder, files);
}

// How much of a canonical path is taken to exist: its drive, else `base`, else the root.
size_t HeadLength(StringView path, StringView base) {
  if (path.find(':') == kDrivePrefixLength - 2) return std::min(kDrivePrefixLength, path.size());
  return !base.empty() && path.starts_with(base) ? base.size() : kPhoneRoot.size();
}

}  // namespace

void SectionRestore::Restore(const Memory& memory, UFFileList& entries, TargetList targets) {
  const SectionReader section(run_.file(), memory.section);
  ThrowIfFailed(run_.file().FindSubSection(kUserFileDataId));
  targets_ = std::move(targets);
  progress_ = {TotalSize(entries)};
  PresentFiles present;
  if (entries.size() > kMostFilesWithoutListing && !targets_.empty()) {
    present = ListPresentFiles(targets_.front().folder);
  }

  for (UFFileEntry& entry : entries) {
    run_.handler().ThrowIfCancelled();
    entry.folder = WithFinalBackslash(entry.folder);
    if (!filter_.Passes(entry.name) || IsCitiesFolder(entry.folder) ||
        present.contains({entry.folder, StampOf(entry.name, entry.size, entry.time)})) {
      continue;
    }
    ThrowIfFailed(FilterResult(ResultFilter::kFileOfStep, RestoreFile(entry)));
  }
}

SectionRestore::PresentFiles SectionRestore::ListPresentFiles(StringView folder) {
  PresentFiles present;
  PhoneListing tree;
  if (Succeeded(run_.files().List(VEXU_LIST_TREE_WITH_FILES, folder, tree))) {
    AddFilesOfTree(tree.root(), present);
  }
  return present;
}

QVRESULT SectionRestore::RestoreFile(UFFileEntry& entry) {
  run_.BeginFile(entry.path());
  // Memory running out or a fault of ours ends the file where it stands.
  ScopeExit unfinished([&] { run_.EndFile(QV_OK, progress_.percent()); });
  const ByteProgress before = progress_;
  const QVRESULT result = CodeOfFailure([&] { RestoreToPhone(entry); });
  if (SendsFileToPc(result)) {
    unfinished.Dismiss();  // The PC's copy ends it.
    progress_ = before;
    return RestoreToPc(entry);
  }
  const String path = run_.current_file();
  unfinished.Dismiss();
  run_.EndFile(result, progress_.percent());
  run_.ReportStep(
      {.notify_class = DE_NOTIFY_PROGRESS, .value2 = progress_.percent(), .text = path});
  return result;
}

// ---- To the phone.

void SectionRestore::RestoreToPhone(UFFileEntry& entry) {
  RequireSafeEntry(entry);
  RequireIntactData(run_.file(), entry);
  UFRestoreTarget* target = ChooseTarget(targets_, entry.size, run_.is_content_restore());
  if (!target) ThrowError(QV_ERR_DEVICE_MEMORY_LOW);
  CleanFolder(run_.device(), entry.folder);
  const String folder = FolderFor(entry, *target);

  std::optional<String> name = entry.name;
  if (run_.is_content_restore() && entry.size > kLargestUncheckedFile) {
    name = ChooseFileName(run_, entry, folder, /*protect=*/true);
  }
  run_.SetCurrentFile(folder + name.value_or(entry.name));
  progress_.done += entry.size;
  if (!name) return;
  WriteToPhone(run_, entry, *name, folder);
  target->free_bytes -= std::min<uint64_t>(target->free_bytes, entry.size);
}

// Files that go to another memory than their own land in a folder named after their own.
String SectionRestore::FolderFor(const UFFileEntry& entry, const UFRestoreTarget& target) {
  const bool displaced = target.memory != entry.memory;
  if (entry.folder.empty() && !displaced) return target.folder;
  const bool content_restore = run_.is_content_restore();
  const bool keeps_path = !content_restore && !entry.folder.empty() && !HasDrive(entry.folder);
  const String path = keeps_path ? entry.folder : PlaceBelow(target.folder, entry.folder);
  const bool below_target = content_restore && !HasDrive(target.folder);

  String folder;
  const QVRESULT result = CodeOfFailure([&] {
    folder =
        EnsurePhoneFolder(NormalizeDevicePath(path), displaced ? entry.memory->name : StringView(),
                          below_target ? target.folder : StringView());
  });
  if (Succeeded(result)) return folder;

  // A file whose folder the phone refuses still has the PC.
  const bool phone_gone = EndsContact(result) || result == QV_ERR_CONNECTION_BROKEN;
  ThrowError(phone_gone ? result : QV_ERR_DEVICE_MEMORY_LOW);
}

String SectionRestore::EnsurePhoneFolder(StringView path, StringView extra_name, StringView base) {
  String head(path.substr(0, HeadLength(path, base)));
  const StringView rest = path.substr(head.size());
  if (!IsSafePhoneFolder(rest)) ThrowError(QV_ERR_BAD_FILE_NAME);
  if (!extra_name.empty()) {
    const String parent = std::exchange(head, Concat(head, extra_name, QVTEXT("\\")));
    if (!known_folder_.starts_with(head))
      ThrowIfFailed(EnsureFolder(run_.files(), extra_name, parent));
  }

  String folder = Concat(head, rest);
  if (folder == known_folder_) return folder;
  const QVRESULT found = run_.files().SetCurrentFolder(folder);
  if (found == QV_ERR_PATH_NOT_FOUND) {
    CreatePhoneFolders(run_.files(), head, rest);
  } else {
    ThrowIfFailed(found);
  }
  return known_folder_ = std::move(folder);
}

// ---- To the PC.

// Until the copy has its path, the file ends as it began, on every way out; then the copy ends it,
// and the PC file is closed on every way out.
QVRESULT SectionRestore::RestoreToPc(const UFFileEntry& entry) {
  ScopeExit unplaced([&] { run_.EndFile(QV_OK); });
  if (!pc_writer_.has_base_folder()) pc_writer_.SetBaseFolder(run_.file().path());
  String folder;
  if (Failed(pc_writer_.BuildTargetPath(entry.folder, entry.memory->name, folder))) {
    unplaced.Dismiss();
    run_.EndFile(QV_ERR_DEVICE_MEMORY_LOW);
    return QV_ERR_DEVICE_MEMORY_LOW;
  }
  const bool knows_pc_bit = KnowsSecondPhoneMemory(run_.handler().context().client_version);
  const DWORD value1 = run_.memory_value() | (knows_pc_bit ? DE_VALUE_FILE_TO_PC : DE_VALUE_FILE);
  const String path = JoinPcPath(folder, entry.name);
  run_.SetCurrentFile({});
  unplaced.Dismiss();

  bool opened = false;
  QVRESULT result = QV_OK;
  const ScopeExit end([&] {
    run_.Report({.notify_class = DE_NOTIFY_END,
                 .value1 = value1,
                 .value2 = opened ? 0 : result,
                 .text = path});
  });
  {
    const ScopeExit close([&] { pc_writer_.Close(); });
    opened = Succeeded(pc_writer_.Open(folder, entry.name));
    result = opened ? CopyToPc(entry, value1, path) : QV_ERR_INVALID_PARAMETER;
  }
  if (Failed(result))
    run_.Report(
        {.notify_class = DE_NOTIFY_FAILURE, .value1 = value1, .value2 = result, .text = path});
  return result;
}

QVRESULT SectionRestore::CopyToPc(const UFFileEntry& entry, DWORD value1, StringView path) {
  ByteProgress copied = {entry.size};
  return CodeOfFailure([&] {
    ReadFileData(run_.file(), entry, kPcChunkSize, [&](ByteView chunk) {
      run_.handler().ThrowIfCancelled();
      ThrowIfFailed(pc_writer_.Write(chunk));
      copied.done += chunk.size();
      run_.Report({.notify_class = DE_NOTIFY_PROGRESS,
                   .value1 = value1,
                   .value2 = copied.percent(),
                   .text = path});
    });
  });
}

}  // namespace qvapi
