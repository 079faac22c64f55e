#include "tests/support/item_count.h"

#include <cstdint>
#include <functional>
#include <set>

#include "platform/text.h"
#include "tests/support/content_client.h"

namespace qvtest {

std::map<std::string, size_t> ItemsByFolder(const WCHAR* device_id, DWORD target) {
  std::map<std::string, size_t> items;
  const std::map<std::string, size_t> failed = {{"failed", 0}};
  QVRESULT result = QV_OK;
  const auto client = ContentClient::Open(device_id, target, result);
  // A phone without the content holds none of it.
  if (!client) {
    const bool lacks = result == QV_ERR_DEVICE_NOT_SUPPORTED || result == QV_ERR_NOT_SUPPORTED;
    return lacks ? std::map<std::string, size_t>() : failed;
  }
  // A smartphone knows its message folders once a listing has brought its copy up to date.
  const bool messages = target == CA_CONTENT_SMS || target == CA_CONTENT_MMS;
  if (messages) client->List(0);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  if (QV_FAILED(CAGetFolderInfo(client->connection(), &root))) return failed;
  std::set<std::string> seen;
  bool ok = true;
  const std::function<void(const CA_FOLDER_INFO&)> walk = [&](const CA_FOLDER_INFO& folder) {
    // Messages are kept in the folders below the root alone.
    if (messages && !folder.parent && folder.subfolder_count > 0) {
      for (DWORD i = 0; folder.subfolders && i < folder.subfolder_count; ++i) {
        walk(folder.subfolders[i]);
      }
      return;
    }
    const ItemsAnswer listed = client->List(folder.folder_id);
    if (QV_FAILED(listed.result) && listed.result != QV_ERR_NOT_FOUND) ok = false;
    const std::string path = folder.parent ? qvapi::ToUtf8(qvapi::ViewOf(folder.path)) : "";
    for (const Item& item : listed.items) {
      if (seen.insert(item.HexId()).second) ++items[path];
    }
    for (DWORD i = 0; folder.subfolders && i < folder.subfolder_count; ++i) {
      walk(folder.subfolders[i]);
    }
  };
  walk(root);
  CAFreeFolderInfoStructure(&root);
  return ok ? items : failed;
}

size_t ItemCount(const WCHAR* device_id, DWORD target) {
  const std::map<std::string, size_t> items = ItemsByFolder(device_id, target);
  if (items.contains("failed")) return SIZE_MAX;
  size_t count = 0;
  for (const auto& [folder, in_folder] : items) count += in_folder;
  return count;
}

}  // namespace qvtest
