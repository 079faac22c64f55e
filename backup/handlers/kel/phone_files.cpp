#include "backup/handlers/kel/phone_files.h"

#include <set>

#include "backup/core/phone_path.h"
#include "backup/handlers/common/phone_access.h"

namespace qvapi {
namespace {

// The text from the last dot on, or nothing.
std::optional<StringView> Extension(StringView text) {
  const size_t dot = text.rfind('.');
  if (dot == StringView::npos) return std::nullopt;
  return text.substr(dot);
}

bool MatchesOne(StringView name, StringView mask) {
  const bool leading = mask.starts_with('*'), trailing = mask.ends_with('*');
  if (!leading && !trailing) return name == mask;
  const auto of_name = Extension(name), of_mask = Extension(mask);
  if (!of_name || !of_mask) return false;
  if (leading) return *of_name == *of_mask;
  return mask.substr(0, mask.size() - 1) == name.substr(0, name.size() - of_name->size());
}

// A folder in the form that compares: lower case, two leading backslashes and one at the end.
String FolderKey(StringView folder) {
  return ToLowerAscii(WithFinalBackslash(NormalizeDevicePath(folder)));
}

}  // namespace

bool MatchesMask(StringView name, MaskList masks) {
  return std::ranges::any_of(masks, [&](StringView mask) {
    return !mask.empty() && MatchesOne(name, mask);
  });
}

QVRESULT StoreFolderFiles(KelPass& pass, StringView folder, MaskList masks, DWORD part,
                          DWORD& count) {
  PhoneFileSystem& files = pass.files();
  PhoneFind find;
  QVRESULT result = UnlessLost(files.Find(NormalizeDevicePath(folder), find));
  if (Failed(result)) return result;
  PhoneFileInfo file;
  while (!pass.cancelled() && Succeeded(result = UnlessLost(find.NextFile(file)))) {
    if (MatchesMask(file.name, masks)) continue;
    FileRecord record = {.folder = String(folder), .name = file.name};
    const QVRESULT read = UnlessLost(ReadPhoneFile(files, record));
    if (Succeeded(read)) {
      pass.handler().WriteFileRecord(record);
      ++count;
    } else {
      pass.ReportFailure(read, part);
      ThrowIfFailed(CDEHandlerBase::FilterResult(read));
    }
    pass.ReportProgress(part);
  }
  pass.handler().ThrowIfCancelled();
  return result == QV_ERR_NO_MORE_ITEMS ? QV_OK : CDEHandlerBase::FilterResult(result);
}

QVRESULT RestoreStoredFile(KelPass& pass, const FileRecord& record, FolderMode mode,
                           std::vector<String>& written) {
  if (!IsSafePhoneFolder(record.folder) || !IsSafePhoneName(record.name)) {
    return QV_ERR_BAD_FILE_NAME;
  }
  PhoneFileSystem& files = pass.files();
  QVRESULT result = QV_OK;
  if (mode == FolderMode::kCreate) {
    String current;
    result = UnlessLost(files.GetCurrentFolder(current));
    if (Succeeded(result) && current != record.folder) {
      result = Retry({kLinkBusy}, [&] { return files.SetCurrentFolder(record.folder); }, &pass.handler());
      if (IsMissingFolder(result)) result = CreateFolderPath(files, record.folder);
    }
  }
  if (Succeeded(result)) {
    // The phone takes the time as it gave it.
    const PhoneFileInfo file = {
        .name = record.name, .attributes = record.attributes, .modified = record.time,
        .mime_type = record.mime_type};
    result = Retry({kNotReadyToWrite},
                   [&] { return files.Write(file, record.folder, record.data); }, &pass.handler());
  }
  UnlessLost(result);
  if (Succeeded(result)) {
    String path;
    if (Succeeded(AppendPath(path, record.folder, record.name))) written.push_back(path);
  }
  return result;
}

void RemoveUnrestoredFiles(KelPass& pass, std::span<const String> folders,
                           std::span<const String> written, MaskList masks) {
  std::set<String> kept;
  for (const String& path : written) kept.insert(ToLowerAscii(NormalizeDevicePath(path)));
  PhoneFileSystem& files = pass.files();
  for (size_t index = 0; index < folders.size() && !pass.cancelled(); ++index) {
    const String folder = WithFinalBackslash(NormalizeDevicePath(folders[index]));
    PhoneFind find;
    if (Failed(UnlessLost(files.Find(folder, find)))) continue;
    std::vector<String> doomed;
    for (PhoneFileInfo file; Succeeded(UnlessLost(find.NextFile(file)));) {
      const bool spared = index == 0 && MatchesMask(file.name, masks);
      if (!spared && !kept.contains(Concat(FolderKey(folder), ToLowerAscii(file.name)))) {
        doomed.push_back(file.name);
      }
    }
    for (const String& name : doomed) UnlessLost(files.Delete(name, folder));
  }
}

void CheckFileRecords(CFileAccess& file, DWORD count) {
  for (; count > 0; --count) {
    FileRecord record;
    const QVRESULT result = file.ReadFileRecord(record);
    if (result == QV_ERR_FILE_CORRUPT) ThrowError(result);
    if (Succeeded(result) && record.folder.empty()) return;  // The end of the list.
  }
}

}  // namespace qvapi
