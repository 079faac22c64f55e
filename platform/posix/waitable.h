#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/posix/handles.h"

namespace qvapi::posix {

// What a waiting thread sleeps on. It works in memory that processes share, and is valid as zeros.
class Bell {
 public:
  uint32_t rings() const { return rings_; }
  void Ring();

  // Returns at once when it has rung since `rings` was read, and may return early.
  void Await(uint32_t rings, std::optional<std::chrono::nanoseconds> limit);

 private:
  std::atomic<uint32_t> rings_ = 0;
};

// The state of an event. It is one word, so a process that dies cannot leave it half changed.
class Flag {
 public:
  using Snapshot = uint32_t;

  void Initialize(bool manual_reset, bool signalled);
  void Set();
  void Reset() { word_ &= ~kSignalled; }
  Snapshot snapshot() const { return word_; }

  // Whether a wait that began at `start` is over. A manual-reset flag that has been set since then
  // ends it even if it is clear again; an auto-reset flag is cleared by the wait that it ends.
  bool TryTake(Snapshot start);

 private:
  static constexpr uint32_t kSignalled = 1;
  static constexpr uint32_t kManualReset = 2;
  static constexpr uint32_t kOneSet = 4;  // The remaining bits count the times it was set.

  std::atomic<uint32_t> word_ = 0;
};

class Waitable : public Object {
 public:
  virtual Flag& flag() { return flag_; }

  // The bell that other processes ring when they set the flag; null if they cannot.
  virtual Bell* shared_bell() { return nullptr; }

  // For an object that signals itself at a time, such as a timer: signals it if that time has
  // come, and answers how long a waiter may sleep before it must ask again.
  virtual std::optional<std::chrono::nanoseconds> Ripen() { return std::nullopt; }

  void Signal();
  void AddSleeper(Bell& bell);
  void RemoveSleeper(Bell& bell);

 private:
  Flag flag_;
  std::mutex mutex_;
  std::vector<Bell*> sleepers_;
};

class Event : public Waitable {};

// Signalled once its due time has passed, as a waiter finds out. It is armed before it is waited
// for, by the thread that waits: arming it anew wakes no one already waiting.
class Timer : public Waitable {
 public:
  void Arm(std::chrono::steady_clock::time_point due);
  std::optional<std::chrono::nanoseconds> Ripen() override;

 private:
  using Ticks = std::chrono::steady_clock::rep;
  static constexpr Ticks kUnarmed = 0;

  std::atomic<Ticks> due_ = kUnarmed;  // Since the clock's epoch.
};

}  // namespace qvapi::posix
