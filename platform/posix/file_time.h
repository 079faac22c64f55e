// FILETIME and the host's times, for the Linux layer.
#pragma once

#include <ctime>

#include "platform/win32.h"

namespace qvapi::posix {

// A FILETIME counts ticks of 100 ns from the start of 1601.
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;

constexpr int64_t TicksOf(FILETIME time) {
  return static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

constexpr FILETIME FileTimeOf(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

FILETIME FromHostTime(timespec time);
timespec ToHostTime(FILETIME time);

}  // namespace qvapi::posix
