// Item references and ID lists: as values inside the library, and as callers' records.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/core/item_id.h"

namespace qvapi {

constexpr bool IsTemporaryId(DWORD local_id) { return local_id >> 16 == 0xFFFF; }

// A CA_ID_LIST_ENTRY that owns its identifier.
struct ItemRef {
  DWORD folder_id = 0;
  DWORD item_id = 0;
  std::optional<CA_ITEM_ID> id = {};  // When present it names the item, whatever `item_id` is.
  QVRESULT result = QV_OK;
};

using ItemList = std::vector<ItemRef>;

// An identifier that is unreadable or has no length counts as none. Throws QV_ERR_INVALID_PARAMETER
// for one of the wrong length. The entry's size word is not examined.
ItemRef ImportItemRef(const CA_ID_LIST_ENTRY& entry);

// Overwrites the count and the array, or throws and leaves them.
void ExportItemList(std::span<const ItemRef> items, CA_ID_LIST& list);

void FreeItemList(CA_ID_LIST& list);

}  // namespace qvapi
