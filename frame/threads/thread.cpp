#include "frame/threads/thread.h"

#include <condition_variable>

#include "frame/exports/error.h"
#include "platform/owners.h"

namespace qvapi {

// One run of the thread. The thread shares it, so that Stop can walk away from a busy one.
struct CRuqThread::Run {
  CRuqThread* task = nullptr;
  std::shared_ptr<void> owner;  // The thread takes it over.
  std::shared_ptr<Run> self;    // Likewise.
  UniqueHandle thread;
  DWORD thread_id = 0;

  std::mutex mutex;
  std::condition_variable changed;
  bool ready = false;
  bool woken = true;  // Work may have been posted before the start.
  bool stopping = false;

  void Raise(bool Run::*flag) {
    const std::lock_guard lock(mutex);
    this->*flag = true;
    changed.notify_all();
  }
};

bool AwaitThread(void* thread, DWORD timeout_ms) {
  return Clock::Get().Wait(timeout_ms, [&](DWORD milliseconds) {
    DWORD index = 0;
    const HRESULT result = CoWaitForMultipleHandles(0, milliseconds, 1, &thread, &index);
    if (SUCCEEDED(result) || result == RPC_S_CALLPENDING) return SUCCEEDED(result);
    return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  });
}

QVRESULT CRuqThread::Start(std::shared_ptr<void> owner) {
  Stop();
  const auto run = std::make_shared<Run>();
  run->task = this;
  run->owner = std::move(owner);
  run->self = run;

  // The thread reads none of this before the lock is free again.
  const std::scoped_lock lock(run_mutex_, run->mutex);
  run->thread =
      UniqueHandle(CreateThread(nullptr, 0, &RuqThreadProc, run.get(), 0, &run->thread_id));
  if (!run->thread) {
    run->self.reset();
    return QV_ERR_FAILED;
  }
  run_ = run;
  return QV_OK;
}

QVRESULT CRuqThread::Stop(DWORD timeout_ms) {
  std::shared_ptr<Run> run;
  {
    const std::lock_guard lock(run_mutex_);
    run = std::move(run_);
  }
  if (!run) return QV_OK;
  run->Raise(&Run::stopping);
  OnStopping();
  if (timeout_ms != 0 && run->thread_id != GetCurrentThreadId()) {
    AwaitThread(run->thread.get(), timeout_ms);
  }
  return QV_OK;
}

bool CRuqThread::WaitThreadReady(DWORD timeout_ms) {
  const auto run = CurrentRun();
  if (!run) return false;
  std::unique_lock lock(run->mutex);
  return Clock::Get().Wait(timeout_ms, run->changed, lock, [&] { return run->ready; });
}

bool CRuqThread::IsWorkerThread() const {
  const auto run = CurrentRun();
  return run && run->thread_id == GetCurrentThreadId();
}

void CRuqThread::Wake() {
  if (const auto run = CurrentRun()) run->Raise(&Run::woken);
}

std::shared_ptr<CRuqThread::Run> CRuqThread::CurrentRun() const {
  const std::lock_guard lock(run_mutex_);
  return run_;
}

DWORD QVCALL CRuqThread::RuqThreadProc(void* parameter) {
  const ComApartment apartment;
  Run& run = *static_cast<Run*>(parameter);
  std::unique_lock started(run.mutex);
  const auto self = std::move(run.self);
  const auto owner = std::move(run.owner);
  started.unlock();

  Guard([&] { run.task->OnThreadStart(); });
  // The loop's own waits and locks may throw too (a lock that cannot be taken): that ends the loop
  // here, at the thread's entry, and OnThreadEnd still runs.
  Guard([&] {
    run.Raise(&Run::ready);
    run.task->ThreadLoop(run);
  });
  Guard([&] { run.task->OnThreadEnd(); });
  return 0;
}

void CRuqThread::ThreadLoop(Run& run) {
  for (;;) {
    std::unique_lock lock(run.mutex);
    Clock::Get().Wait(wait_timeout_ms_, run.changed, lock,
                      [&] { return run.stopping || run.woken; });
    if (run.stopping) return;
    const bool woken = std::exchange(run.woken, false);
    lock.unlock();

    if (woken) {
      Guard([&] { OnEvent1(); });
    } else if (Failed(Guard([&] { return OnTimeout(); }))) {
      return;
    }
  }
}

}  // namespace qvapi
