#include "backup/core/session/run_control.h"

namespace qvapi {

void RunControl::Begin() {
  const std::lock_guard lock(mutex_);
  if (running_) ThrowError(QV_ERR_BUSY);
  running_ = true;
  cancelled_ = closing_;
}

void RunControl::End() {
  const std::lock_guard lock(mutex_);
  running_ = cancelled_ = false;
  ended_.notify_all();
}

void RunControl::SetRunningHandler(CDEHandlerBase* handler) {
  const std::lock_guard lock(mutex_);
  handler_ = handler;
  if (handler_ && cancelled_) handler_->Cancel();
}

QVRESULT RunControl::Cancel() {
  const std::lock_guard lock(mutex_);
  if (!running_) return QV_ERR_NO_OPERATION;
  cancelled_ = true;
  if (handler_) handler_->Cancel();
  return QV_OK;
}

void RunControl::CancelForGood() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  Cancel();
}

void RunControl::AwaitEnd() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return !running_; });
}

}  // namespace qvapi
