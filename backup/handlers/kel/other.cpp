// The other content: the files of the phone's built-in folders, each folder in a sub-section of
// its own. A restore leaves in those folders only what it wrote, and what the masks spare.
#include <qvapi/file_info.h>

#include "backup/core/phone_path.h"
#include "backup/handlers/kel/phone_files.h"
#include "backup/handlers/kel/settings.h"

namespace qvapi {
namespace {

constexpr DWORD kFolderPart = 2;  // Value 1 of the notifications about folders.

// Of some folders only the sub-folders that the user may write to are backed up.
constexpr DWORD kBackedUpFolder = VEXU_ATTRIBUTE_WRITE;

constexpr StringView kApplicationMasks[] = {QVTEXT("*.jar"), QVTEXT("*.jad"), QVTEXT("*.swf")};

enum class Taken { kAlways, kWithMessageServer, kNever };

struct PredefinedFolder {
  DWORD id;
  StringView folder;  // Below the system drive; empty for the drive itself.
  Taken taken;
  MaskList backup_masks;
  bool marked_sub_folders_only;
  FolderMode restore_mode;
  MaskList kept_masks;  // What the restore does not delete from the folder itself.
  bool mirrored = true;
};

const PredefinedFolder kPredefinedFolders[] = {
    {0x305, QVTEXT("predefmenuapps\\predefmolbaxen\\"), Taken::kAlways, kApplicationMasks, false,
     FolderMode::kAsIs, kApplicationMasks},
    {0x308,
     QVTEXT("predefhiddenfolder\\predefmenus\\"),
     Taken::kAlways,
     {},
     false,
     FolderMode::kAsIs,
     {}},
    {0x309,
     QVTEXT("predefhiddenfolder\\usernote\\"),
     Taken::kAlways,
     {},
     false,
     FolderMode::kAsIs,
     {}},
    {0x30A,
     QVTEXT("predefgallery\\predefplaylist\\"),
     Taken::kAlways,
     {},
     false,
     FolderMode::kAsIs,
     {}},
    {0x30B, QVTEXT("predefcalendar\\"), Taken::kNever, {}, false, FolderMode::kAsIs, {}},
    {0x30C, QVTEXT("predefinfofolder\\"), Taken::kAlways, {}, false, FolderMode::kAsIs, {}},
    {0x30D, QVTEXT("predefdictionary\\"), Taken::kAlways, {}, false, FolderMode::kAsIs, {}},
    {0x30E, QVTEXT("predeffiledownload\\"), Taken::kAlways, {}, false, FolderMode::kAsIs, {}},
    {0x30F,
     QVTEXT("predefjava\\predefgames\\"),
     Taken::kWithMessageServer,
     {},
     false,
     FolderMode::kAsIs,
     kApplicationMasks},
    {0x310,
     QVTEXT("predefjava\\predefcollections\\"),
     Taken::kWithMessageServer,
     {},
     false,
     FolderMode::kAsIs,
     kApplicationMasks},
    {0x311,
     QVTEXT("predefjava\\"),
     Taken::kWithMessageServer,
     {},
     true,
     FolderMode::kCreate,
     kApplicationMasks},
    {0x315,
     QVTEXT("predefmenuapps\\predefemail\\"),
     Taken::kAlways,
     {},
     true,
     FolderMode::kAsIs,
     kApplicationMasks},
    // Written by other programs. It covers the whole drive, so the restore deletes nothing there.
    {0x320, {}, Taken::kNever, {}, false, FolderMode::kAsIs, {}, false},
};

bool HasMessageServer(const KelPass& pass) { return pass.device().message_server == QVTEXT("1"); }

String PathOf(const KelPass& pass, const PredefinedFolder& row) {
  return Concat(pass.device().system_drive, row.folder);
}

// The folder itself first, then the first-level sub-folders that its backup takes.
std::vector<String> CoveredFolders(KelPass& pass, const PredefinedFolder& row) {
  const String top = PathOf(pass, row);
  std::vector<String> folders = {top};
  PhoneListing tree;
  if (Failed(UnlessLost(pass.files().List(VEXU_LIST_TREE_WITH_FILES, top, tree))) || !tree) {
    return folders;
  }
  for (const VEXUAPI_FOLDER_CONTENT& below : SubFoldersOf(tree.root())) {
    const bool marked = DetailsOf(below).attributes & kBackedUpFolder;
    if (!row.marked_sub_folders_only || marked) folders.push_back(String(ViewOf(below.path)));
  }
  return folders;
}

// ---- Backup.

QVRESULT BackUpFolder(KelPass& pass, const PredefinedFolder& row) {
  CFileAccess& file = pass.file();
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kFolderPart});
  const QVRESULT result = CodeOfFailure([&] {
    file.BeginSubSection(row.id);
    file.WriteByte(kFileForm);
    const std::vector<String> folders = CoveredFolders(pass, row);
    PhoneListing tree;
    const QVRESULT listed =
        UnlessLost(pass.files().List(VEXU_LIST_TREE_WITH_FILES, folders[0], tree));
    if (Failed(listed)) return listed;
    pass.progress().InitProgressStep(tree ? DetailsOf(tree.root()).tree_file_count : 0);
    const uint64_t count_at = file.GetPosition();
    file.WriteDWord(0);
    DWORD count = 0;
    for (size_t index = 0; index < folders.size() && !pass.cancelled(); ++index) {
      const MaskList masks = index == 0 ? row.backup_masks : MaskList();
      const QVRESULT stored = StoreFolderFiles(pass, folders[index], masks, kFolderPart, count);
      if (Failed(stored)) return stored;
    }
    pass.handler().ThrowIfCancelled();
    if (count == 0) return QV_ERR_NOT_FOUND;
    file.RewriteAt(count_at, ByteWriter().U32(count).view());
    file.EndSubSection();
    return QV_OK;
  });
  if (Failed(result)) file.AbortSubSection();
  pass.ReportFailure(result, kFolderPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kFolderPart});
  return result;
}

// ---- Restore.

QVRESULT RestoreFolder(KelPass& pass, const PredefinedFolder& row) {
  CFileAccess& file = pass.file();
  if (Failed(file.FindSubSection(row.id))) return QV_OK;
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kFolderPart});
  const QVRESULT result = CodeOfFailure([&] {
    if (file.Fields().U8() != kFileForm) return QV_ERR_BAD_FILE_FORMAT;
    // A damaged sub-section is refused before anything is written.
    const DWORD count = file.Fields().U32();
    const uint64_t records = file.GetPosition();
    // A list that ends before its count may have lost files: nothing is deleted after it.
    const bool whole = CheckFileRecords(file, count) == count;
    file.TakeBackTo(records);

    std::vector<String> written;
    // A file that was not written back, or whose record could not be read, is no reason to delete
    // the phone's copy of it.
    DWORD written_back = 0;
    const QVRESULT restored =
        ForEachStoredFile(pass, count, kFolderPart, [&](const FileRecord& record) {
          const QVRESULT result = RestoreStoredFile(pass, record, row.restore_mode, written);
          written_back += Succeeded(result);
          return result;
        });
    const bool all_written = written_back == count;
    pass.handler().ThrowIfCancelled();
    if (Succeeded(restored) && all_written && !written.empty() && row.mirrored && whole) {
      const std::vector<String> folders = CoveredFolders(pass, row);
      CodeOfFailure([&] { RemoveUnrestoredFiles(pass, folders, written, row.kept_masks); });
    }
    return restored;
  });
  pass.ReportFailure(result, kFolderPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kFolderPart});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

// ---- Settings.

// The setting sets go through requests on the older phones, and where the phone keeps no setting
// files. Nothing when neither way works, with the failure in `failure`.
std::optional<SettingPart> ChooseSettingsForm(KelPass& pass, QVRESULT& failure) {
  if (pass.device().generation == QVTEXT("Vasp")) return SettingPart::kSets;
  QVRESULT folder = pass.EnsureFileSystem();
  if (Succeeded(folder)) {
    folder = UnlessLost(
        pass.files().SetCurrentFolder(Concat(pass.device().system_drive, kSettingsFolder)));
  }
  if (Succeeded(folder)) return SettingPart::kFiles;
  if (folder == QV_ERR_PATH_NOT_FOUND || folder == QV_ERR_DEVICE_NOT_SUPPORTED) {
    return SettingPart::kSets;
  }
  failure = pass.ReportFailure(folder, kSettingsPart);
  return std::nullopt;
}

QVRESULT BackUpSettings(KelPass& pass, DWORD id, SettingPart part, DWORD& stored) {
  CFileAccess& file = pass.file();
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = id});
  const QVRESULT result = CodeOfFailure([&] {
    file.BeginSubSection(id);
    const QVRESULT written = BackUpSettingPart(pass, part);
    if (Failed(written)) return written;
    pass.handler().ThrowIfCancelled();
    file.EndSubSection();
    return QV_OK;
  });
  if (Succeeded(result)) {
    ++stored;
  } else {
    file.AbortSubSection();
  }
  pass.ReportFailure(result, id);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = id});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

QVRESULT RestoreSettings(KelPass& pass, DWORD id) {
  CFileAccess& file = pass.file();
  if (Failed(file.FindSubSection(id))) return QV_OK;
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = id});
  const QVRESULT result =
      CodeOfFailure([&] { return RestoreSettingPart(pass, id, file.Fields().U8()); });
  pass.ReportFailure(result, id);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = id});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  // A part of an unknown form is skipped.
  return result == QV_ERR_BAD_FILE_FORMAT ? QV_OK : result;
}

}  // namespace

QVRESULT BackUpOther(KelPass& pass) {
  DWORD stored = 0;
  bool stop = false;
  QVRESULT result = QV_OK;
  if (const std::optional<SettingPart> settings = ChooseSettingsForm(pass, result)) {
    result = CDEHandlerBase::FilterResult(BackUpSettings(pass, kSettingsPart, *settings, stored));
  } else {
    stop = Failed(result);
    result = CDEHandlerBase::FilterResult(result);
  }
  for (const auto& [id, part] : {std::pair{kItemListsPart, SettingPart::kItemLists},
                                 std::pair{kGroupedPart, SettingPart::kGrouped}}) {
    if (Failed(result) || pass.cancelled()) break;
    result = CDEHandlerBase::FilterResult(BackUpSettings(pass, id, part, stored));
  }
  for (const PredefinedFolder& row : kPredefinedFolders) {
    if (stop || Failed(result) || pass.cancelled()) break;
    if (row.taken == Taken::kNever) continue;
    if (row.taken == Taken::kWithMessageServer && !HasMessageServer(pass)) continue;
    const QVRESULT folder = BackUpFolder(pass, row);
    if (Succeeded(folder)) ++stored;
    if (IsPhoneLost(folder) || folder == QV_ERR_CANCELLED) ThrowError(folder);
    stop = folder == QV_ERR_BUSY;  // The phone's file system will not serve further folders.
    result = CDEHandlerBase::FilterResult(folder);
  }
  pass.handler().ThrowIfCancelled();
  return Succeeded(result) && stored == 0 ? QV_ERR_NOT_FOUND : result;
}

QVRESULT RestoreOther(KelPass& pass) {
  QVRESULT result = QV_OK;
  for (const DWORD id : {kSettingsPart, kItemListsPart, kGroupedPart}) {
    if (Failed(result) || pass.cancelled()) break;
    result = CDEHandlerBase::FilterResult(RestoreSettings(pass, id));
  }
  for (const PredefinedFolder& row : kPredefinedFolders) {
    if (Failed(result) || pass.cancelled()) break;
    if (row.id == 0x30B) continue;
    result = CDEHandlerBase::FilterResult(RestoreFolder(pass, row));
  }
  return result;
}

}  // namespace qvapi
