#include "content/kel/kel_content.h"

namespace qvapi {
namespace {

bool IsEmptyText(ItemData data) { return data.IsVersit() && data.As<CA_DATA_VERSIT>().length == 0; }

}  // namespace

Success CKelContentBase::GetFolderInfo(Folder& root) {
  root = MakeRootFolder();
  RegisterFolderInfoTree(root);
  if (opened() && Failed(database().CheckDatabaseFolder())) ThrowIfFailed(RegisterFolderTree(root));
  return QV_OK;
}

Success CKelContentBase::GetFolderInfo2(DWORD options, Folder& root) {
  if (FolderInfoFromDatabase(options, depth_, root)) return QV_OK;
  GetFolderInfo(root);
  return ThrowIfFailed(LoadFolderTreeIDs(root));
}

Success CKelContentBase::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  BeginListing();
  const CFolderIDData folder = folder_table().Get(folder_id);
  if (!IsListable(folder)) ThrowError(QV_ERR_NOT_FOUND);
  if (ListFromDatabase(folder_id, folder.uid(), options, items)) return QV_OK;
  const QVRESULT result = CodeOfFailure([&] { return ListFromPhone(folder, items); });
  WaitForNotifications();
  return ThrowIfFailed(result);
}

bool CKelContentBase::IsMirrorCurrent(const ListedItem& item) {
  CDBCmdItemData stored;
  return item.stamp != 0 && database().ReadItemRecord(item.uid, stored) == QV_OK &&
         stored.stamp == item.stamp;
}

QVRESULT CKelContentBase::MirrorListing(Uid folder_uid, std::span<const ListedItem> listed,
                                        const MirrorSource& source) {
  if (!opened()) return QV_OK;

  std::vector<Uid> present;
  std::vector<OwnedItem> records;  // What the batch points to.
  DBItemBatch batch;
  for (const ListedItem& item : listed) {
    present.push_back(item.uid);
    if (IsMirrorCurrent(item)) continue;
    const ItemData data = records.emplace_back(GetContentType(), source.format).data();
    const QVRESULT read = CodeOfFailure([&] { return source.read(item, data); });
    if (Failed(read) && source.is_fatal && source.is_fatal(read)) ThrowError(read);
    if (read == QV_OK && !IsEmptyText(data))
      batch.push_back({item.uid, data, item.stamp, item.name});
  }

  if (!batch.empty()) ThrowIfFailed(database().WriteItemsToDatabase(folder_uid, batch));
  PurgeDeletedItems(folder_uid, present);
  return QV_OK;
}

QVRESULT CKelContentBase::MirrorListing(Uid folder_uid, std::span<const Uid> listed,
                                        const MirrorSource& source) {
  std::vector<ListedItem> items;
  for (const Uid uid : listed) items.push_back({uid});
  return MirrorListing(folder_uid, items, source);
}

QVRESULT CKelContentBase::MirrorItem(Uid folder_uid, const DBItem& item) {
  return opened() ? ThrowIfFailed(database().WriteItemToDatabase(folder_uid, item)) : QV_OK;
}

}  // namespace qvapi
