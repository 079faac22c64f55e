#include "content/core/items/dates.h"

namespace qvapi {
namespace {

QVRESULT AddOffsets(CA_DATA_DATE& date, TimeBase new_base) {
  const SYSTEMTIME utc = DateToSystemTime(date);
  SYSTEMTIME local{};
  ZoneOffsets offsets;
  const QVRESULT result = UtcToLocalTime(local, offsets, utc);
  if (Failed(result)) return result;
  date = DateFromSystemTime(new_base == TimeBase::kLocal ? local : utc);
  date.zone_offset = offsets.zone_minutes;
  date.period_offset = offsets.period_minutes;
  return QV_OK;
}

}  // namespace

bool IsEmptyDate(const CA_DATA_DATE& date) {
  return (date.year | date.month | date.day | date.hour | date.minute | date.second |
          date.zone_offset | date.period_offset) == 0;
}

bool IsEmptyDateTime(const CA_DATA_DATE& date) {
  return date.size == CA_DATA_DATE_SIZE && IsEmptyDate(date);
}

SYSTEMTIME DateToSystemTime(const CA_DATA_DATE& date) {
  return {.wYear = date.year,
          .wMonth = date.month,
          .wDay = date.day,
          .wHour = date.hour,
          .wMinute = date.minute,
          .wSecond = date.second};
}

CA_DATA_DATE DateFromSystemTime(const SYSTEMTIME& time) {
  return {.size = CA_DATA_DATE_SIZE,
          .year = time.wYear,
          .month = static_cast<BYTE>(time.wMonth),
          .day = static_cast<BYTE>(time.wDay),
          .hour = static_cast<BYTE>(time.wHour),
          .minute = static_cast<BYTE>(time.wMinute),
          .second = static_cast<BYTE>(time.wSecond)};
}

QVRESULT UpdateDateTimeStamp(CA_DATA_DATE& date) { return AddOffsets(date, TimeBase::kUtc); }

QVRESULT ConvertMessageTime(CA_DATA_DATE& date) {
  return IsEmptyDate(date) ? QV_OK : AddOffsets(date, TimeBase::kLocal);
}

}  // namespace qvapi
