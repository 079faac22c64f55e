#include "backup/handlers/user_files/section_backup.h"

#include "frame/retry.h"

namespace qvapi {
namespace {

constexpr StringView kTemporaryPrefix = QVTEXT("DETemp384Gd78Sjke78Jks75");

bool WorthStoringAgain(QVRESULT result) { return Failed(result) && !EndsWork(result); }

constexpr QVRESULT kFileBusy[] = {QV_ERR_FILE_BUSY};

// The phone lets such a file be deleted, and nothing else.
bool IsProtected(const VEXUAPI_FILE_INFO& file) {
  return (file.attributes & VEXU_ATTRIBUTES_DEFAULT) == VEXU_ATTRIBUTE_DELETE;
}

}  // namespace

void SectionBackup::Walk(const VEXUAPI_FOLDER_CONTENT& folder, size_t root_length) {
  run_.handler().ThrowIfCancelled();
  const StringView path = ViewOf(folder.path);
  if (IsSystemFolder(run_.device(), path)) return;
  for (const VEXUAPI_FILE_INFO& file : FilesOf(folder)) AddListedFile(path, file, root_length);
  for (const auto& sub_folder : SubFoldersOf(folder)) Walk(sub_folder, root_length);
}

void SectionBackup::AddListedFile(StringView folder, const VEXUAPI_FILE_INFO& file,
                                  size_t root_length) {
  run_.handler().ThrowIfCancelled();
  progress_.done += file.size;
  const StringView name = ViewOf(file.name);
  if (IsProtected(file)) {
    run_.BeginFile(Concat(folder.substr(std::min(root_length, folder.size())), name));
    run_.EndFile(QV_ERR_FILE_PROTECTED);
    return;
  }
  if (name.empty() || IsBundledInstaller(file)) return;

  const QVRESULT result =
      StoreFile({String(folder), String(name), file.attributes, file.modified, file.size}, true);
  if (EndsWork(result)) ThrowError(result);
  run_.ReportStep({.notify_class = DE_NOTIFY_PROGRESS, .value2 = progress_.percent()});
}

void SectionBackup::AddFile(const ChosenFile& file) {
  run_.handler().ThrowIfCancelled();
  UFFileEntry entry = {.size = file.size};
  const size_t cut = file.path.rfind('\\');
  if (cut == String::npos) ThrowError(QV_ERR_OUT_OF_MEMORY);
  entry.folder = file.path.substr(0, cut + 1);
  entry.name = file.path.substr(cut + 1);

  constexpr RetryRule kStoreAgainOnce = {
      .pause_ms = kRetryPauseMs, .retries = 1, .worth_retrying = WorthStoringAgain};
  const QVRESULT result = Retry(
      kStoreAgainOnce, [&] { return StoreFile(entry, false); }, &run_.handler());
  progress_.done += file.size;
  if (Succeeded(result))
    return run_.ReportStep(
        {.notify_class = DE_NOTIFY_PROGRESS, .value2 = progress_.percent(), .text = entry.name});
  run_.ReportStep({.notify_class = DE_NOTIFY_FAILURE, .value2 = result, .text = entry.name});
  ThrowIfFailed(CDEHandlerBase::FilterResult(result));
}

// The entry that is listed describes what was copied, which need not be what the listing said.
QVRESULT SectionBackup::StoreFile(UFFileEntry entry, bool wait_if_busy) {
  return run_.TryFile(entry.path(), [&] {
    entry.offset = run_.file().GetPosition();
    if (entry.size < kLargeFileSize) {
      CopyThroughMemory(entry, wait_if_busy);
    } else {
      CopyThroughTemporaryFile(entry);
    }
    section_.Add(std::move(entry));
  });
}

void SectionBackup::CopyThroughMemory(UFFileEntry& entry, bool wait_if_busy) {
  PhoneFileInfo file;
  PhoneBuffer contents;
  const RetryRule busy_rule = {kFileBusy, kRetryPauseMs, wait_if_busy ? 1 : 0};
  const auto read = [&] {
    file = {entry.name};
    return run_.files().Read(file, entry.folder, contents);
  };
  ThrowIfFailed(Retry(busy_rule, read, &run_.handler()));

  entry.attributes = file.attributes;
  entry.time = file.modified;
  entry.size = static_cast<DWORD>(contents.bytes().size());
  entry.head = HeadOf(contents.bytes());
  run_.file().WriteBytes(contents.bytes());
}

void SectionBackup::CopyThroughTemporaryFile(UFFileEntry& entry) {
  TemporaryFile temporary;
  const QVRESULT created = temporary.Create(kTemporaryPrefix, QVTEXT(".dat"));
  if (Failed(created)) ThrowError(IsDiskFull(created) ? QV_ERR_OUT_OF_MEMORY : QV_ERR_FAILED);
  PhoneFileInfo file;
  if (Succeeded(run_.files().GetFileInfo(entry.name, entry.folder, file))) {
    entry.time = file.modified;
    if (entry.attributes == 0) entry.attributes = file.attributes;  // A chosen file has none yet.
  }
  run_.handler().ThrowIfCancelled();
  ThrowIfFailed(
      run_.files().CopyToPc(entry.name, entry.folder, temporary.path(), VEXU_COPY_OVERWRITE));

  PcFile copy;
  uint64_t size = 0;
  ThrowIfFailed(copy.Open(temporary.path(), PcFile::Mode::kRead));
  ThrowIfFailed(copy.GetSize(size));
  if (size > UINT32_MAX) ThrowError(QV_ERR_FILE_TOO_BIG);
  entry.size = static_cast<DWORD>(size);

  bool first = true;
  ThrowIfFailed(ReadInChunks(run_.handler(), copy, size, [&](ByteView chunk) {
    if (std::exchange(first, false)) entry.head = HeadOf(chunk);
    run_.file().WriteBytes(chunk);
  }));
}

}  // namespace qvapi
