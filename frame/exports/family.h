// The frame around every export of the four function families.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "frame/exports/error.h"
#include "frame/exports/handles.h"

namespace qvapi {

// A family's use count, its calls in flight, and the sweep of its handles. Any thread may call it.
class Family {
 public:
  struct Rules {
    DWORD oldest_version;
    DWORD api_version;
    std::vector<HandleKind> swept;  // In the order of the sweep.
    // Whether the sweep belongs strictly to the last user: an unmatched Terminate then sweeps
    // nothing, and a new Initialize stops a sweep.
    bool strict_sweep = false;
  };

  // How long the last Terminate waits for calls in flight.
  static constexpr DWORD kSweepWaitMs = 30'000;

  explicit Family(Rules rules) : rules_(std::move(rules)) {}

  // Both answer the use count after the call.
  QVRESULT Initialize(DWORD client_version) noexcept;
  QVRESULT Terminate() noexcept;

  bool IsInitialized() const { return uses_ > 0; }
  DWORD api_version() const { return rules_.api_version; }

  // What the latest successful Initialize was given; 0 before the first.
  DWORD client_version() const { return client_version_; }

  // Runs `body` (see Guard) on the object behind `handle`, counted as a call in flight. The type of
  // the body's parameter names the registry and the class that the object must have; for any
  // other handle the answer is QV_ERR_INVALID_HANDLE. `origin`, the export's line, is where a
  // failure that no step raised is said to come from.
  template <class Body>
  QVRESULT Call(const void* handle, Body&& body, Origin origin = Origin::Here()) noexcept {
    using Object = typename decltype(ParameterOf(&std::decay_t<Body>::operator()))::type;
    return Guard(
        [&] {
          const InFlight call(*this);
          const HandleUse use = Object::Registry().Use(handle);
          return body(use.As<Object>());
        },
        origin);
  }

  // The body of a close export: HandleRegistry::Close, for a handle whose object is an `Object`.
  template <class Object>
  QVRESULT Close(const void* handle, Origin origin = Origin::Here()) noexcept {
    return Guard(
        [&] {
          const InFlight call(*this);
          Object::Registry().Use(handle).template As<Object>();
          return Object::Registry().Close(handle);
        },
        origin);
  }

 private:
  class InFlight {
   public:
    explicit InFlight(Family& family);
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    ~InFlight();

   private:
    Family& family_;
  };

  template <class Result, class Lambda, class Object>
  static std::type_identity<Object> ParameterOf(Result (Lambda::*)(Object&) const);

  bool ReleaseAndAwaitCalls();
  void Sweep();

  const Rules rules_;
  std::atomic<DWORD> client_version_ = 0;
  std::atomic<DWORD> uses_ = 0;  // Written under `mutex_`.
  std::mutex mutex_;
  std::condition_variable idle_;
  unsigned in_flight_ = 0;
};

Family& ContentFamily();
Family& BackupFamily();
Family& ExportFamily();
Family& SyncFamily();

}  // namespace qvapi
