// The folder tree of a feature phone's bookmarks, and the changes to it.
#include "content/core/folder_path.h"
#include "content/kel/bookmarks/bookmarks.h"

namespace qvapi {
namespace {

constexpr WCHAR kSeparator = '\\';

// A folder's name from the phone, before it enters a path.
bool IsPlainName(StringView name) {
  return !name.empty() && name != QVTEXT(".") && name != QVTEXT("..") &&
         name.find(kSeparator) == StringView::npos;
}

String JoinPath(std::span<const String> parts) {
  String path;
  for (const String& part : parts) {
    if (!path.empty()) path += kSeparator;
    path += part;
  }
  return path;
}

// The uid under which the database keeps a folder; the root's is 0.
Uid FolderUid(std::span<const String> parts) {
  if (parts.empty()) return 0;
  return MakePathUid(parts.back(), JoinPath(parts)).value_or(0);
}

}  // namespace

// ---- The tree.

Success CKelBookmarkContent::GetFolderInfo(Folder& root) {
  RequireSession();
  folder_table().Clear();
  Folder tree = MakeRootFolder(kBookmarkFolderAttributes);
  ReadFolderTree({}, tree);
  RegisterFolderInfoTree(tree);
  RegisterFolderTree(tree);  // The mirror's failure does not fail the listing.
  root = std::move(tree);
  return QV_OK;
}

Success CKelBookmarkContent::GetFolderInfo2(DWORD options, Folder& root) {
  if (FolderInfoFromDatabase(options, FolderDepth::kTree, root, kBookmarkFolderAttributes)) {
    return QV_OK;
  }
  GetFolderInfo(root);
  return ThrowIfFailed(LoadFolderTreeIDs(root));
}

// The first failure anywhere below ends the walk, so that no caller takes a cut tree for whole.
void CKelBookmarkContent::ReadFolderTree(StringView relative_path, Folder& parent) {
  {
    files_.Refresh();
    PhoneFind find;
    ThrowIfFailed(files_.Find(FullPath(relative_path), find));
    for (;;) {
      PhoneFolderInfo found;
      const QVRESULT next = find.NextFolder(found);
      if (next == QV_ERR_NO_MORE_ITEMS) break;
      ThrowIfFailed(next);
      if (!IsPlainName(found.name)) continue;
      parent.subfolders.push_back({.attributes = kBookmarkFolderAttributes,
                                   .name = found.name,
                                   .path = Concat(relative_path, found.name)});
    }
  }
  for (Folder& child : parent.subfolders) ReadFolderTree(child.path + kSeparator, child);
}

Success CKelBookmarkContent::AddPendingFolder(DWORD temporary_id, StringView path) {
  // The identifier that a listing will give the folder, so that what is written into it before
  // then is mirrored under it.
  const std::vector<String> parts =
      IsBookmarkRootPath(path) ? std::vector<String>() : SplitFolderPath(path);
  CFolderIDData folder{.id = temporary_id,
                       .type_word = temporary_id,
                       .name = parts.empty() ? kRootFolderName : parts.back(),
                       .path = parts.empty() ? kRootFolderName : JoinPath(parts),
                       .item_id = MakeId(FolderUid(parts))};
  folder_table().AddFolder(std::move(folder));
  return QV_OK;
}

// ---- Creating.

Success CKelBookmarkContent::CreateFolder(const ItemRef&, const String& path) {
  RequireSession();
  if (path.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (IsBookmarkRootPath(path)) {
    if (!folder_table().FindFolderByPath(kRootFolderName)) ThrowError(QV_ERR_NOT_FOUND);
    return QV_OK;
  }

  const QVRESULT present = files_.SetCurrentFolder(FullPath(path));
  if (present == QV_OK) {
    // The buffer's own record of the folder counts as knowing it.
    const bool known = folder_table().FindFolderByPath(JoinPath(SplitFolderPath(path))).has_value();
    ThrowError(known ? QV_ERR_FOLDER_EXISTS : QV_ERR_NOT_FOUND);
  }
  if (present != QV_ERR_PATH_NOT_FOUND) return ThrowIfFailed(present);
  return CreateFolderLevels(path);
}

// Makes each level that is missing, from the top, and registers it in the database.
QVRESULT CKelBookmarkContent::CreateFolderLevels(StringView path) {
  ThrowIfFailed(files_.SetCurrentFolder(root_path_));
  const std::vector<String> parts = SplitFolderPath(path);
  String current = root_path_;
  QVRESULT result = QV_OK;
  for (size_t level = 0; level < parts.size(); ++level) {
    const std::span<const String> made(parts.data(), level + 1);
    result = files_.CreateFolder(parts[level], {});
    if (result == QV_OK && opened()) {
      database().CreateDatabaseFolder(FolderUid(made), parts[level], FolderUid(made.first(level)));
    } else if (result != QV_OK && result != QV_ERR_FOLDER_EXISTS) {
      return ThrowIfFailed(result);
    }
    if (level + 1 == parts.size()) break;
    current += parts[level] + kSeparator;
    ThrowIfFailed(files_.SetCurrentFolder(current));
  }
  // A last level that was there already is the answer too.
  return ThrowIfFailed(result);
}

// ---- Deleting and renaming.

Success CKelBookmarkContent::DeleteFolder(const ItemRef& reference) {
  RequireSession();
  const CFolderIDData folder = folder_table().Get(reference.folder_id);
  if (reference.folder_id == 0 || IsBookmarkRootPath(folder.path)) {
    ThrowError(QV_ERR_FOLDER_PROTECTED);
  }
  ThrowIfFailed(files_.SetCurrentFolder(root_path_));
  DeleteSubfolders(FullPath(folder.path));

  const QVRESULT deleted = ThrowIfFailed(files_.DeleteFolder(folder.path, {}));
  folder_table().Remove(folder.id);
  if (opened()) database().DeleteDatabaseFolder(folder.uid());
  return deleted;
}

// The phone deletes only folders without sub-folders, so the deepest go first. Throws the phone's
// refusal; a failure to find them leaves the refusal to the folder's own deletion.
void CKelBookmarkContent::DeleteSubfolders(StringView location) {
  String previous;
  for (;;) {
    String deepest;
    if (Failed(FindDeepestFolder(location, deepest)) || deepest.empty()) return;
    if (deepest == previous) ThrowError(QV_ERR_FOLDER_REFUSED);  // The phone kept it.
    const size_t separator = deepest.rfind(kSeparator);
    ThrowIfFailed(
        files_.DeleteFolder(deepest.substr(separator + 1), deepest.substr(0, separator + 1)));
    previous = std::move(deepest);
  }
}

// Follows the first sub-folder down. `deepest` stays empty when the start has none.
QVRESULT CKelBookmarkContent::FindDeepestFolder(StringView start, String& deepest) {
  files_.Refresh();
  String current(start);
  for (;;) {
    PhoneFind find;
    if (const QVRESULT begun = files_.Find(current, find); Failed(begun)) return begun;
    PhoneFolderInfo found;
    const QVRESULT next = find.NextFolder(found);
    if (next == QV_ERR_NO_MORE_ITEMS) return QV_OK;
    if (Failed(next)) return next;
    if (!IsPlainName(found.name)) return QV_ERR_FAILED;
    current = Concat(current, StringView(&kSeparator, 1), found.name);
    deepest = current;
  }
}

Success CKelBookmarkContent::RenameFolder(const ItemRef& reference, const String& name) {
  RequireSession();
  const CFolderIDData folder = folder_table().Get(reference.folder_id);
  if (IsBookmarkRootPath(folder.path)) ThrowError(QV_ERR_FOLDER_PROTECTED);
  std::vector<String> parts = SplitFolderPath(folder.path);
  if (parts.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);

  const String old_name = std::move(parts.back());
  parts.pop_back();
  String parent = root_path_;
  for (const String& part : parts) parent += part + kSeparator;
  // The table and the database learn of the new name with the next listing.
  return ThrowIfFailed(files_.RenameFolder(old_name, name, parent));
}

}  // namespace qvapi
