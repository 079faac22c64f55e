#include "platform/posix/waitable.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/posix/errors.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {

void Bell::Ring() {
  ++rings_;
  syscall(SYS_futex, &rings_, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void Bell::Await(uint32_t rings, std::optional<std::chrono::nanoseconds> limit) {
  timespec span{};
  if (limit) span = {limit->count() / std::nano::den, limit->count() % std::nano::den};
  syscall(SYS_futex, &rings_, FUTEX_WAIT, rings, limit ? &span : nullptr, nullptr, 0);
}

void Flag::Initialize(bool manual_reset, bool signalled) {
  word_ = (manual_reset ? kManualReset : 0) | (signalled ? kSignalled : 0);
}

void Flag::Set() {
  uint32_t word = word_;
  while (!word_.compare_exchange_weak(word, (word | kSignalled) + kOneSet)) continue;
}

bool Flag::TryTake(Snapshot start) {
  const uint32_t word = word_;
  if (word & kManualReset) return (word & kSignalled) || word / kOneSet != start / kOneSet;
  return word_.fetch_and(~kSignalled) & kSignalled;
}

void Waitable::Signal() {
  flag().Set();
  if (Bell* bell = shared_bell()) bell->Ring();
  const std::lock_guard lock(mutex_);
  for (Bell* bell : sleepers_) bell->Ring();
}

void Waitable::AddSleeper(Bell& bell) {
  const std::lock_guard lock(mutex_);
  sleepers_.push_back(&bell);
}

void Waitable::RemoveSleeper(Bell& bell) {
  const std::lock_guard lock(mutex_);
  sleepers_.erase(std::find(sleepers_.begin(), sleepers_.end(), &bell));
}

void Timer::Arm(std::chrono::steady_clock::time_point due) {
  flag().Reset();
  due_ = std::max<Ticks>(due.time_since_epoch().count(), kUnarmed + 1);
}

std::optional<std::chrono::nanoseconds> Timer::Ripen() {
  using std::chrono::steady_clock;
  Ticks due = due_;
  if (due == kUnarmed) return std::nullopt;
  const Ticks now = steady_clock::now().time_since_epoch().count();
  if (now < due) return steady_clock::duration(due - now);
  if (due_.compare_exchange_strong(due, kUnarmed)) Signal();
  return std::nullopt;
}

namespace {

using Waitables = std::vector<std::shared_ptr<Waitable>>;

// One thread's wait. It sleeps on a single bell, which every one of the objects rings.
class Wait {
 public:
  explicit Wait(Waitables objects) : objects_(std::move(objects)) {
    for (const auto& object : objects_) {
      starts_.push_back(object->flag().snapshot());
      if (object->shared_bell()) bell_ = object->shared_bell();
    }
    for (const auto& object : objects_) object->AddSleeper(*bell_);
  }

  ~Wait() {
    for (const auto& object : objects_) object->RemoveSleeper(*bell_);
  }

  DWORD Run(DWORD milliseconds) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
      const uint32_t rings = bell_->rings();
      std::optional<std::chrono::nanoseconds> ripening;
      for (const auto& object : objects_) {
        const auto left = object->Ripen();
        if (left && (!ripening || *left < *ripening)) ripening = left;
      }
      for (DWORD i = 0; i < objects_.size(); ++i) {
        if (objects_[i]->flag().TryTake(starts_[i])) return WAIT_OBJECT_0 + i;
      }
      std::optional<std::chrono::nanoseconds> left;
      if (milliseconds != INFINITE) left = deadline - steady_clock::now();
      if (left && left->count() <= 0) return WAIT_TIMEOUT;
      if (ripening && (!left || *ripening < *left)) left = ripening;
      bell_->Await(rings, left);
    }
  }

 private:
  const Waitables objects_;
  std::vector<Flag::Snapshot> starts_;
  Bell own_bell_;
  Bell* bell_ = &own_bell_;
};

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi::posix;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

HANDLE CreateWaitableTimerW(SECURITY_ATTRIBUTES*, BOOL manual_reset, const WCHAR* name) {
  if (const DWORD error = InjectedError(Call::kCreateTimer)) return Fail<HANDLE>(error);
  if (name) return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
  auto timer = std::make_shared<Timer>();
  timer->flag().Initialize(manual_reset != FALSE, false);
  return AddHandle(std::move(timer));
}

BOOL SetWaitableTimer(HANDLE handle, const LARGE_INTEGER* due, LONG period,
                      PTIMERAPCROUTINE routine, void*, BOOL resume) {
  const auto timer = FindHandle<Timer>(handle);
  if (!timer) return Fail(ERROR_INVALID_HANDLE);
  // Only a single relative due time, and nothing run when it comes.
  if (!due || due->QuadPart > 0 || period != 0 || routine || resume) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  using DueTicks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;  // Of 100 ns.
  timer->Arm(std::chrono::steady_clock::now() + DueTicks(-due->QuadPart));
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || wait_all) {
    return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  }
  Waitables objects;
  for (DWORD i = 0; i < count; ++i) {
    objects.push_back(FindHandle<Waitable>(handles[i]));
    if (!objects.back()) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
  }
  return Wait(std::move(objects)).Run(milliseconds);
}
