#pragma once

#include <vector>

#include "platform/clock.h"

namespace qvtest {

// Stands in for the library's clock while it exists; one at a time. A pause takes no time, and a
// time-out runs out only when the test says so.
//
// QVAPI.dll on Windows has a clock of its own that cannot be replaced. Its pauses are intercepted
// all the same, but its time-outs and its "now" are real.
class TestClock {
 public:
  TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  ~TestClock();

  // The milliseconds of each pause so far.
  std::vector<DWORD> pauses() const;

  // Blocks until a thread waits with this limit, and makes that wait time out.
  void ExpireWait(DWORD limit_ms);

  // Moves "now" and the tick count on, as a pause does.
  void Advance(DWORD milliseconds);

  // From here on, "now" runs on from this time.
  void SetNow(FILETIME utc);
};

}  // namespace qvtest
