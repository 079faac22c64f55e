#include "frame/date_time.h"

#include <gtest/gtest.h>

#include "platform/posix/testing.h"
#include "tests/support/sandbox.h"
#include "tests/support/time_zones.h"

namespace qvapi {
namespace {

using qvtest::kCentralEurope;

SYSTEMTIME Time(const char* text) { return ParseIsoTime(FromUtf8(text)).value().time; }
std::string Text(const SYSTEMTIME& time) {
  return ToUtf8(FormatIsoTime(time, TimeBase::kUtc)).substr(0, 15);
}

class DateTimeTest : public testing::Test {
  qvtest::Sandbox sandbox_;
};

TEST_F(DateTimeTest, OffsetsAlwaysAddUpToTheLocalTime) {
  posix::SetTimeZone(kCentralEurope);
  const struct {
    const char *utc, *local;
    DaylightState period;
    int period_minutes;
  } kCases[] = {
      {"20080115T120000", "20080115T130000", DaylightState::kStandard, 0},
      {"20080701T120000", "20080701T140000", DaylightState::kDaylight, 60},
      {"20081026T003000", "20081026T023000", DaylightState::kDaylight, 60},
      {"20081026T013000", "20081026T023000", DaylightState::kStandard, 0},
  };
  SYSTEMTIME local;
  ZoneOffsets offsets;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utc);
    ASSERT_EQ(UtcToLocalTime(local, offsets, Time(c.utc)), QV_OK);
    EXPECT_EQ(Text(local), c.local);
    EXPECT_EQ(offsets.period, c.period);
    EXPECT_EQ(offsets.zone_minutes, 60);
    EXPECT_EQ(offsets.period_minutes, c.period_minutes);
  }
  EXPECT_EQ(UtcToLocalTime(local, offsets, Time("20080231T000000")), QV_ERR_REQUEST_FAILED);
  posix::Refuse(posix::Call::kGetTimeZone);
  EXPECT_EQ(UtcToLocalTime(local, offsets, Time("20080115T120000")), QV_ERR_NOT_SUPPORTED);
}

TEST_F(DateTimeTest, DaylightTimeBeginsAfterTheTransitionExceptInNewZealand) {
  EXPECT_EQ(Text(*GetTransitionDate(kCentralEurope.DaylightDate, 2009)), "20090329T020000");
  EXPECT_EQ(GetDaylightState(Time("20080330T020000"), kCentralEurope), DaylightState::kStandard);
  EXPECT_EQ(GetDaylightState(Time("20080330T020001"), kCentralEurope), DaylightState::kDaylight);
  EXPECT_EQ(GetDaylightState(Time("21000701T120000"), kCentralEurope), DaylightState::kStandard);
  EXPECT_EQ(GetDaylightState(Time("20080701T120000"), {}), DaylightState::kNoDaylightSaving);

  TIME_ZONE_INFORMATION south = {.StandardDate = {.wMonth = 4, .wDay = 1, .wHour = 3},
                                 .DaylightDate = {.wMonth = 9, .wDay = 5, .wHour = 2}};
  EXPECT_EQ(GetDaylightState(Time("20080101T000000"), south), DaylightState::kDaylight);
  EXPECT_EQ(GetDaylightState(Time("20080928T020000"), south), DaylightState::kStandard);
  StringView(u"New Zealand Standard Time").copy(south.StandardName, std::size(south.StandardName));
  EXPECT_EQ(GetDaylightState(Time("20080928T020000"), south), DaylightState::kDaylight);
}

TEST_F(DateTimeTest, ArithmeticKnowsLeapYearsAndZeroesInvalidDates) {
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(Text(SystemTimePlusOneDay(Time("20080228T100000"))), "20080229T100000");
  EXPECT_EQ(Text(SystemTimeMinusOneDay(Time("20080301T100000"))), "20080229T100000");
  EXPECT_EQ(Text(SystemTimeMinusOneSecond(Time("20070101T000000"))), "20061231T235959");
  EXPECT_EQ(SystemTimePlusOneDay(Time("20080231T000000")).wYear, 0);
  EXPECT_EQ(CompareSystemTimes(Time("20070101T000000"), Time("20061231T235959")), 1);
}

TEST_F(DateTimeTest, IsoTextWithoutTheLetterIsLocalTime) {
  posix::SetTimeZone({.Bias = -120});
  EXPECT_EQ(Text(*IsoTextToSystemTime(u"20061231T235959z")), "20061231T235959");
  EXPECT_EQ(Text(*IsoTextToSystemTime(u"20061231T235959")), "20061231T215959");
  EXPECT_EQ(FormatIsoTime(Time("20061231T235959"), TimeBase::kLocal), u"20070101T015959");
  EXPECT_FALSE(IsoTextToSystemTime(u"20061231"));
  EXPECT_FALSE(IsoTextToSystemTime(u"20061231T2359"));
}

}  // namespace
}  // namespace qvapi
