// What the database does not keep of some contents' records, for the contents of either phone
// family to give a stored read (CContentConnectionBase::ReadStoredItem, FinishStoredRecord).
#pragma once

#include "content/core/database/client.h"
#include "content/core/item_ref.h"
#include "content/core/items/item_data.h"

namespace qvapi {

// A multimedia message is read into a record of its own, so that the phone's read after a failure
// finds the caller's record empty. Answers the database's code.
QVRESULT ReadStoredMms(ContentDatabase& database, Uid uid, ItemData data);

// A stored multimedia message gets its folder's message type and a current date stamp. One whose
// header does not parse (a failed `result`) is handed out all the same, empty and without a date.
// Answers `result`.
QVRESULT FinishStoredMms(const ItemRef& item, CA_DATA_MMS& message, QVRESULT result);

// A stored caller group names its members by this device's identifiers. Answers `result`.
QVRESULT FinishStoredGroup(CA_DATA_CALLER_GROUP& group, StringView device_id, QVRESULT result);

}  // namespace qvapi
