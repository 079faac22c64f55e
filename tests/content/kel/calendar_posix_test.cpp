// Calendar entries in a zone with daylight saving time, which only the Linux layer can be set to.
#include "platform/posix/testing.h"
#include "tests/content/kel/calendar_fixture.h"
#include "tests/support/time_zones.h"

namespace qvtest {
namespace {

using CalendarZoneTest = CalendarRoundTripFixture;

TEST_F(CalendarZoneTest, EveryKindOfEntryComesBackAsItWasInAZoneWithDaylightSaving) {
  qvapi::posix::SetTimeZone(kCentralEurope);
  ExpectVersitRoundTrips();
}

}  // namespace
}  // namespace qvtest
