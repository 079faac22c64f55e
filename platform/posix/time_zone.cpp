// Windows describes a zone by two yearly rules. We derive them from what the host's zone does in
// the present year, and convert by those rules alone, as Windows does.

#include <chrono>
#include <mutex>

#include "platform/clock.h"
#include "platform/posix/errors.h"
#include "platform/posix/file_time.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

using Zone = TIME_ZONE_INFORMATION;

constexpr WORD kLastWeek = 5;
constexpr int kDaysPerWeek = 7;
constexpr time_t kSecondsPerDay = 24 * 60 * 60;

SYSTEMTIME SystemTimeOf(FILETIME file_time) {
  SYSTEMTIME time{};
  FileTimeToSystemTime(&file_time, &time);
  return time;
}

FILETIME AddMinutes(FILETIME time, int64_t minutes) {
  return FileTimeOf(static_cast<uint64_t>(TicksOf(time)) + minutes * kTicksPerMinute);
}

WORD LastDayOfMonth(WORD year, WORD month) {
  return unsigned{(std::chrono::year(year) / month / std::chrono::last).day()};
}

// The local time at which a rule takes effect. Without a year of its own, it means the n-th such
// weekday of the month.
FILETIME Occurrence(SYSTEMTIME rule, WORD year) {
  using namespace std::chrono;
  if (rule.wYear == 0) {
    const sys_days first(std::chrono::year(year) / rule.wMonth / 1);
    const auto offset = (weekday(rule.wDayOfWeek) - weekday(first)).count();
    rule.wYear = year;
    rule.wDay = static_cast<WORD>(1 + offset + (rule.wDay - 1) * kDaysPerWeek);
    if (rule.wDay > LastDayOfMonth(year, rule.wMonth)) rule.wDay -= kDaysPerWeek;
  }
  FILETIME time{};
  SystemTimeToFileTime(&rule, &time);
  return time;
}

enum class Given { kUtc, kLocal };

DWORD PeriodAt(const Zone& zone, FILETIME time, Given given) {
  if (zone.DaylightDate.wMonth == 0 || zone.StandardDate.wMonth == 0) return TIME_ZONE_ID_UNKNOWN;
  // Each rule is written in the time that holds just before it.
  const auto local = [&](LONG bias) {
    return given == Given::kUtc ? AddMinutes(time, -(zone.Bias + bias)) : time;
  };
  const WORD year = SystemTimeOf(local(0)).wYear;
  const int64_t start = TicksOf(Occurrence(zone.DaylightDate, year));
  const int64_t end = TicksOf(Occurrence(zone.StandardDate, year));
  const bool started = TicksOf(local(zone.StandardBias)) >= start;
  const bool ended = TicksOf(local(zone.DaylightBias)) >= end;
  const bool daylight = start < end ? started && !ended : started || !ended;
  return daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

// UTC less local time, in minutes.
LONG BiasAt(const Zone& zone, FILETIME time, Given given) {
  const DWORD period = PeriodAt(zone, time, given);
  if (period == TIME_ZONE_ID_UNKNOWN) return zone.Bias;
  return zone.Bias + (period == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
}

struct HostPeriod {
  LONG bias;
  const char* name;
};

HostPeriod HostPeriodAt(time_t moment) {
  tm local{};
  localtime_r(&moment, &local);
  return {static_cast<LONG>(-local.tm_gmtoff / 60), local.tm_zone ? local.tm_zone : ""};
}

// The moments of the year at which the host's clocks change.
std::vector<time_t> HostChanges(WORD year) {
  const auto start_of = [](int number) {
    return std::chrono::sys_days(std::chrono::year(number) / 1 / 1).time_since_epoch().count() *
           kSecondsPerDay;
  };
  std::vector<time_t> changes;
  for (time_t day = start_of(year); day < start_of(year + 1); day += kSecondsPerDay) {
    const LONG bias = HostPeriodAt(day).bias;
    time_t before = day;
    time_t after = day + kSecondsPerDay;
    if (HostPeriodAt(after).bias == bias) continue;
    while (after - before > 1) {
      const time_t middle = before + (after - before) / 2;
      (HostPeriodAt(middle).bias == bias ? before : after) = middle;
    }
    changes.push_back(after);
  }
  return changes;
}

SYSTEMTIME RuleFor(time_t change) {
  SYSTEMTIME rule =
      SystemTimeOf(AddMinutes(FromHostTime({change, 0}), -HostPeriodAt(change - 1).bias));
  const bool last = rule.wDay + kDaysPerWeek > LastDayOfMonth(rule.wYear, rule.wMonth);
  rule.wDay = last ? kLastWeek : (rule.wDay - 1) / kDaysPerWeek + 1;
  rule.wYear = 0;
  return rule;
}

Zone DescribeHostZone(FILETIME now) {
  tzset();
  Zone zone{};
  HostPeriod standard = HostPeriodAt(ToHostTime(now).tv_sec);
  HostPeriod daylight = standard;
  if (auto changes = HostChanges(SystemTimeOf(now).wYear); changes.size() == 2) {
    if (HostPeriodAt(changes[0]).bias > HostPeriodAt(changes[1]).bias) {
      std::swap(changes[0], changes[1]);
    }
    daylight = HostPeriodAt(changes[0]);
    standard = HostPeriodAt(changes[1]);
    zone.DaylightDate = RuleFor(changes[0]);
    zone.StandardDate = RuleFor(changes[1]);
  }
  zone.Bias = standard.bias;
  zone.DaylightBias = daylight.bias - standard.bias;
  CopyOut(FromUtf8(standard.name), zone.StandardName, std::size(zone.StandardName));
  CopyOut(FromUtf8(daylight.name), zone.DaylightName, std::size(zone.DaylightName));
  return zone;
}

struct HostZoneCache {
  std::mutex mutex;
  std::pair<WORD, std::optional<std::string>> year_and_variable;
  Zone zone;
};

Zone CurrentZone() {
  if (const auto zone = InjectedTimeZone()) return *zone;
  const FILETIME now = Clock::Get().Now();
  const std::pair key(SystemTimeOf(now).wYear, ReadVariable("TZ"));
  auto& cache = Immortal<HostZoneCache>();
  const std::lock_guard lock(cache.mutex);
  if (std::exchange(cache.year_and_variable, key) != key) cache.zone = DescribeHostZone(now);
  return cache.zone;
}

LONG CurrentBias() { return BiasAt(CurrentZone(), Clock::Get().Now(), Given::kUtc); }

BOOL Convert(const Zone* zone, const SYSTEMTIME& time, Given given, SYSTEMTIME* converted) {
  FILETIME moment;
  if (!SystemTimeToFileTime(&time, &moment)) return FALSE;
  const LONG bias = BiasAt(zone ? *zone : CurrentZone(), moment, given);
  moment = AddMinutes(moment, given == Given::kUtc ? -bias : bias);
  return FileTimeToSystemTime(&moment, converted);
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone) {
  if (const DWORD error = InjectedError(Call::kGetTimeZone)) {
    return Fail(error, TIME_ZONE_ID_INVALID);
  }
  *zone = CurrentZone();
  return PeriodAt(*zone, Clock::Get().Now(), Given::kUtc);
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  *local = AddMinutes(*utc, -CurrentBias());
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  *utc = AddMinutes(*local, CurrentBias());
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                     SYSTEMTIME* local) {
  return Convert(zone, *utc, Given::kUtc, local);
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                     SYSTEMTIME* utc) {
  return Convert(zone, *local, Given::kLocal, utc);
}
