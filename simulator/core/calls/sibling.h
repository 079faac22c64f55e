// The start and end of one interface of a sibling library.
#pragma once

#include <mutex>

#include "simulator/core/calls/calls.h"

namespace qvsim {

// Counted under its family's name from its start to its end. Any thread may call it.
class Sibling {
 public:
  explicit Sibling(std::string family) : family_(std::move(family)) {}

  // The journal has them as "<family>_Initialize" and "<family>_Terminate".
  QVRESULT Start(DWORD version, DWORD reserved);
  QVRESULT End(DWORD reserved);

  // What the start was given. Refuses with QV_ERR_NOT_INITIALIZED when it is not started.
  DWORD version() const;

  // Runs at every end: the place to abandon a handle table, since the module may stay in memory.
  void AtEnd(std::function<void()> task);

  // qvsim::Serve for a procedure that needs the start.
  template <class Body>
  QVRESULT Serve(const Call& call, Body&& body) const noexcept {
    return qvsim::Serve(call, [&] {
      version();
      return body();
    });
  }

 private:
  const std::string family_;
  mutable std::mutex mutex_;
  unsigned starts_ = 0;
  DWORD version_ = 0;
  std::vector<std::function<void()>> end_tasks_;
};

}  // namespace qvsim

// Defines the start and end procedures that a module exports for `family`.
#define QVSIM_START_AND_END(family, sibling)                                      \
  extern "C" QVRESULT QVCALL family##_Initialize(DWORD version, DWORD reserved) { \
    return (sibling).Start(version, reserved);                                    \
  }                                                                               \
  extern "C" QVRESULT QVCALL family##_Terminate(DWORD reserved) { return (sibling).End(reserved); }
