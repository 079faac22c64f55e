#include "content/mav/bookmarks/bookmarks.h"

#include "content/core/capability/bookmarks_document.h"
#include "content/core/items/validation.h"
#include "content/kel/bookmarks/bookmarks.h"
#include "content/mav/versit_text.h"
#include "frame/device/versit_binding.h"

namespace qvapi {

Success CMavBookmarkContent::GetContentCapability(DWORD, String& document) {
  document = ReadBookmarkCapability(CapabilityDeviceParams(*this),
                                    SmartphoneBookmarks(device().rss_feeds_supported));
  return QV_OK;
}

std::optional<String> CMavBookmarkContent::HandlerFolder(DWORD folder_id) {
  const String path = folder_table().Get(folder_id).path;
  if (IsBookmarkRootPath(path)) return std::nullopt;
  return path;
}

Success CMavBookmarkContent::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  BeginListing();
  const CFolderIDData folder = folder_table().Get(folder_id);
  if (ListFromDatabase(folder_id, folder.type_word, options, items)) return QV_OK;
  items =
      AddListedItems(folder_id, GetDataStoreHandler().GetHandlerIDList(HandlerFolder(folder_id)));
  return QV_OK;
}

// With CA_READ_DATABASE_ONLY the handler still has its say when the database fails.
Success CMavBookmarkContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  ThrowIfFailed(CheckBookmarkReadFormat(data));
  RequireKnownFolder(item);
  const Uid uid = ResolveUid(item);
  return ReadStoredOrFromPhone(item, uid, options, data, [&] { return ReadVersitItem(uid, data); });
}

QVRESULT CMavBookmarkContent::CheckItemData(const ItemRef&, ItemData data) {
  return CodeOfFailure([&] { return ValidateBookmarkData(data, QV_ERR_INVALID_PARAMETER); });
}

Success CMavBookmarkContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  RequireKnownFolder(item);
  const Uid uid = ResolveUidForWrite(item);
  const String folder = HandlerFolder(item.folder_id).value_or(String());
  Owned<CA_DATA_VERSIT> converted;
  if (data.IsRecord()) {
    RequireConverted(
        ConvertToVersit(VERSIT_KIND_BOOKMARK, &data.As<CA_DATA_BOOKMARK>(), converted.get()));
  }
  WriteHandlerItem(uid, RequireVersitText(data.IsRecord() ? ItemData(converted) : data),
                   PIM_FORMAT_DEFAULT, folder);
  return QV_OK;
}

}  // namespace qvapi
