// A feature phone's calendar entries and to-dos as lists of numbered fields, and as
// CA_DATA_CALENDAR records (docs/feature-phones.md).
#pragma once

#include <span>

#include "content/core/items/records.h"
#include "content/kel/calendar/calendar_store.h"

namespace qvapi {

// What the conversions depend on besides the entry.
struct CalendarTerms {
  DWORD client_version = 0;
  DWORD platform_value = 0;
  bool for_versit = false;  // A read for a Versit text also keeps the phone's extension values.
};

// A full-size record of what the phone answered. Dates that the phone did not send are empty, and
// the dates are the phone's: see ToCallerDates.
Owned<CA_DATA_CALENDAR> DecodeEntry(std::span<const RUQ_CAL_FIELD> fields,
                                    const CalendarTerms& terms);

// An entry that lasts whole days ends on its last day on the phone, and on the day after it for a
// caller. A Versit text also marks such dates as the same in every zone.
void ToCallerDates(CA_DATA_CALENDAR& entry, DataFormat format);

// The fields of a write, for a record of any size that CheckCalendarRecord has passed. The entry
// id is 0 for a new entry.
EntryRequest EncodeEntry(const CA_DATA_CALENDAR& entry, DWORD entry_id, const CalendarTerms& terms);

// Whether a caller's record may be written. QV_ERR_INVALID_PARAMETER, or the verdict on a date.
QVRESULT CheckCalendarRecord(const CA_DATA_CALENDAR& entry, DWORD client_version);

}  // namespace qvapi
