#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "frame/exports/error.h"
#include "frame/threads/thread.h"

namespace qvapi {

// Hands posted items to OnNotify, in order, one at a time and on a thread of its own, so that an
// operation never waits for its listeners. Items still queued at Stop are dropped.
template <class T>
class CRuqNotification : public CRuqThread {
 public:
  void Post(T item) {
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    Wake();
  }

  size_t GetQueuedCount() const {
    const std::lock_guard lock(mutex_);
    return items_.size();
  }

  // Whether everything posted has been handled, within the time-out.
  bool WaitUntilDrained(DWORD timeout_ms) {
    if (!IsRunning() || IsWorkerThread()) return false;
    std::unique_lock lock(mutex_);
    return Clock::Get().Wait(timeout_ms, drained_, lock,
                             [&] { return items_.empty() && handlers_ == 0; });
  }

  void DropQueued() {
    const std::lock_guard lock(mutex_);
    items_.clear();
    drained_.notify_all();
  }

 protected:
  // Runs on the worker with no lock held; it may post, and it may stop the queue.
  virtual void OnNotify(T& item) = 0;

 private:
  // One item for each wake-up, so that a stop is seen between any two.
  void OnEvent1() final {
    std::optional<T> item = TakeFront();
    if (!item) return;
    // A boundary of the thread's work, and more: whatever OnNotify throws, FinishItem must run, or
    // the item would count as still being handled and WaitUntilDrained would wait its full time.
    Guard([&] { OnNotify(*item); });
    item.reset();
    if (FinishItem()) Wake();
  }

  void OnStopping() final { DropQueued(); }

  std::optional<T> TakeFront() {
    const std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    ++handlers_;
    return item;
  }

  // Whether more items wait.
  bool FinishItem() {
    const std::lock_guard lock(mutex_);
    --handlers_;
    if (items_.empty()) drained_.notify_all();
    return !items_.empty();
  }

  mutable std::mutex mutex_;
  std::condition_variable drained_;
  std::deque<T> items_;
  unsigned handlers_ = 0;
};

}  // namespace qvapi
