#include "content/core/folder_tree.h"

#include "content/core/items/arrays.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

// The nodes of an array lie `size` bytes apart, which is less than the struct in the short form.
CA_FOLDER_INFO& NodeAt(CA_FOLDER_INFO* array, size_t index, DWORD size) {
  return *reinterpret_cast<CA_FOLDER_INFO*>(reinterpret_cast<BYTE*>(array) + index * size);
}

// `home` is where the node will lie when the caller has it.
void FillNode(const Folder& folder, DWORD size, CA_FOLDER_INFO& node, CA_FOLDER_INFO* home) {
  node.size = size;
  node.folder_id = folder.id;
  node.attributes = folder.attributes;
  node.name = NewBstrOrNull(folder.name);
  node.path = NewBstrOrNull(folder.path);
  if (size == CA_FOLDER_INFO_SIZE) node.id = folder.item_id;

  const size_t count = folder.subfolders.size();
  node.subfolders = reinterpret_cast<CA_FOLDER_INFO*>(HeapBlock<BYTE>(count * size).release());
  node.subfolder_count = static_cast<DWORD>(count);
  for (size_t index = 0; index < count; ++index) {
    CA_FOLDER_INFO& child = NodeAt(node.subfolders, index, size);
    child.parent = home;
    FillNode(folder.subfolders[index], size, child, &child);
  }
}

void FreeNode(CA_FOLDER_INFO& node, DWORD size) {
  SafeSysFreeString(node.name);
  SafeSysFreeString(node.path);
  const size_t count = node.subfolder_count;
  if (count != 0 && count <= SIZE_MAX / size && IsReadable(node.subfolders, count * size)) {
    for (size_t index = 0; index < count; ++index) {
      FreeNode(NodeAt(node.subfolders, index, size), size);
    }
    FreeHeapBlock(node.subfolders, /*wipe=*/true);
  }
  std::memset(&node, 0, size);
  node.size = size;
}

}  // namespace

void RequireFolderInfoSize(const CA_FOLDER_INFO& record) {
  if (record.size != CA_FOLDER_INFO_SIZE && record.size != CA_FOLDER_INFO_SIZE_SHORT) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
}

void ExportFolderTree(const Folder& root, CA_FOLDER_INFO& record) {
  const DWORD size = record.size;
  CA_FOLDER_INFO built{};
  ScopeExit undo([&] { FreeNode(built, size); });
  FillNode(root, size, built, &record);
  undo.Dismiss();
  std::memcpy(&record, &built, size);
}

void FreeFolderTree(CA_FOLDER_INFO& record) { FreeNode(record, record.size); }

}  // namespace qvapi
