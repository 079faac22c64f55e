// Calendar entries in a zone with daylight saving time, which only the Linux layer can be set to.
#include "platform/posix/testing.h"
#include "tests/content/kel/calendar_fixture.h"

namespace qvtest {
namespace {

using CalendarZoneTest = CalendarRoundTripFixture;

TEST_F(CalendarZoneTest, EveryKindOfEntryComesBackAsItWasInAZoneWithDaylightSaving) {
  // Central European time: from the last Sunday of March to the last Sunday of October.
  qvapi::posix::SetTimeZone({.Bias = -60,
                             .StandardDate = {.wMonth = 10, .wDay = 5, .wHour = 3},
                             .DaylightDate = {.wMonth = 3, .wDay = 5, .wHour = 2},
                             .DaylightBias = -60});
  ExpectVersitRoundTrips();
}

}  // namespace
}  // namespace qvtest
