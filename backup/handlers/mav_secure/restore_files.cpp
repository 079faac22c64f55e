#include "backup/handlers/mav_secure/restore_files.h"

#include "backup/core/phone_path.h"
#include "backup/core/user_files_handler.h"
#include "backup/handlers/common/large_file.h"
#include "backup/handlers/common/phone_access.h"
#include "frame/date_time.h"

namespace qvapi {
namespace {

constexpr DWORD kSectionFilePauseMs = 1000;
constexpr DWORD kUserFilePauseMs = 200;

String KeyOf(StringView path) {
  return String(path.substr(std::min(path.find_first_not_of('\\'), path.size())));
}

}  // namespace

double ProgressAfter(SecurePass& pass, uint64_t bytes) {
  // User files lie outside the section, and would take the sum beyond its whole.
  constexpr double kWhole = 95, kHighest = 98;
  const auto size = static_cast<double>(pass.file().GetSectionSize());
  return std::min(pass.progress() + static_cast<double>(bytes) * kWhole / size, kHighest);
}

void PublicFileRestorer::Expect(const std::vector<String>& paths) {
  for (const String& path : paths) {
    if (pending_.insert(KeyOf(path)).second) paths_.push_back(path);
  }
}

void PublicFileRestorer::RestorePublicFiles() {
  handler_.ThrowIfCancelled();
  if (Succeeded(pass_.file().FindSubSection(kPublicFilesId))) RestoreSectionFiles();
  RestoreUserFilePublicFiles();
}

void PublicFileRestorer::RestoreSectionFiles() {
  const QVRESULT result = Tolerate([&] {
    for (DWORD left = pass_.file().Fields().U32(); left > 0 && !handler_.cancelled(); --left) {
      const std::optional<StoredPublicFile> file = ReadPublicFile(pass_.file());
      if (!file || !TakeRestorePath(file->entry)) continue;
      const QVRESULT kept =
          CDEHandlerBase::FilterResult(WriteBack(pass_.file(), *file, kSectionFilePauseMs));
      if (kept == QV_ERR_DEVICE_DISCONNECTED) ThrowError(kept);
    }
  });
  if (Failed(result)) pass_.Report({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
}

void PublicFileRestorer::RestoreUserFilePublicFiles() {
  UserFilesHandler* const user_files = handler_.context().user_files;
  if (!user_files) return;
  for (const String& path : paths_) {
    handler_.ThrowIfCancelled();
    const UFFileEntry* const stored = user_files->FindStoredFile(path);
    if (!stored) continue;

    // The stored entry may spell the path in another case than its owner does.
    UFFileEntry entry = *stored;
    String name;
    if (Failed(SplitPath(NormalizeDevicePath(path), entry.folder, name, true))) continue;
    if (!TakeRestorePath({entry.folder, name})) continue;
    const SectionReader section(user_files->file(), entry.memory->section);
    const QVRESULT result = WriteBack(user_files->file(), {entry}, kUserFilePauseMs);
    ThrowIfFailed(FilterResult(ResultFilter::kFileOfStep, result));
  }
}

bool PublicFileRestorer::TakeRestorePath(const UFFileEntry& entry) {
  const bool mass_memory_wanted = pass_.memories() & DE_MEMORY_SECOND_PHONE;
  if (!mass_memory_wanted && pass_.drives().IsOnMassMemory(entry.folder)) return false;
  return pending_.erase(KeyOf(WithFinalBackslash(entry.folder) + entry.name)) != 0;
}

bool PublicFileRestorer::IsUnchangedOnPhone(const UFFileEntry& entry) {
  PhoneFileInfo present;
  return pass_.files().GetFileInfo(entry.name, WithFinalBackslash(entry.folder), present) ==
             QV_OK &&
         present.size == entry.size && CompareFileTime(&present.modified, &entry.time) == 0;
}

QVRESULT PublicFileRestorer::WriteBack(CFileAccess& source, const StoredPublicFile& file,
                                       DWORD retry_pause_ms) {
  const UFFileEntry& entry = file.entry;
  if (!IsSafePhoneFolder(entry.folder) || !IsSafePhoneName(entry.name)) {
    pass_.ReportFileFailure(QV_ERR_BAD_FILE_NAME, entry.name);
    return QV_ERR_BAD_FILE_NAME;
  }
  if (IsUnchangedOnPhone(entry)) return QV_OK;
  PhoneFileSystem& files = pass_.files();

  const auto write = [&](ByteView data) {
    const PhoneFileInfo info = {entry.name, entry.attributes, ToLocalFileTime(entry.time),
                                entry.size, file.mime_type};
    const auto attempt = [&] { return files.Write(info, entry.folder, data); };
    ThrowIfFailed(Send(entry, [&] {
      return Retry({kLinkBusy, retry_pause_ms}, attempt, &handler_);
    }));
  };
  const auto copy = [&] {
    TemporaryFile temporary;
    FillTemporaryFile(handler_, source, entry, temporary);
    ThrowIfFailed(Send(entry, [&] {
      const QVRESULT copied = files.CopyToPhone(entry.name, temporary.path(), entry.folder, 0);
      return copied == QV_ERR_ALREADY_EXISTS ? QV_OK : copied;
    }));
  };
  const QVRESULT result = CodeOfFailure([&] {
    if (entry.size >= kLargeFileSize) return copy();
    entry.size == 0 ? write({}) : ReadFileData(source, entry, kLargeFileSize, write);
  });
  if (Failed(result) && result != QV_ERR_CANCELLED) pass_.ReportFileFailure(result, entry.name);
  pass_.SetProgress(ProgressAfter(pass_, entry.size));
  return result;
}

QVRESULT PublicFileRestorer::Send(const UFFileEntry& entry,
                                  const std::function<QVRESULT()>& transfer) {
  if (entry.folder != last_created_folder_) {
    const String folder = WithFinalBackslash(NormalizeDevicePath(entry.folder));
    const size_t root = std::min(kDrivePrefixLength, folder.size());
    CreatePhoneFolders(pass_.files(), folder.substr(0, root), StringView(folder).substr(root));
    last_created_folder_ = entry.folder;
  }
  handler_.ThrowIfCancelled();
  pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = DE_VALUE_FILE});
  const QVRESULT result = transfer();
  pass_.Report({.notify_class = DE_NOTIFY_END, .value1 = DE_VALUE_FILE, .value2 = result});
  return result;
}

}  // namespace qvapi
