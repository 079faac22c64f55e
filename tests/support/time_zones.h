// The time zones that tests use: as data on every build, and to set on Linux through
// platform/posix/testing.h.
#pragma once

#include "platform/win32.h"

namespace qvtest {

// One hour east, with daylight time from the last Sunday of March to that of October.
inline constexpr TIME_ZONE_INFORMATION kCentralEurope = {
    .Bias = -60,
    .StandardDate = {.wMonth = 10, .wDay = 5, .wHour = 3},
    .DaylightDate = {.wMonth = 3, .wDay = 5, .wHour = 2},
    .DaylightBias = -60,
};

// Without daylight time, for a change of zone that does not depend on the date.
inline constexpr TIME_ZONE_INFORMATION kUtc = {};
inline constexpr TIME_ZONE_INFORMATION kOneHourEast = {.Bias = -60};

}  // namespace qvtest
