#include "platform/clock.h"

#include <atomic>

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

bool Clock::Wait(DWORD limit_ms, const Attempt& attempt) { return attempt(limit_ms); }

}  // namespace qvapi
