// The bookmarks of a smartphone, in folders that the data-store handler lists by their paths.
#pragma once

#include "content/mav/pim_sync_base.h"

namespace qvapi {

class CMavBookmarkContent final : public CPIMSyncConnBase {
 public:
  ContentType GetContentType() const override { return ContentType::kBookmarks; }
  QVRESULT CheckFolderOperationSupport() override { return QV_OK; }
  Success GetContentCapability(DWORD target, String& document) override;

  Success PrepareFolderInfo() override { return RefreshContent(0); }
  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;

  // The phone's part asks the handler as it is, with no refresh.
  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

  Success CreateFolder(const ItemRef& folder, const String& path) override;
  Success DeleteFolder(const ItemRef& folder) override;
  Success RenameFolder(const ItemRef& folder, const String& name) override;

 private:
  // The handler's name for a folder: its path, and none for the root.
  std::optional<String> HandlerFolder(DWORD folder_id);
};

// The tree of the handler's folders, which it lists by their paths in any order. Folders at the
// top have their own attributes. Throws QV_ERR_NOT_FOUND for a folder whose parent is not listed.
Folder BuildBookmarkFolderTree(std::span<const StoreFolder> listed, StringView device_id);

}  // namespace qvapi
