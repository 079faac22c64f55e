#include "content/core/stored_records.h"

#include "content/core/item_id.h"
#include "content/core/items/dates.h"
#include "content/core/items/records.h"

namespace qvapi {

QVRESULT ReadStoredMms(ContentDatabase& database, Uid uid, ItemData data) {
  if (!data.IsRecord()) return database.ReadItemFromDatabase(uid, data);
  Owned<CA_DATA_MMS> message;
  const QVRESULT read = database.ReadItemFromDatabase(uid, message);
  if (read == QV_OK) message.MoveInto(data.As<CA_DATA_MMS>());
  return read;
}

QVRESULT FinishStoredMms(const ItemRef& item, CA_DATA_MMS& message, QVRESULT result) {
  if (Failed(result)) {
    ReleaseRecord(message);
    message.date = kEmptyDate;
  } else {
    message.status |= MessageTypeOf(item.folder_id);
    UpdateDateTimeStamp(message.date);
  }
  return result;
}

QVRESULT FinishStoredGroup(CA_DATA_CALLER_GROUP& group, StringView device_id, QVRESULT result) {
  if (Succeeded(result)) StampGroupMemberIds(group, device_id);
  return result;
}

}  // namespace qvapi
