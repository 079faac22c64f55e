#pragma once

#include <condition_variable>

#include "backup/core/handler_base.h"

namespace qvapi {

// Lets other threads cancel a session's running operation, and wait for its end. As a file-system
// listener it stops the session's own transfers once the operation is cancelled.
class RunControl : public CVEXUFSNotify {
 public:
  // Throws QV_ERR_BUSY while an operation runs.
  void Begin();
  void End();

  // A cancel reaches this handler from now on, and one that came earlier reaches it at once. The
  // handler must stay until it is replaced by null.
  void SetRunningHandler(CDEHandlerBase* handler);

  // QV_ERR_NO_OPERATION when none runs.
  QVRESULT Cancel();

  // Cancels the running operation and every later one.
  void CancelForGood();
  void AwaitEnd();

  bool cancelled() const { return cancelled_; }

  DWORD OnFileProgress(DWORD, DWORD, DWORD, DWORD) override {
    return cancelled_ ? QV_ERR_CANCELLED : QV_OK;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool running_ = false;
  bool closing_ = false;
  CDEHandlerBase* handler_ = nullptr;
  std::atomic<bool> cancelled_ = false;  // Written under the lock.
};

}  // namespace qvapi
