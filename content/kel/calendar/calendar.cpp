// Listing, reading and writing.
#include "content/kel/calendar/calendar.h"

#include "content/core/items/validation.h"
#include "content/kel/conversion.h"

namespace qvapi {

CalendarTerms CKelCalendarContent::TermsFor(ItemData data) const {
  return {.client_version = client_version(),
          .platform_value = device().platform_value,
          .for_versit = data.IsVersit()};
}

// ---- Listing.

void CKelCalendarContent::ListEntryIds(std::vector<Uid>& uids) {
  const QVRESULT entries = ListStore(RUQ_CAL_STORE_ENTRIES, uids);
  if (entries != QV_OK) {
    ThrowIfFailed(MapCalendarResult(entries));
    return;
  }
  // Only a phone without a to-do store has none to list. Any other failure fails the listing:
  // taken for an empty store, it would leave a backup without the to-dos, answering success.
  const QVRESULT todos = ListStore(RUQ_CAL_STORE_TODOS, uids);
  if (todos != RUQ_CAL_STATUS_NO_STORE) ThrowIfFailed(MapCalendarResult(todos));
}

QVRESULT CKelCalendarContent::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  std::vector<Uid> uids;
  ListEntryIds(uids);
  items = AddListedItems(folder.id, uids);

  const auto read = [&](const ListedItem& item, ItemData data) {
    return ReadEntry(item.uid, data);
  };
  // The database's failure to take what was read is not the listing's.
  CodeOfFailure([&] {
    return MirrorListing(folder.uid(), uids, {.format = DataFormat::kVersit, .read = read});
  });
  return QV_OK;
}

// ---- Reading.

Success CKelCalendarContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  ThrowIfFailed(CheckCalendarReadFormat(data));
  const Uid uid = ResolveUidForRead(item);
  return ReadStoredOrFromPhone(item, uid, options, data,
                               [&]() -> QVRESULT { return ReadEntry(uid, data); });
}

QVRESULT CKelCalendarContent::ReadEntry(Uid uid, ItemData data) {
  const Exchange answer = RequestEntry(uid);
  ThrowIfEntryFailed(answer.status());
  Owned<CA_DATA_CALENDAR> entry =
      DecodeEntry(AnsweredSpan(answer->fields, answer->field_count), TermsFor(data));
  ToCallerDates(*entry, data.format());
  return DeliverRecord(GetContentType(), std::move(entry), data);
}

// ---- Writing.

QVRESULT CKelCalendarContent::CheckItemData(const ItemRef&, ItemData data) {
  return CodeOfFailure([&] {
    if (data.IsRecord()) return CheckCalendarRecord(data.As<CA_DATA_CALENDAR>(), client_version());
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    return QV_OK;
  });
}

Success CKelCalendarContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  if (!item.id) RequireFolder(item);
  const Uid uid = ResolveUidForWrite(item);
  if (!data.IsRecord() && !data.IsVersit()) ThrowError(QV_ERR_INVALID_PARAMETER);
  const WrittenRecord<CA_DATA_CALENDAR> entry(GetContentType(), data);
  const Uid written = SendEntry(uid, EncodeEntry(*entry, EntryIdOf(uid), TermsFor(data)));
  return CompleteWrite(item, written, data);
}

}  // namespace qvapi
