/*
 * Converts between the host's timespec, counted from 1970, FILETIME ticks, counted from 1601, and
 * the calendar fields of SYSTEMTIME. The two calendar conversions go by way of timespec, so the
 * change of epoch is worked out in FromHostTime and ToHostTime alone. Both check their input first
 * and fail with ERROR_INVALID_PARAMETER.
 */
#include "platform/posix/file_time.h"

#include <chrono>

#include "platform/posix/errors.h"

namespace qvapi::posix {
namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr int64_t kNanosecondsPerTick = 100;
constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr WORD kFirstYear = 1601;
constexpr WORD kLastYear = 30827;

std::chrono::year_month_day DateOf(const SYSTEMTIME& time) {
  return std::chrono::year(time.wYear) / time.wMonth / time.wDay;
}

// Month and day are limited before DateOf is called, because chrono keeps them in narrow types,
// where 257 could pass for 1. Then `ok` refuses days that the month lacks, such as 30 February.
bool IsValid(const SYSTEMTIME& time) {
  return time.wYear >= kFirstYear && time.wYear <= kLastYear && time.wMonth <= 12 &&
         time.wDay <= 31 && DateOf(time).ok() && time.wHour < 24 && time.wMinute < 60 &&
         time.wSecond < 60 && time.wMilliseconds < 1000;
}

}  // namespace

// Host time 0 becomes 116,444,736,000,000,000 ticks. Nanoseconds short of a whole tick are
// dropped.
FILETIME FromHostTime(timespec time) {
  const uint64_t seconds = time.tv_sec + kSecondsFrom1601To1970;
  return FileTimeOf(seconds * kTicksPerSecond + time.tv_nsec / kNanosecondsPerTick);
}

timespec ToHostTime(FILETIME time) {
  const int64_t ticks = TicksOf(time);
  return {ticks / kTicksPerSecond - kSecondsFrom1601To1970,
          ticks % kTicksPerSecond * kNanosecondsPerTick};
}

}  // namespace qvapi::posix

using namespace qvapi::posix;
using namespace std::chrono;

void GetSystemTimeAsFileTime(FILETIME* now) {
  timespec time;
  clock_gettime(CLOCK_REALTIME, &time);
  *now = FromHostTime(time);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const uint64_t first = TicksOf(*a);
  const uint64_t second = TicksOf(*b);
  return (first > second) - (first < second);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* file_time) {
  if (!IsValid(*time)) return Fail(ERROR_INVALID_PARAMETER);
  // The day of the week in `time` is not read; the date alone decides.
  const sys_seconds moment = sys_days(DateOf(*time)) + hours(time->wHour) + minutes(time->wMinute) +
                             seconds(time->wSecond);
  *file_time = FromHostTime(
      {moment.time_since_epoch().count(), time->wMilliseconds * kNanosecondsPerMillisecond});
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* time) {
  if (TicksOf(*file_time) < 0) return Fail(ERROR_INVALID_PARAMETER);
  const timespec host = ToHostTime(*file_time);
  const sys_seconds moment{seconds(host.tv_sec)};
  // Rounds down, also before 1970: second -1 belongs to 31 December 1969 at 23:59:59. Truncation
  // would give 1 January and a negative time of day.
  const sys_days midnight = floor<days>(moment);
  const year_month_day date(midnight);
  const hh_mm_ss of_day(moment - midnight);
  *time = {static_cast<WORD>(int{date.year()}),
           static_cast<WORD>(unsigned{date.month()}),
           static_cast<WORD>(weekday(midnight).c_encoding()),
           static_cast<WORD>(unsigned{date.day()}),
           static_cast<WORD>(of_day.hours().count()),
           static_cast<WORD>(of_day.minutes().count()),
           static_cast<WORD>(of_day.seconds().count()),
           static_cast<WORD>(host.tv_nsec / kNanosecondsPerMillisecond)};
  return TRUE;
}
