// Item references and ID lists: as values inside the library, and as callers' records.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/core/item_id.h"
#include "frame/failure.h"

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

// What an operation's entry holds once a smartphone content has collected it, with that result.
// QV_ERR_STORE_PENDING marks those that are still to be settled, so a refusal cannot keep that
// code.
constexpr QVRESULT ResultUntilSent(QVRESULT collecting) {
  if (Succeeded(collecting)) return QV_ERR_STORE_PENDING;
  return collecting == QV_ERR_STORE_PENDING ? QV_ERR_STORE_BUSY : collecting;
}

// An identifier that is unreadable or has no length counts as none. Throws QV_ERR_INVALID_PARAMETER
// for one of the wrong length. The entry's size word is not examined.
ItemRef ImportItemRef(const CA_ID_LIST_ENTRY& entry);

// Overwrites the count and the array, or throws and leaves them.
void ExportItemList(std::span<const ItemRef> items, CA_ID_LIST& list);

void FreeItemList(CA_ID_LIST& list);

}  // namespace qvapi
