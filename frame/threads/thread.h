// The library's worker threads.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "frame/failure.h"
#include "platform/clock.h"

namespace qvapi {

// What runs on a worker thread, in the multithreaded apartment. Whatever a hook throws is dropped.
class CRuqThreadTask {
 protected:
  virtual ~CRuqThreadTask() = default;

  virtual void OnThreadStart() {}
  virtual void OnThreadEnd() {}

  // The thread was woken. Wake-ups that come before it runs count as one.
  virtual void OnEvent1() {}

  // Nothing happened for the wait time-out. A failure ends the thread.
  virtual QVRESULT OnTimeout() { return QV_OK; }
};

// A task with a thread to run it. Any thread may call it, the worker too.
class CRuqThread : public CRuqThreadTask {
 public:
  static constexpr DWORD kDefaultStopTimeoutMs = 30'000;

  // Ends an earlier run and starts the thread; QV_ERR_FAILED when it cannot be made. `owner` is
  // whatever owns this object. The thread shares it until it ends, so that a handler that outlasts
  // Stop finds everything in place. The owner therefore lives until Stop has been called.
  QVRESULT Start(std::shared_ptr<void> owner);

  // No handler begins after this. Waits for the thread to end, but never longer than the time-out
  // and never for itself: the thread is then left to finish on its own. Harmless when repeated.
  QVRESULT Stop(DWORD timeout_ms);
  QVRESULT Stop() { return Stop(stop_timeout_ms_); }

  // Whether OnThreadStart has returned, within the time-out.
  bool WaitThreadReady(DWORD timeout_ms);

  bool IsRunning() const { return CurrentRun() != nullptr; }
  bool IsWorkerThread() const;

  void set_stop_timeout(DWORD milliseconds) { stop_timeout_ms_ = milliseconds; }

  // Clock::kForever at first. A new value holds from the thread's next wait.
  void set_wait_timeout(DWORD milliseconds) { wait_timeout_ms_ = milliseconds; }

 protected:
  // Has the thread run OnEvent1.
  void Wake();

  // Stop has detached a run. Called on the stopping thread, before it waits.
  virtual void OnStopping() {}

 private:
  struct Run;

  std::shared_ptr<Run> CurrentRun() const;
  static DWORD QVCALL RuqThreadProc(void* run);
  void ThreadLoop(Run& run);

  mutable std::mutex run_mutex_;
  std::shared_ptr<Run> run_;
  std::atomic<DWORD> stop_timeout_ms_ = kDefaultStopTimeoutMs;
  std::atomic<DWORD> wait_timeout_ms_ = Clock::kForever;
};

// Waits for a thread of ours to end. A single-threaded apartment goes on serving calls meanwhile,
// since the thread may be waiting for one.
bool AwaitThread(void* thread, DWORD timeout_ms);

}  // namespace qvapi
