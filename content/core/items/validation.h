// The checks that contents apply to a caller's data before it is buffered. They answer QV_OK or
// why not, which is QV_ERR_INVALID_PARAMETER unless noted. An unreadable array counts as empty
// here; the copy refuses it afterwards.
#pragma once

#include "content/core/items/item_data.h"

namespace qvapi {

// The converter's verdict. QV_ERR_NOT_SUPPORTED for a content without a Versit form.
QVRESULT ValidateVersitItem(ContentType type, const CA_DATA_VERSIT& versit);

// Feature phones refuse a contact without fields. For a smartphone, a contact without any array
// has its counts cleared. QV_ERR_INVALID_POINTER for a missing postal, geographic or messaging
// record.
QVRESULT ValidateContactData(CA_DATA_CONTACT& contact, StoreFormat store);
QVRESULT ValidateContactField(const CA_FIELD_DATA& field);

// QV_ERR_INVALID_POINTER without a name or the members; QV_ERR_NOT_FOUND for an inline identifier
// that is not of this device's contacts.
QVRESULT ValidateCallerGroupRecord(const CA_DATA_CALLER_GROUP& group, StringView device_id);

// Whether the status word of an SMS holds one valid value of each of its four groups.
bool IsValidSmsStatus(DWORD status);

// Whether the message may go into the folder with this CA_MESSAGE_FOLDER_ type word. Only the first
// address is examined.
QVRESULT ValidateSmsData(const CA_DATA_MESSAGE& message, DWORD folder);

// Whether a sender or recipient fits a PDU: 20 digits, or 11 characters without "@". The empty one
// does.
QVRESULT CheckSmsAddress(StringView address);

// The day is not checked against the month.
QVRESULT ValidateDateTime(const CA_DATA_DATE& date);

// Whether a bookmark may be written: it needs a URL. The title may be null or unreadable, which the
// copy makes null; the third text is carried as it is.
QVRESULT ValidateBookmarkRecord(const CA_DATA_BOOKMARK& bookmark);

// Whether a bookmark record or Versit text may be written. Other formats get `other_formats`.
QVRESULT ValidateBookmarkData(ItemData data, QVRESULT other_formats);

// Whether the data is a Versit record that a read may fill.
QVRESULT CheckEmptyVersitRecord(ItemData data);

// The same for a contact in either format. Throws what ItemData::As throws.
QVRESULT CheckContactReadFormat(ItemData data);

// The same for a bookmark, whose record must have its three texts null.
QVRESULT CheckBookmarkReadFormat(ItemData data);

// The same for a calendar entry of any of its four sizes: no item type, recurrence or fields.
QVRESULT CheckCalendarReadFormat(ItemData data);

}  // namespace qvapi
