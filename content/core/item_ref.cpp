#include "content/core/item_ref.h"

#include "content/core/items/arrays.h"
#include "frame/exports/probe.h"

namespace qvapi {

ItemRef ImportItemRef(const CA_ID_LIST_ENTRY& entry) {
  ItemRef item{.folder_id = entry.folder_id, .item_id = entry.item_id};
  if (entry.id_length != 0 && IsReadable(entry.id)) {
    if (entry.id_length != sizeof(CA_ITEM_ID)) ThrowError(QV_ERR_INVALID_PARAMETER);
    item.id = RequireSpan(entry.id, 1).front();
  }
  return item;
}

void ExportItemList(std::span<const ItemRef> items, CA_ID_LIST& list) {
  CA_ID_LIST built{.size = list.size};
  ScopeExit undo([&] { FreeItemList(built); });
  auto entry = AllocArray(built.entries, built.count, items.size()).begin();
  for (const ItemRef& item : items) {
    *entry = {CA_ID_LIST_ENTRY_SIZE, item.folder_id, item.item_id, 0, nullptr, item.result};
    if (item.id) {
      entry->id = HeapBlock<CA_ITEM_ID>(std::span(&*item.id, 1)).release();
      entry->id_length = sizeof(CA_ITEM_ID);
    }
    ++entry;
  }
  undo.Dismiss();
  list = built;
}

void FreeItemList(CA_ID_LIST& list) {
  const std::span entries = ReadableSpan(list.entries, list.count);
  for (const CA_ID_LIST_ENTRY& entry : entries) FreeHeapBlock(entry.id);
  FreeHeapBlock(entries.data(), /*wipe=*/true);
  list.count = 0;
  list.entries = nullptr;
}

}  // namespace qvapi
