// The messages and bookmarks of the phones that keep them as files.
#include "backup/core/phone_path.h"
#include "backup/handlers/common/phone_access.h"
#include "backup/handlers/kel/phone_files.h"

namespace qvapi {
namespace {

constexpr DWORD kMessageFilesPart = 1;     // Value 1 of the notifications about message folders,
constexpr DWORD kMessageSettingsPart = 2;  // and of those about the message settings.
constexpr DWORD kBookmarksPart = 1;

constexpr DWORD kMessageSettingsId = 0x303;
constexpr DWORD kMessageFoldersId = 0x304;

constexpr StringView kMessageSettingsFolder =
    QVTEXT("predefhiddenfolder\\umo_msg_platform\\settings\\");
constexpr StringView kFirstDrive = QVTEXT("\\\\C:\\");

// The numbered message folders. Folder 2 is emptied by a restore, but never backed up; the
// restore deletes those from 0x20 to 0x83 whole.
constexpr DWORD kLastMessageFolder = 0x97;
constexpr DWORD kUnstoredMessageFolder = 2;
constexpr DWORD kFirstWholeFolder = 0x20, kLastWholeFolder = 0x83;

String WithoutFinalBackslash(StringView path) {
  return String(path.ends_with('\\') ? path.substr(0, path.size() - 1) : path);
}

String MessageFolder(const KelPass& pass, DWORD number) {
  return Concat(pass.device().messages_folder, ToHex(number), QVTEXT("\\"));
}

// On the phone's system drive, or where that lacks it, on drive C.
String MessageSettingsFolder(KelPass& pass) {
  const String own = Concat(pass.device().system_drive, kMessageSettingsFolder);
  if (IsMissingFolder(UnlessLost(pass.files().SetCurrentFolder(own)))) {
    return Concat(kFirstDrive, kMessageSettingsFolder);
  }
  return own;
}

// Throws the failure that ends the content.
void BackUpMessageSettings(KelPass& pass) {
  CFileAccess& file = pass.file();
  file.BeginSubSection(kMessageSettingsId);
  pass.progress().InitProgressStep(100);
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kMessageSettingsPart});
  const QVRESULT result = CodeOfFailure([&] {
    const uint64_t count_at = file.GetPosition();
    file.WriteDWord(0);
    DWORD count = 0;
    ThrowIfFailed(
        StoreFolderFiles(pass, MessageSettingsFolder(pass), {}, kMessageSettingsPart, count, true));
    if (count == 0) ThrowError(QV_ERR_NOT_FOUND);  // The settings are needed.
    file.RewriteAt(count_at, ByteWriter().U32(count).view());
    file.EndSubSection();
  });
  if (Failed(result)) {
    file.AbortSubSection();
    pass.ReportFailure(result, kMessageSettingsPart);
    ThrowError(result);
  }
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kMessageSettingsPart});
}

QVRESULT BackUpMessageFolders(KelPass& pass) {
  CFileAccess& file = pass.file();
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kMessageFilesPart});
  const QVRESULT result = CodeOfFailure([&] {
    file.BeginSubSection(kMessageFoldersId);
    PhoneListing tree;
    ThrowIfFailed(ListPhoneFolder(pass, pass.device().messages_folder, tree));
    const bool has_folders = tree && !SubFoldersOf(tree.root()).empty();
    pass.progress().InitProgressStep(has_folders ? DetailsOf(tree.root()).tree_file_count : 0);
    const uint64_t count_at = file.GetPosition();
    file.WriteDWord(0);
    DWORD count = 0;
    for (DWORD number = 1; number <= kLastMessageFolder; ++number) {
      pass.handler().ThrowIfCancelled();
      if (number == kUnstoredMessageFolder) continue;
      const String folder = MessageFolder(pass, number);
      if (Failed(UnlessLost(pass.files().SetCurrentFolder(folder)))) continue;
      PhoneListing numbered;
      ThrowIfFailed(ListPhoneFolder(pass, folder, numbered));
      if (numbered) StoreListingFiles(pass, numbered.root(), kMessageFilesPart, count);
    }
    if (count == 0) ThrowError(QV_ERR_NOT_FOUND);
    file.RewriteAt(count_at, ByteWriter().U32(count).view());
    file.EndSubSection();
  });
  if (Failed(result)) file.AbortSubSection();
  pass.ReportFailure(result, kMessageFilesPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kMessageFilesPart});
  return result;
}

// Empties the numbered message folders, and deletes those that a restore brings back whole.
void ClearNumberedMessageFolders(KelPass& pass) {
  PhoneFileSystem& files = pass.files();
  for (DWORD number = 1; number <= kLastMessageFolder; ++number) {
    pass.handler().ThrowIfCancelled();
    const String folder = MessageFolder(pass, number);
    if (Failed(UnlessLost(files.SetCurrentFolder(folder)))) continue;
    PhoneListing tree;
    if (Failed(ListPhoneFolder(pass, folder, tree)) || !tree) continue;
    const bool whole = number >= kFirstWholeFolder && number <= kLastWholeFolder;
    if (whole && SubFoldersOf(tree.root()).empty()) {
      String parent, name;
      if (Succeeded(SplitPath(folder, parent, name, true))) {
        UnlessLost(files.DeleteFolder(WithoutFinalBackslash(name), parent));
      }
      continue;
    }
    for (const VEXUAPI_FILE_INFO& file : FilesOf(tree.root())) {
      if (Failed(UnlessLost(files.Delete(ViewOf(file.name), folder)))) break;
    }
  }
}

// A message folder from another phone, whose Messages folder lay elsewhere, moves into this one's.
FileRecord Relocated(const KelPass& pass, FileRecord record) {
  const String messages = ToLowerAscii(pass.device().messages_folder);
  if (ToLowerAscii(WithFinalBackslash(record.folder)).starts_with(messages)) return record;
  String parent, last;
  if (Succeeded(SplitPath(WithFinalBackslash(record.folder), parent, last, true))) {
    record.folder = Concat(pass.device().messages_folder, WithoutFinalBackslash(last));
  }
  return record;
}

// Reads the count of a sub-section of stored files, and checks its records.
DWORD CheckedFileCount(CFileAccess& file) {
  const DWORD count = file.Fields().U32();
  const uint64_t records = file.GetPosition();
  CheckFileRecords(file, count);
  file.TakeBackTo(records);
  return count;
}

}  // namespace

QVRESULT BackUpMessageFiles(KelPass& pass) {
  pass.file().WriteByte(kFileForm);
  BackUpMessageSettings(pass);
  const QVRESULT result = BackUpMessageFolders(pass);
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

QVRESULT RestoreMessageFiles(KelPass& pass) {
  CFileAccess& file = pass.file();
  // Both sub-sections are checked before the phone is changed.
  for (const DWORD id : {kMessageSettingsId, kMessageFoldersId}) {
    if (Succeeded(file.FindSubSection(id))) CheckedFileCount(file);
  }
  const String settings = MessageSettingsFolder(pass);
  QVRESULT result = UnlessLost(pass.files().SetCurrentFolder(settings));
  if (Failed(result)) return result;
  result = file.FindSubSection(kMessageSettingsId);
  if (Failed(result)) return result;

  std::vector<String> written;
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kMessageSettingsPart});
  result = ForEachStoredFile(pass, CheckedFileCount(file), kMessageSettingsPart,
                             [&](const FileRecord& record) {
                               return RestoreStoredFile(pass, record, FolderMode::kAsIs, written);
                             });
  pass.ReportFailure(result, kMessageSettingsPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kMessageSettingsPart});
  if (Failed(result)) return result;

  if (Failed(file.FindSubSection(kMessageFoldersId))) return QV_OK;
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kMessageFilesPart});
  ClearNumberedMessageFolders(pass);
  result = ForEachStoredFile(
      pass, CheckedFileCount(file), kMessageFilesPart, [&](const FileRecord& record) {
        return RestoreStoredFile(pass, Relocated(pass, record), FolderMode::kCreate, written);
      });
  pass.ReportFailure(result, kMessageFilesPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kMessageFilesPart});
  return result;
}

QVRESULT BackUpBookmarkFiles(KelPass& pass) {
  CFileAccess& file = pass.file();
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kBookmarksPart});
  file.WriteByte(kFileForm);
  const QVRESULT result = CodeOfFailure([&] {
    PhoneListing tree;
    ThrowIfFailed(ListPhoneFolder(pass, pass.device().bookmarks_folder, tree));
    if (!tree) ThrowError(QV_ERR_NOT_FOUND);
    pass.progress().InitProgressStep(DetailsOf(tree.root()).tree_file_count);
    DWORD folders = 0, files = 0;
    const uint64_t folders_at = file.GetPosition();
    file.WriteDWord(0);
    WriteFolderPaths(pass, tree.root(), folders);
    file.RewriteAt(folders_at, ByteWriter().U32(folders).view());
    const uint64_t files_at = file.GetPosition();
    file.WriteDWord(0);
    StoreListingFiles(pass, tree.root(), kBookmarksPart, files);
    file.RewriteAt(files_at, ByteWriter().U32(files).view());
    if (folders == 0 && files == 0) ThrowError(QV_ERR_NOT_FOUND);
  });
  pass.ReportFailure(result, kBookmarksPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kBookmarksPart});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

QVRESULT RestoreBookmarkFiles(KelPass& pass) {
  CFileAccess& file = pass.file();
  // The folders and the records are checked before the phone is cleared.
  std::vector<String> folders;
  for (DWORD count = file.Fields().U32(); count > 0; --count) {
    folders.push_back(file.Fields().Text());
  }
  const DWORD count = CheckedFileCount(file);

  QVRESULT result =
      CDEHandlerBase::FilterResult(ClearPhoneFolder(pass, pass.device().bookmarks_folder));
  if (Failed(result)) return result;
  for (const String& folder : folders) {
    pass.handler().ThrowIfCancelled();
    String parent, name;
    if (folder.empty() || Failed(SplitPath(NormalizeDevicePath(folder), parent, name, true))) {
      continue;
    }
    if (!IsSafePhoneFolder(parent) || !IsSafePhoneName(name)) return QV_ERR_BAD_FILE_NAME;
    result = UnlessLost(EnsureFolder(pass.files(), WithoutFinalBackslash(name), parent));
    if (Failed(result)) return result;
  }
  std::vector<String> written;
  return ForEachStoredFile(pass, count, kBookmarksPart, [&](const FileRecord& record) {
    return RestoreStoredFile(pass, record, FolderMode::kCreate, written);
  });
}

}  // namespace qvapi
