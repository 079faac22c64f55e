// A smartphone's synchronised files. The phone's database lists and reads them; the only items
// that a caller can write are playlists, into the folders of playlists and albums.
#pragma once

#include "content/mav/pim_sync_base.h"

namespace qvapi {

class CMavFileSyncContent final : public CPIMSyncConnBase {
 public:
  ContentType GetContentType() const override { return ContentType::kFiles; }

  // Accepted when buffered, and refused as each is performed.
  QVRESULT CheckFolderOperationSupport() override { return QV_OK; }

  // Options 1, with what CA_LIST_FILE_REFRESH_MASK chooses refreshed first.
  Success GetFolderInfo(Folder& root) override {
    return GetFolderInfo2(CA_LIST_DATABASE_FIRST, root);
  }
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;

  // Also empties the size word.
  Success FreeItemData(ItemData data) override;

  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  Success DeleteItem(const ItemRef& item) override;

 private:
  void RequireDatabase() const;

  // An identifier of another device or content is refused with QV_ERR_INVALID_PARAMETER.
  Uid ResolveFileUid(const ItemRef& item) const;
};

}  // namespace qvapi
