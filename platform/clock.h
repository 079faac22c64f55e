#pragma once

#include <qvapi/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qvapi {

// The source of every pause, time-out and "now", so that a test can stand in for time.
// Any thread may call it.
class Clock {
 public:
  static constexpr DWORD kForever = 0xFFFFFFFF;

  // Blocks for at most the given milliseconds, and tells whether the awaited thing has happened.
  using Attempt = std::function<bool(DWORD)>;

  static Clock& Get();

  // Null brings back the system's clock. `clock` must outlive every call that may have fetched it.
  static void Replace(Clock* clock);

  virtual FILETIME Now();      // UTC.
  virtual uint64_t TicksMs();  // Never runs backwards.

  // For pacing the phone. Our own threads are waited for, not paused for.
  virtual void Pause(DWORD milliseconds);

  // Whether to end a pause early. Asked on the pausing thread, now and then.
  using Cancelled = std::function<bool()>;

  // A pause that ends soon after `cancelled` answers true. False if it was cancelled.
  virtual bool PauseUnless(DWORD milliseconds, const Cancelled& cancelled);

  // False when the limit ran out first.
  virtual bool Wait(DWORD limit_ms, const Attempt& attempt);

  template <class Predicate>
  bool Wait(DWORD limit_ms, std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
            Predicate done) {
    if (limit_ms == kForever) {
      changed.wait(lock, done);
      return true;
    }
    return done() || Wait(limit_ms, [&](DWORD milliseconds) {
             return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
           });
  }

 protected:
  ~Clock() = default;
};

}  // namespace qvapi
