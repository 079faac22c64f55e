// The threads on which the simulator calls back, and the sets of those whom it calls.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "simulator/core/calls/counts.h"

namespace qvsim {

// Runs `task` on a thread of the simulator and waits for it: for progress during a call.
void RunOnOwnThread(const std::function<void()>& task);

// Runs tasks on a thread of the simulator, one after the other, and does not wait: for what a
// phone announces by itself.
void Post(std::function<void()> task);

// Waits until all that was posted has run. A posted task that calls this does not wait.
void Settle();

// Registered pointers, in the order of their registration. Any thread may use it.
template <class Pointer>
class Listeners {
 public:
  // Listeners are counted as `what`, unless that is empty.
  explicit Listeners(std::string what = "listeners") : what_(std::move(what)) {}

  // Adding a present listener and removing an absent one do nothing.
  void Add(Pointer listener) {
    const std::lock_guard lock(mutex_);
    if (Contains(listener)) return;
    listeners_.push_back(listener);
    if (!what_.empty()) Count(what_, +1);
  }

  // Waits for the calls of this listener on other threads.
  void Remove(Pointer listener) {
    std::unique_lock lock(mutex_);
    if (std::erase(listeners_, listener) != 0 && !what_.empty()) Count(what_, -1);
    returned_.wait(lock, [&] {
      return std::ranges::none_of(running_, [&](const Running& call) {
        return call.listener == listener && call.thread != std::this_thread::get_id();
      });
    });
  }

  // Adds or removes by the words that the peers share: 16 and 32.
  void Register(DWORD state, Pointer listener) {
    constexpr DWORD kRegister = 16;
    constexpr DWORD kUnregister = 32;
    if (!listener) Refuse(QV_ERR_INVALID_POINTER);
    if (state != kRegister && state != kUnregister) Refuse(QV_ERR_INVALID_PARAMETER);
    state == kRegister ? Add(listener) : Remove(listener);
  }

  // Removes all, as the closing of their handle does.
  void Clear() {
    for (const Pointer listener : Snapshot()) Remove(listener);
  }

  // On the calling thread and without a lock. `visit` must not throw.
  template <class Visitor>
  void ForEach(Visitor&& visit) {
    for (const Pointer listener : Snapshot()) {
      std::unique_lock lock(mutex_);
      if (!Contains(listener)) continue;
      const auto call = running_.insert(running_.end(), {listener, std::this_thread::get_id()});
      lock.unlock();
      visit(listener);
      lock.lock();
      running_.erase(call);
      returned_.notify_all();
    }
  }

 private:
  struct Running {
    Pointer listener;
    std::thread::id thread;
  };

  bool Contains(Pointer listener) const { return std::ranges::count(listeners_, listener) != 0; }

  std::vector<Pointer> Snapshot() {
    const std::lock_guard lock(mutex_);
    return listeners_;
  }

  const std::string what_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<Pointer> listeners_;
  std::list<Running> running_;
};

}  // namespace qvsim
