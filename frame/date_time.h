// Calendar arithmetic, time zones and ISO 8601 basic texts.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "frame/failure.h"
#include "platform/text.h"
#include "platform/win32.h"

namespace qvapi {

// A time value counts intervals of 100 ns since 1601, as a FILETIME does.
inline constexpr uint64_t kTicksPerSecond = 10'000'000;
inline constexpr uint64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;

constexpr uint64_t FileTimeToUInt64(FILETIME time) {
  return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}
constexpr FILETIME UInt64ToFileTime(uint64_t value) {
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

uint64_t SystemTimeToUInt64(const SYSTEMTIME& time);  // 0 for an invalid date.
SYSTEMTIME UInt64ToSystemTime(uint64_t value);        // Zeroed for a value out of range.
SYSTEMTIME CurrentUtcTime();

// -1, 0 or 1, as the first is earlier, the same or later.
int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);

// An invalid date gives a zeroed one.
SYSTEMTIME SystemTimePlusOneDay(const SYSTEMTIME& time);
SYSTEMTIME SystemTimeMinusOneDay(const SYSTEMTIME& time);
SYSTEMTIME SystemTimeMinusOneSecond(const SYSTEMTIME& time);

// Months run from 1 to 12, weekdays from 0 (Sunday) to 6.
bool IsLeapYear(int year);
int DaysBeforeMonth(int year, int month);
int DaysInMonth(int year, int month);
int FirstWeekdayOfMonth(int year, int month);  // For the years 1901 to 2099.

// The moment at which a zone's rule "n-th weekday of the month" applies in a year. Nothing for a
// rule with an absolute date, and outside the years 1901 to 2099.
std::optional<SYSTEMTIME> GetTransitionDate(const SYSTEMTIME& rule, int year);

enum class DaylightState { kNoDaylightSaving = 0, kStandard = 1, kDaylight = 2 };

// Judges by the local time alone, so the hour that comes twice counts as daylight time.
DaylightState GetDaylightState(const SYSTEMTIME& local, const TIME_ZONE_INFORMATION& zone);

// UTC plus both offsets is the local time.
struct ZoneOffsets {
  DaylightState period = DaylightState::kNoDaylightSaving;
  int32_t zone_minutes = 0;
  int32_t period_minutes = 0;
};

// Converts with the PC's zone. QV_ERR_NOT_SUPPORTED without a zone, QV_ERR_REQUEST_FAILED for an
// invalid time.
QVRESULT UtcToLocalTime(SYSTEMTIME& local, ZoneOffsets& offsets, const SYSTEMTIME& utc);

// The way back, with the same codes. Of the hour that comes twice, the zone's rule takes one.
QVRESULT LocalToUtcTime(SYSTEMTIME& utc, const SYSTEMTIME& local);

// Shift by the offset that is in force now, whatever the date.
FILETIME ToLocalFileTime(FILETIME utc);
FILETIME ToUtcFileTime(FILETIME local);

enum class TimeBase { kUtc, kLocal };

// "20061231T235959Z", or the PC's local time without the letter.
String FormatIsoTime(const SYSTEMTIME& utc, TimeBase base);
String FileTimeToIsoText(FILETIME utc);  // In UTC.
String CurrentTimeToIsoText();           // In local time.

struct IsoTime {
  SYSTEMTIME time;
  TimeBase base;
};

// Nothing unless all six numbers are there. The date itself is not checked.
std::optional<IsoTime> ParseIsoTime(StringView text);

// The same, always in UTC.
std::optional<SYSTEMTIME> IsoTextToSystemTime(StringView text);

}  // namespace qvapi
