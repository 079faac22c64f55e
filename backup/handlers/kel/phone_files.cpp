#include "backup/handlers/kel/phone_files.h"

#include <set>

#include "backup/core/phone_path.h"
#include "backup/handlers/common/phone_access.h"
#include "frame/date_time.h"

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
  // "name.*": the mask up to its star against the name up to and with its last dot.
  return mask.substr(0, mask.size() - 1) == name.substr(0, name.size() - of_name->size() + 1);
}

// A folder in the form that compares: lower case, two leading backslashes and one at the end.
String FolderKey(StringView folder) {
  return ToLowerAscii(WithFinalBackslash(NormalizeDevicePath(folder)));
}

}  // namespace

bool MatchesMask(StringView name, MaskList masks) {
  return std::ranges::any_of(
      masks, [&](StringView mask) { return !mask.empty() && MatchesOne(name, mask); });
}

QVRESULT StoreFolderFiles(KelPass& pass, StringView folder, MaskList masks, DWORD part,
                          DWORD& count, bool stop_at_unreadable) {
  PhoneFileSystem& files = pass.files();
  PhoneFind find;
  QVRESULT result = UnlessLost(files.Find(NormalizeDevicePath(folder), find));
  if (Failed(result)) return result;
  PhoneFileInfo file;
  while (!pass.cancelled() && Succeeded(result = UnlessLost(find.NextFile(file)))) {
    if (MatchesMask(file.name, masks)) continue;
    FileRecord record = {.folder = String(folder), .name = file.name};
    const QVRESULT read = UnlessLost(ReadPhoneFile(files, record, pass.handler()));
    if (Succeeded(read)) {
      pass.file().WriteFileRecord(record);
      ++count;
    } else {
      pass.ReportFailure(read, part);
      ThrowIfFailed(CDEHandlerBase::FilterResult(read));
      if (stop_at_unreadable) return read;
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
      result = Retry(
          {kLinkBusy}, [&] { return files.SetCurrentFolder(record.folder); }, &pass.handler());
      if (IsMissingFolder(result)) result = CreateFolderPath(files, record.folder);
    }
  }
  if (Succeeded(result)) {
    // The file holds the time in UTC, and the phone takes a written file's time as local.
    const PhoneFileInfo file = {.name = record.name,
                                .attributes = record.attributes,
                                .modified = ToLocalFileTime(record.time),
                                .mime_type = record.mime_type};
    result = Retry(
        {kNotReadyToWrite}, [&] { return files.Write(file, record.folder, record.data); },
        &pass.handler());
  }
  UnlessLost(result);
  if (Succeeded(result)) {
    String path;
    if (Succeeded(AppendPath(path, record.folder, record.name))) written.push_back(path);
  }
  return result;
}

void StoreListingFiles(KelPass& pass, const VEXUAPI_FOLDER_CONTENT& tree, DWORD part,
                       DWORD& count) {
  const String folder(ViewOf(tree.path));
  for (const VEXUAPI_FILE_INFO& file : FilesOf(tree)) {
    pass.handler().ThrowIfCancelled();
    FileRecord record = {.folder = folder, .name = String(ViewOf(file.name))};
    const QVRESULT read = UnlessLost(ReadPhoneFile(pass.files(), record, pass.handler()));
    if (Succeeded(read)) {
      pass.file().WriteFileRecord(record);
      ++count;
      pass.ReportProgress(part);
    } else {
      pass.ReportFailure(read, part);
      ThrowIfFailed(CDEHandlerBase::FilterResult(read));
    }
  }
  for (const VEXUAPI_FOLDER_CONTENT& below : SubFoldersOf(tree)) {
    StoreListingFiles(pass, below, part, count);
  }
}

void WriteFolderPaths(KelPass& pass, const VEXUAPI_FOLDER_CONTENT& tree, DWORD& count) {
  for (const VEXUAPI_FOLDER_CONTENT& below : SubFoldersOf(tree)) {
    pass.handler().ThrowIfCancelled();
    pass.file().WriteString(ViewOf(below.path));
    ++count;
    WriteFolderPaths(pass, below, count);
  }
}

QVRESULT ListPhoneFolder(KelPass& pass, StringView folder, PhoneListing& tree) {
  return UnlessLost(
      pass.files().List(VEXU_LIST_TREE_WITH_FILES, NormalizeDevicePath(folder), tree));
}

QVRESULT ClearPhoneFolder(KelPass& pass, StringView folder) {
  PhoneFileSystem& files = pass.files();
  const String path = WithFinalBackslash(NormalizeDevicePath(folder));
  std::vector<String> file_names, folder_names;
  {
    PhoneFind find;
    QVRESULT result = UnlessLost(files.Find(path, find));
    if (Failed(result)) return result;
    for (PhoneFileInfo file; Succeeded(UnlessLost(find.NextFile(file)));) {
      if (!file.name.empty()) file_names.push_back(file.name);
    }
    for (PhoneFolderInfo below; Succeeded(UnlessLost(find.NextFolder(below)));) {
      if (!below.name.empty()) folder_names.push_back(below.name);
    }
  }
  QVRESULT result = QV_OK;
  for (const String& name : file_names) {
    pass.handler().ThrowIfCancelled();
    result = UnlessLost(files.Delete(name, path));
    if (Failed(result)) break;
  }
  // A file that the phone keeps is no reason to leave the folders below it full.
  result = CDEHandlerBase::FilterResult(result);
  if (Failed(result)) return result;
  for (const String& name : folder_names) {
    pass.handler().ThrowIfCancelled();
    ClearPhoneFolder(pass, Concat(path, name));
    result = UnlessLost(files.DeleteFolder(name, path));
    if (Failed(result)) return CDEHandlerBase::FilterResult(result);
  }
  return QV_OK;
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

DWORD CheckFileRecords(CFileAccess& file, DWORD count) {
  for (DWORD held = 0; held < count; ++held) {
    FileRecord record;
    const QVRESULT result = file.ReadFileRecord(record);
    if (result == QV_ERR_FILE_CORRUPT) ThrowError(result);
    if (Succeeded(result) && record.folder.empty()) return held;  // The end of the list.
  }
  return count;
}

QVRESULT ForEachStoredFile(KelPass& pass, DWORD count, DWORD part,
                           const std::function<QVRESULT(const FileRecord&)>& restore) {
  pass.progress().InitProgressStep(count);
  QVRESULT result = QV_OK;
  for (; count > 0 && Succeeded(result) && !pass.cancelled(); --count) {
    FileRecord record;
    result = pass.file().ReadFileRecord(record);
    if (Succeeded(result) && record.folder.empty()) break;
    if (Succeeded(result)) result = restore(record);
    if (Failed(result)) {
      pass.ReportFailure(result, part);
    } else {
      pass.ReportProgress(part);
    }
    result = CDEHandlerBase::FilterResult(result);
  }
  pass.handler().ThrowIfCancelled();
  return result;
}

}  // namespace qvapi
