#include "backup/handlers/common/phone_access.h"

#include "backup/core/phone_path.h"
#include "frame/date_time.h"

namespace qvapi {

QVRESULT OpenForBackup(PhoneFileSystem& files, const BackupDevice& device, const RetryRule& rule,
                       const Cancellable& cancel) {
  const auto open = [&] {
    DWORD media = device.media | VEXU_MEDIA_BACKUP_SESSION;
    return files.Open(device.device_id, media);
  };
  return Retry(rule, open, &cancel);
}

QVRESULT EnsureFolder(PhoneFileSystem& files, StringView name, StringView parent) {
  const QVRESULT result = files.CreateFolder(name, parent);
  return result == QV_ERR_FOLDER_EXISTS ? QV_OK : result;
}

void CreatePhoneFolders(PhoneFileSystem& files, String parent, StringView rest) {
  for (const StringView name : Split(rest, '\\')) {
    if (name.empty()) continue;
    ThrowIfFailed(EnsureFolder(files, name, parent));
    parent = Concat(WithFinalBackslash(parent), name, QVTEXT("\\"));
  }
}

QVRESULT CreateFolderPath(PhoneFileSystem& files, StringView path) {
  return CodeOfFailure([&] {
    String parent(path), name;
    QVRESULT found = QV_OK;
    do {
      if (parent.size() <= kDrivePrefixLength) ThrowError(QV_ERR_INVALID_PARAMETER);
      ThrowIfFailed(SplitPath(String(parent), parent, name, false));
      if (name.empty()) ThrowError(QV_ERR_PATH_NOT_FOUND);
      found = files.SetCurrentFolder(parent);
    } while (IsMissingFolder(found) && parent.size() >= kDrivePrefixLength);
    if (found != QV_ERR_FOLDER_EXISTS) ThrowIfFailed(found);
    CreatePhoneFolders(files, parent, path.substr(parent.size()));
  });
}

QVRESULT ReadPhoneFile(PhoneFileSystem& files, FileRecord& record, const Cancellable& cancel) {
  PhoneFileInfo file = {.name = record.name};
  PhoneBuffer contents;
  const QVRESULT result = Retry(
      {kNotReadyToRead}, [&] { return files.Read(file, record.folder, contents); }, &cancel);
  if (Failed(result)) return result;
  record.attributes = file.attributes;
  record.time = file.modified;
  record.mime_type = std::move(file.mime_type);
  record.data.assign(contents.bytes().begin(), contents.bytes().end());
  return QV_OK;
}

QVRESULT WritePhoneFile(PhoneFileSystem& files, const FileRecord& record, bool create_folder,
                        const Cancellable& cancel) {
  if (!IsSafePhoneFolder(record.folder) || !IsSafePhoneName(record.name)) {
    return QV_ERR_BAD_FILE_NAME;
  }
  String current;
  QVRESULT result = files.GetCurrentFolder(current);
  if (Succeeded(result) && current != record.folder) {
    result = files.SetCurrentFolder(record.folder);
    if (create_folder && IsMissingFolder(result)) result = CreateFolderPath(files, record.folder);
  }
  if (Failed(result)) return result;
  const PhoneFileInfo file = {.name = record.name,
                              .attributes = record.attributes,
                              .modified = ToLocalFileTime(record.time),
                              .mime_type = record.mime_type};
  const auto write = [&] { return files.Write(file, record.folder, record.data); };
  return Retry({kNotReadyToWrite}, write, &cancel);
}

}  // namespace qvapi
