#include "frame/date_time.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr std::array<int, 13> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151, 181,
                                                  212, 243, 273, 304, 334, 365};
constexpr int kFirstRuleYear = 1901;
constexpr int kLastRuleYear = 2099;

SYSTEMTIME Shift(const SYSTEMTIME& time, int64_t ticks) {
  const uint64_t value = SystemTimeToUInt64(time);
  return value == 0 ? SYSTEMTIME{} : UInt64ToSystemTime(value + ticks);
}

uint64_t TransitionValue(const SYSTEMTIME& rule, int year) {
  const auto date = GetTransitionDate(rule, year);
  return date ? SystemTimeToUInt64(*date) : 0;
}

SYSTEMTIME Rebase(const SYSTEMTIME& time, FILETIME (*shift)(FILETIME)) {
  const uint64_t value = SystemTimeToUInt64(time);
  if (value == 0) return {};
  return UInt64ToSystemTime(FileTimeToUInt64(shift(UInt64ToFileTime(value))));
}

// Takes a number of one to `width` digits off the text.
bool TakeNumber(StringView& text, size_t width, WORD& number) {
  const size_t limit = std::min(width, text.size());
  size_t count = 0;
  unsigned value = 0;
  for (; count < limit && text[count] >= '0' && text[count] <= '9'; ++count) {
    value = value * 10 + (text[count] - '0');
  }
  number = static_cast<WORD>(value);
  text.remove_prefix(count);
  return count > 0;
}

}  // namespace

uint64_t SystemTimeToUInt64(const SYSTEMTIME& time) {
  FILETIME converted;
  return SystemTimeToFileTime(&time, &converted) ? FileTimeToUInt64(converted) : 0;
}

SYSTEMTIME UInt64ToSystemTime(uint64_t value) {
  const FILETIME time = UInt64ToFileTime(value);
  SYSTEMTIME converted;
  return value <= INT64_MAX && FileTimeToSystemTime(&time, &converted) ? converted : SYSTEMTIME{};
}

SYSTEMTIME CurrentUtcTime() { return UInt64ToSystemTime(FileTimeToUInt64(Clock::Get().Now())); }

int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const uint64_t first = SystemTimeToUInt64(a);
  const uint64_t second = SystemTimeToUInt64(b);
  return (first > second) - (first < second);
}

SYSTEMTIME SystemTimePlusOneDay(const SYSTEMTIME& time) { return Shift(time, kTicksPerDay); }

SYSTEMTIME SystemTimeMinusOneDay(const SYSTEMTIME& time) {
  return Shift(time, -int64_t{kTicksPerDay});
}

SYSTEMTIME SystemTimeMinusOneSecond(const SYSTEMTIME& time) {
  return Shift(time, -int64_t{kTicksPerSecond});
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysBeforeMonth(int year, int month) {
  return kDaysBeforeMonth.at(month - 1) + (month > 2 && IsLeapYear(year));
}

int DaysInMonth(int year, int month) {
  return DaysBeforeMonth(year, month + 1) - DaysBeforeMonth(year, month);
}

int FirstWeekdayOfMonth(int year, int month) {
  // Between 1901 and 2099 the calendar repeats every 28 years; 1901 began on a Tuesday.
  const int cycle_year = (year - kFirstRuleYear) % 28;
  return (2 + cycle_year + cycle_year / 4 + DaysBeforeMonth(year, month)) % 7;
}

std::optional<SYSTEMTIME> GetTransitionDate(const SYSTEMTIME& rule, int year) {
  if (year < kFirstRuleYear || year > kLastRuleYear || rule.wYear != 0 || rule.wMonth < 1 ||
      rule.wMonth > 12) {
    return std::nullopt;
  }
  const int first_match = 1 + (rule.wDayOfWeek - FirstWeekdayOfMonth(year, rule.wMonth) + 7) % 7;
  int day = first_match + (rule.wDay - 1) * 7;
  while (day > DaysInMonth(year, rule.wMonth)) day -= 7;  // Week 5 means the last.

  SYSTEMTIME date = rule;
  date.wYear = static_cast<WORD>(year);
  date.wDay = static_cast<WORD>(day);
  return date;
}

DaylightState GetDaylightState(const SYSTEMTIME& local, const TIME_ZONE_INFORMATION& zone) {
  if (zone.StandardDate.wMonth == 0 || zone.DaylightDate.wMonth == 0) {
    return DaylightState::kNoDaylightSaving;
  }
  const uint64_t time = SystemTimeToUInt64(local);
  const uint64_t ends = TransitionValue(zone.StandardDate, local.wYear);
  const uint64_t begins = TransitionValue(zone.DaylightDate, local.wYear);
  const StringView name(zone.StandardName, std::size(zone.StandardName));

  bool daylight;
  if (name.find(QVTEXT("New Zealand Standard Time")) != StringView::npos) {
    daylight = time != 0 && ends != 0 && begins != 0 && (time < ends || time >= begins);
  } else if (begins <= ends) {
    daylight = begins < time && time < ends;
  } else {
    daylight = time < ends || time > begins;
  }
  return daylight ? DaylightState::kDaylight : DaylightState::kStandard;
}

QVRESULT UtcToLocalTime(SYSTEMTIME& local, ZoneOffsets& offsets, const SYSTEMTIME& utc) {
  local = {};
  offsets = {};
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return QV_ERR_NOT_SUPPORTED;
  if (!SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) return QV_ERR_REQUEST_FAILED;

  offsets.zone_minutes = -zone.Bias;
  offsets.period = GetDaylightState(local, zone);
  if (offsets.period == DaylightState::kNoDaylightSaving) return QV_OK;

  // In the hour after the clocks go back, only the conversion knows that summer is over.
  const auto applied = static_cast<int64_t>(SystemTimeToUInt64(local) - SystemTimeToUInt64(utc));
  if (applied != -int64_t{zone.Bias + zone.DaylightBias} * int64_t{kTicksPerMinute}) {
    offsets.period = DaylightState::kStandard;
  }
  offsets.period_minutes =
      offsets.period == DaylightState::kDaylight ? -zone.DaylightBias : -zone.StandardBias;
  return QV_OK;
}

QVRESULT LocalToUtcTime(SYSTEMTIME& utc, const SYSTEMTIME& local) {
  utc = {};
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return QV_ERR_NOT_SUPPORTED;
  return TzSpecificLocalTimeToSystemTime(&zone, &local, &utc) ? QV_OK : QV_ERR_REQUEST_FAILED;
}

FILETIME ToLocalFileTime(FILETIME utc) {
  FILETIME local;
  return FileTimeToLocalFileTime(&utc, &local) ? local : utc;
}

FILETIME ToUtcFileTime(FILETIME local) {
  FILETIME utc;
  return LocalFileTimeToFileTime(&local, &utc) ? utc : local;
}

// A listing log writes a time for each file, so this makes no text for a part.
String FormatIsoTime(const SYSTEMTIME& utc, TimeBase base) {
  const SYSTEMTIME time = base == TimeBase::kUtc ? utc : Rebase(utc, ToLocalFileTime);
  String text;
  text.reserve(16);
  const auto append = [&](WORD value, size_t width) {
    WCHAR digits[5];  // A WORD has at most five.
    size_t count = 0;
    do {
      digits[count++] = static_cast<WCHAR>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    text.append(width > count ? width - count : 0, '0');
    while (count > 0) text += digits[--count];
  };
  append(time.wYear, 4);
  append(time.wMonth, 2);
  append(time.wDay, 2);
  text += 'T';
  append(time.wHour, 2);
  append(time.wMinute, 2);
  append(time.wSecond, 2);
  if (base == TimeBase::kUtc) text += 'Z';
  return text;
}

String FileTimeToIsoText(FILETIME utc) {
  return FormatIsoTime(UInt64ToSystemTime(FileTimeToUInt64(utc)), TimeBase::kUtc);
}

String CurrentTimeToIsoText() { return FormatIsoTime(CurrentUtcTime(), TimeBase::kLocal); }

std::optional<IsoTime> ParseIsoTime(StringView text) {
  SYSTEMTIME time{};
  if (!TakeNumber(text, 4, time.wYear) || !TakeNumber(text, 2, time.wMonth) ||
      !TakeNumber(text, 2, time.wDay) || !text.starts_with('T')) {
    return std::nullopt;
  }
  text.remove_prefix(1);
  if (!TakeNumber(text, 2, time.wHour) || !TakeNumber(text, 2, time.wMinute) ||
      !TakeNumber(text, 2, time.wSecond)) {
    return std::nullopt;
  }
  return IsoTime{time, StartsWithIgnoreCase(text, QVTEXT("Z")) ? TimeBase::kUtc : TimeBase::kLocal};
}

std::optional<SYSTEMTIME> IsoTextToSystemTime(StringView text) {
  const auto parsed = ParseIsoTime(text);
  if (!parsed) return std::nullopt;
  return parsed->base == TimeBase::kUtc ? parsed->time : Rebase(parsed->time, ToUtcFileTime);
}

}  // namespace qvapi
