// The date record of item data.
#pragma once

#include <qvapi/content_records.h>

#include "frame/date_time.h"

namespace qvapi {

inline constexpr CA_DATA_DATE kEmptyDate = {CA_DATA_DATE_SIZE, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Whether all but the size word is zero.
bool IsEmptyDate(const CA_DATA_DATE& date);

// Whether the date is kEmptyDate, which a caller gives for "no date". A record of all zeros is not:
// the checks take it for a date, and refuse it.
bool IsEmptyDateTime(const CA_DATA_DATE& date);

// The offsets take no part in these, and a new record has none.
SYSTEMTIME DateToSystemTime(const CA_DATA_DATE& date);
CA_DATA_DATE DateFromSystemTime(const SYSTEMTIME& time);

// Fills in the PC's offsets for the date, which is in UTC. A failure changes nothing.
QVRESULT UpdateDateTimeStamp(CA_DATA_DATE& date);

// The same, and turns the date into local time. An empty date stays as it is.
QVRESULT ConvertMessageTime(CA_DATA_DATE& date);

}  // namespace qvapi
