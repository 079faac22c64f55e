/*
 * Carries out the calendar messages for the contents that derive from the store base, and turns
 * the phone's statuses into the product's result codes. A write gathers its fields in an
 * EntryRequest, goes out through SendEntry and ends in CompleteWrite, which hands the new
 * identifier to the caller. A read starts with RequestEntry, whose status has to pass
 * ThrowIfEntryFailed before the fields are used. Listing returns the phone's status unmapped, so
 * its caller still has to map it.
 */
#include "content/kel/calendar/calendar_store.h"

#include <limits>

#include "content/core/items/dates.h"

namespace qvapi {
namespace {

// Both contents have the root alone.
constexpr Uid kRootFolderUid = 0;

// Each row is a first status, a last status and the code for that range. Since the first row makes
// a missing entry a success, code that must notice one has to compare the status before mapping
// it.
constexpr StatusRange kStatuses[] = {
    {RUQ_CAL_STATUS_NO_ENTRY, RUQ_CAL_STATUS_NO_ENTRY, QV_OK},
    {RUQ_CAL_STATUS_FULL, RUQ_CAL_STATUS_NO_ROOM, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_CAL_STATUS_REFUSED_VALUE, RUQ_CAL_STATUS_BAD_REQUEST, QV_ERR_INVALID_PARAMETER},
    // An empty store, an entry that cannot be read and a missing store, when an entry was named.
    {RUQ_CAL_STATUS_EMPTY, RUQ_CAL_STATUS_NO_STORE, QV_ERR_INVALID_PARAMETER},
    {RUQ_CAL_STATUS_NOT_CONFIGURED, RUQ_CAL_STATUS_NOT_CONFIGURED, QV_ERR_NOT_CONFIGURED},
    {RUQ_CAL_STATUS_BAD_TEXT, RUQ_CAL_STATUS_BAD_TEXT, QV_ERR_INVALID_STRING},
};

}  // namespace

QVRESULT MapCalendarResult(QVRESULT status) { return MapPhoneStatus(status, kStatuses); }

// ---- Requests.

RUQ_CAL_FIELD& EntryRequest::Add(WORD id, FirstWord first_word) {
  // The reference points into the vector, and the next Add may move the elements, so the callers
  // fill in the value at once.
  return fields_.emplace_back(RUQ_CAL_FIELD{
      .size = first_word == FirstWord::kSize ? DWORD{sizeof(RUQ_CAL_FIELD)} : 0, .id = id});
}

void EntryRequest::AddNumber(WORD id, DWORD number, FirstWord first_word) {
  Add(id, first_word).value.number = number;
}

void EntryRequest::AddText(WORD id, StringView text, FirstWord first_word) {
  // The field has just a pointer to the copy held in `texts_`, so the request must live until the
  // message has been sent.
  Add(id, first_word).value.text = texts_.emplace_back(text).get();
}

void EntryRequest::AddDate(WORD id, const CA_DATA_DATE& date) {
  Add(id, FirstWord::kSize).value.date = {.year = date.year,
                                          .month = date.month,
                                          .day = date.day,
                                          .hour = date.hour,
                                          .minute = date.minute,
                                          .second = date.second,
                                          .zone_offset = static_cast<DWORD>(date.zone_offset),
                                          .period_offset = static_cast<DWORD>(date.period_offset)};
}

// ---- The stores.

Uid CKelCalendarStoreBase::UidOfEntry(DWORD entry_id) {
  // An id with its top bit set gets ones above it: 0x80000001 becomes 0xFFFFFFFF80000001, and its
  // low 32 bits give the id back.
  return static_cast<Uid>(static_cast<int64_t>(static_cast<int32_t>(entry_id)));
}

QVRESULT CKelCalendarStoreBase::ListStore(BYTE store, std::vector<Uid>& uids) {
  const Exchange answer(
      messages(), RUQ_MSG_CAL_LIST_IDS,
      RUQ_CAL_ID_LIST{
          .size = sizeof(RUQ_CAL_ID_LIST), .folder = RUQ_CAL_ANY_FOLDER, .store = store});
  if (answer.status() == RUQ_CAL_STATUS_EMPTY) return QV_OK;
  if (answer.status() != QV_OK) return answer.status();
  for (const RUQ_CAL_ENTRY_ID& id : AnsweredSpan(answer->ids, answer->count)) {
    if (!ReportListedItem()) ThrowError(QV_ERR_CANCELLED);
    // The two halves make one id: high 0x0001 and low 0x0002 give 0x00010002.
    uids.push_back(UidOfEntry(DWORD{id.high} << 16 | id.low));
  }
  return QV_OK;
}

Exchange<RUQ_CAL_ENTRY> CKelCalendarStoreBase::RequestEntry(Uid uid) {
  return {messages(),
          RUQ_MSG_CAL_READ_ENTRY,
          {.size = sizeof(RUQ_CAL_ENTRY), .entry_id = EntryIdOf(uid)}};
}

void CKelCalendarStoreBase::ThrowIfEntryFailed(QVRESULT status) {
  // Has to come before the mapping, which would turn this status into success.
  if (status == RUQ_CAL_STATUS_NO_ENTRY) ThrowError(QV_ERR_NOT_FOUND);
  ThrowIfFailed(MapCalendarResult(status));
}

Uid CKelCalendarStoreBase::SendEntry(Uid uid, const EntryRequest& request) {
  const std::span fields = request.fields();
  // The count goes out in one byte, in which 256 fields would read as 0.
  if (fields.size() > std::numeric_limits<BYTE>::max()) ThrowError(QV_ERR_INVALID_PARAMETER);
  // Phones take this request with a first word of 0 only.
  RUQ_CAL_ENTRY entry{.size = 0,
                      .entry_id = EntryIdOf(uid),
                      .field_count = static_cast<BYTE>(fields.size()),
                      .fields = const_cast<RUQ_CAL_FIELD*>(fields.data())};
  ThrowIfEntryFailed(messages().Send(RUQ_MSG_CAL_WRITE_ENTRY, &entry));
  // The id is read back from the message after sending, because a new entry went out with 0.
  return UidOfEntry(entry.entry_id);
}

Success CKelCalendarStoreBase::DeleteItem(const ItemRef& item) {
  const Uid uid = ResolveUid(item);
  if (!item.id) RequireFolder(item);
  RUQ_CAL_DELETE request{.size = sizeof request, .entry_id = EntryIdOf(uid)};
  // Deleting an entry that the phone no longer has succeeds, as the mapping is used without
  // ThrowIfEntryFailed.
  return ThrowIfFailed(MapCalendarResult(messages().Send(RUQ_MSG_CAL_DELETE_ENTRY, &request)));
}

// The phone has the entry: the database's failure to take its copy is not the write's, or a caller
// would write it again.
QVRESULT CKelCalendarStoreBase::CompleteWrite(ItemRef& item, Uid uid, ItemData data) {
  item.id = MakeId(uid);
  CodeOfFailure([&] { return MirrorItem(kRootFolderUid, {uid, data}); });
  return QV_OK;
}

}  // namespace qvapi
