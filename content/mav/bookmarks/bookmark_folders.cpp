// The folder tree of a smartphone's bookmarks, and the changes to it.
#include <algorithm>
#include <map>

#include "content/core/folder_path.h"
#include "content/kel/bookmarks/bookmarks.h"
#include "content/mav/bookmarks/bookmarks.h"

namespace qvapi {
namespace {

// What the handler's listing holds is folders from its second element on.
constexpr size_t kUnusedListingElements = 1;

struct ListedFolder {
  const StoreFolder* listed;
  std::vector<String> parts;
};

// A folder of the tree being built, which finds its children by their positions.
struct TreeNode {
  Folder folder;
  std::vector<size_t> children = {};
};

Folder Assemble(std::vector<TreeNode>& nodes, size_t index) {
  Folder folder = std::move(nodes[index].folder);
  for (const size_t child : nodes[index].children) {
    folder.subfolders.push_back(Assemble(nodes, child));
  }
  return folder;
}

String ParentPathOf(const std::vector<String>& parts) {
  String path;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i != 0) path += '\\';
    path += parts[i];
  }
  return path;
}

}  // namespace

// Shallower folders go first, so that every parent is in place before its children; among equals
// the handler's order stays.
Folder BuildBookmarkFolderTree(std::span<const StoreFolder> listed, StringView device_id) {
  std::vector<ListedFolder> folders;
  for (const StoreFolder& folder : listed) {
    if (!folder.path.empty()) folders.push_back({&folder, SplitFolderPath(folder.path)});
  }
  std::ranges::stable_sort(folders, {},
                           [](const ListedFolder& folder) { return folder.parts.size(); });

  std::vector<TreeNode> nodes;
  nodes.push_back({{.attributes = kBookmarkFolderAttributes,
                    .name = kRootFolderName,
                    .path = kRootFolderName,
                    .item_id = MakeItemId(device_id, ContentType::kBookmarks, 0)}});
  std::map<String, size_t> by_path;  // Letter case does not matter.
  for (const ListedFolder& folder : folders) {
    const bool top = folder.parts.size() == 1;
    size_t parent = 0;
    if (!top) {
      const auto found = by_path.find(ToLower(ParentPathOf(folder.parts)));
      if (found == by_path.end()) ThrowError(QV_ERR_NOT_FOUND);
      parent = found->second;
    }
    const auto number = static_cast<Uid>(folder.listed->number);
    nodes[parent].children.push_back(nodes.size());
    by_path.emplace(ToLower(folder.listed->path), nodes.size());
    nodes.push_back({{.attributes = top ? kItemFolderAttributes : kBookmarkFolderAttributes,
                      .name = top ? folder.listed->path : folder.parts.back(),
                      .path = folder.listed->path,
                      .item_id = MakeItemId(device_id, ContentType::kBookmarks, number)}});
  }
  return Assemble(nodes, 0);
}

Success CMavBookmarkContent::GetFolderInfo(Folder& root) {
  folder_table().Clear();
  const std::optional<std::vector<StoreFolder>> listed = GetDataStoreHandler().ListFolders();
  if (!listed) return QV_OK;  // A listing of another type.
  const size_t unused = std::min(listed->size(), kUnusedListingElements);
  Folder tree = BuildBookmarkFolderTree(std::span(*listed).subspan(unused), device_id());
  RegisterFolderInfoTree(tree);
  root = std::move(tree);
  return QV_OK;
}

Success CMavBookmarkContent::GetFolderInfo2(DWORD options, Folder& root) {
  if (FolderInfoFromDatabase(options, FolderDepth::kTree, root, kBookmarkFolderAttributes)) {
    return QV_OK;
  }
  RefreshContent(options);
  return GetFolderInfo(root);
}

// Each level that the phone lacks becomes an operation of its own. A level that the handler
// refuses is left out, and the others go on; the operation fails as the last level did.
Success CMavBookmarkContent::CreateFolder(const ItemRef&, const String& path) {
  if (path.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (IsBookmarkRootPath(path)) {
    if (!folder_table().FindFolderByPath(kRootFolderName)) ThrowError(QV_ERR_NOT_FOUND);
    return QV_OK;
  }
  const std::optional<DWORD> known = folder_table().FindFolderByPath(path);
  if (known && !IsTemporaryId(*known)) return QV_OK;

  const std::vector<String> parts = SplitFolderPath(path);
  const DataStore store = GetDataStoreHandler();
  String level;
  QVRESULT last = QV_OK;
  for (const String& part : parts) {
    if (!level.empty()) level += '\\';
    level += part;
    last = CodeOfFailure([&] {
      if (!store.HasFolder(level)) {
        QueueOperation({.action = PIM_ACTION_CREATE_FOLDER, .argument = level});
      }
    });
  }
  ThrowIfFailed(last);
  return QV_OK;
}

Success CMavBookmarkContent::DeleteFolder(const ItemRef& folder) {
  const String path = folder_table().Get(folder.folder_id).path;
  QueueOperation({.action = PIM_ACTION_DELETE_FOLDER, .target = path, .argument = path});
  return QV_OK;
}

Success CMavBookmarkContent::RenameFolder(const ItemRef& folder, const String& name) {
  RenameHandlerFolder(folder_table().Get(folder.folder_id).path, name);
  return QV_OK;
}

}  // namespace qvapi
