#include "tests/support/test_clock.h"

#include <bit>
#include <cstring>
#include <list>

#include "platform/win32.h"

namespace qvtest {
namespace {

constexpr uint64_t kTicksPerMs = 10'000;

// Never destroyed, since a thread that the library has let go may still be waiting in it.
class VirtualClock final : public qvapi::Clock {
 public:
  static VirtualClock& Instance() {
    static auto& clock = *new VirtualClock;
    return clock;
  }

  FILETIME Now() override {
    const std::lock_guard lock(mutex_);
    return std::bit_cast<FILETIME>(RealNow() + now_offset_);
  }

  uint64_t TicksMs() override {
    const std::lock_guard lock(mutex_);
    return Clock::TicksMs() + skipped_ms_;
  }

  void Pause(DWORD milliseconds) override {
    Advance(milliseconds);
    const std::lock_guard lock(mutex_);
    pauses_.push_back(milliseconds);
  }

  // Since a pause takes no time, a cancel can only come before it.
  bool PauseUnless(DWORD milliseconds, const Cancelled& cancelled) override {
    if (cancelled()) return false;
    Pause(milliseconds);
    return !cancelled();
  }

  bool Wait(DWORD limit_ms, const Attempt& attempt) override {
    if (limit_ms == 0 || limit_ms == kForever) return attempt(limit_ms);
    std::unique_lock lock(mutex_);
    const auto waiter = waiters_.insert(waiters_.end(), {limit_ms});
    changed_.notify_all();
    bool happened = false;
    while (!happened && !waiter->expired) {
      lock.unlock();
      happened = attempt(kSliceMs);
      lock.lock();
    }
    waiters_.erase(waiter);
    return happened;
  }

  void ExpireWait(DWORD limit_ms) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      for (Waiter& waiter : waiters_) {
        if (waiter.limit_ms == limit_ms && !waiter.expired) return waiter.expired = true;
      }
      return false;
    });
  }

  void Advance(DWORD milliseconds) {
    const std::lock_guard lock(mutex_);
    skipped_ms_ += milliseconds;
    now_offset_ += milliseconds * kTicksPerMs;
  }

  void SetNow(FILETIME utc) {
    const std::lock_guard lock(mutex_);
    now_offset_ = std::bit_cast<uint64_t>(utc) - RealNow();
  }

  std::vector<DWORD> pauses() {
    const std::lock_guard lock(mutex_);
    return pauses_;
  }

  void Reset() {
    const std::lock_guard lock(mutex_);
    pauses_.clear();
    now_offset_ = 0;
  }

 private:
  static constexpr DWORD kSliceMs = 5;

  struct Waiter {
    DWORD limit_ms;
    bool expired = false;
  };

  uint64_t RealNow() { return std::bit_cast<uint64_t>(Clock::Now()); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Waiter> waiters_;
  std::vector<DWORD> pauses_;
  uint64_t skipped_ms_ = 0;
  uint64_t now_offset_ = 0;
};

#ifdef _WIN32

HMODULE LibraryDll() { return GetModuleHandleW(L"QVAPI.dll"); }

void WINAPI InterceptedSleep(DWORD milliseconds) {
  // The C++ runtime sleeps too, for an instant, while it spins on a lock.
  if (milliseconds <= 1) return Sleep(milliseconds);
  VirtualClock::Instance().Pause(milliseconds);
}

// The DLL's pause that a cancel can end sets one timer for its whole length, which is made due
// at once.
BOOL WINAPI InterceptedSetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period,
                                        PTIMERAPCROUTINE routine, LPVOID argument, BOOL resume) {
  constexpr LONGLONG kTicksPerMs = 10'000;
  if (!due || due->QuadPart >= 0) {
    return SetWaitableTimer(timer, due, period, routine, argument, resume);
  }
  VirtualClock::Instance().Pause(static_cast<DWORD>(-due->QuadPart / kTicksPerMs));
  LARGE_INTEGER now;
  now.QuadPart = -1;
  return SetWaitableTimer(timer, &now, period, routine, argument, resume);
}

// Points the DLL's import of `function` at `replacement`.
void RedirectDllImport(const char* function, ULONG_PTR replacement) {
  auto* base = reinterpret_cast<BYTE*>(LibraryDll());
  if (!base) return;
  const auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
      base + headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
  for (; module->Name != 0; ++module) {
    const auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++entry) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* import = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(import->Name), function) != 0) continue;
      DWORD protection;
      VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
      entry->u1.Function = replacement;
      VirtualProtect(entry, sizeof *entry, protection, &protection);
    }
  }
}

void InterceptDllPauses(bool on) {
  RedirectDllImport("Sleep", reinterpret_cast<ULONG_PTR>(on ? InterceptedSleep : Sleep));
  RedirectDllImport("SetWaitableTimer", reinterpret_cast<ULONG_PTR>(on ? InterceptedSetWaitableTimer
                                                                       : SetWaitableTimer));
}
bool HasRealTimeouts() { return LibraryDll() != nullptr; }

#else

void InterceptDllPauses(bool) {}
bool HasRealTimeouts() { return false; }

#endif

}  // namespace

TestClock::TestClock() {
  VirtualClock::Instance().Reset();
  qvapi::Clock::Replace(&VirtualClock::Instance());
  InterceptDllPauses(true);
}

TestClock::~TestClock() {
  InterceptDllPauses(false);
  qvapi::Clock::Replace(nullptr);
}

std::vector<DWORD> TestClock::pauses() const { return VirtualClock::Instance().pauses(); }

void TestClock::ExpireWait(DWORD limit_ms) {
  if (!HasRealTimeouts()) VirtualClock::Instance().ExpireWait(limit_ms);
}

void TestClock::Advance(DWORD milliseconds) { VirtualClock::Instance().Advance(milliseconds); }

void TestClock::SetNow(FILETIME utc) { VirtualClock::Instance().SetNow(utc); }

}  // namespace qvtest
