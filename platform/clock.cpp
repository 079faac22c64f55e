#include "platform/clock.h"

#include <algorithm>
#include <atomic>

#include "platform/owners.h"
#include "platform/win32.h"

namespace qvapi {
namespace {

class SystemClock final : public Clock {};

constinit SystemClock g_system_clock;
constinit std::atomic<Clock*> g_clock = &g_system_clock;

}  // namespace

Clock& Clock::Get() { return *g_clock; }

void Clock::Replace(Clock* clock) { g_clock = clock ? clock : &g_system_clock; }

FILETIME Clock::Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return now;
}

uint64_t Clock::TicksMs() {
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void Clock::Pause(DWORD milliseconds) { Sleep(milliseconds); }

bool Clock::PauseUnless(DWORD milliseconds, const Cancelled& cancelled) {
  // How soon a cancel is seen.
  constexpr DWORD kLookMs = 100;
  constexpr LONGLONG kTicksPerMs = 10'000;
  if (cancelled()) return false;
  // One timer for the whole pause, however often the cancel is looked at.
  const UniqueHandle timer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
  LARGE_INTEGER due;
  due.QuadPart = -LONGLONG{milliseconds} * kTicksPerMs;  // Relative.
  if (!timer || !SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE)) {
    // Short pauses then, so that a cancel still ends it.
    for (DWORD left = milliseconds; left > 0; left -= std::min(left, kLookMs)) {
      Pause(std::min(left, kLookMs));
      if (cancelled()) return false;
    }
    return true;
  }
  DWORD waited;
  while ((waited = WaitForSingleObject(timer.get(), kLookMs)) == WAIT_TIMEOUT) {
    if (cancelled()) return false;
  }
  // A wait that fails cannot tell how much is left, so the pause runs whole once more.
  if (waited != WAIT_OBJECT_0) Pause(milliseconds);
  return !cancelled();
}

bool Clock::Wait(DWORD limit_ms, const Attempt& attempt) { return attempt(limit_ms); }

}  // namespace qvapi
