// Asking a busy phone again.
#pragma once

#include <qvapi/results.h>

#include <functional>
#include <span>

namespace qvapi {

// What another thread may cancel. Retry and PauseUnlessCancelled only ask; they never cancel.
class Cancellable {
 public:
  virtual bool cancelled() const = 0;

 protected:
  ~Cancellable() = default;
};

struct RetryRule {
  std::span<const QVRESULT> codes;  // The answers that are worth another attempt.
  DWORD pause_ms = 1000;
  int retries = 3;
  bool pause_after_last = false;  // The last attempt that gets such an answer is paused after too.
  // In place of `codes`, for a rule that asks again after every answer but a few.
  bool (*worth_retrying)(QVRESULT) = nullptr;
};

inline constexpr QVRESULT kNotReadyToOpen[] = {QV_ERR_FILE_SYSTEM_UNAVAILABLE,
                                               QV_ERR_DEVICE_BLOCKED};
inline constexpr QVRESULT kLinkBusy[] = {QV_ERR_DEVICE_BLOCKED, QV_ERR_BUSY};
inline constexpr QVRESULT kNotReadyToRead[] = {QV_ERR_DEVICE_BLOCKED, QV_ERR_BUSY,
                                               QV_ERR_FILE_BUSY};
inline constexpr QVRESULT kNotReadyToWrite[] = {QV_ERR_DEVICE_BLOCKED, QV_ERR_BUSY,
                                                QV_ERR_FILE_BUSY, QV_ERR_FAILED};

// Answers the result of the last attempt. With `cancel`, a cancel ends the pause and the tries, and
// Retry answers QV_ERR_CANCELLED: the file or request at hand was cancelled, not refused.
QVRESULT Retry(const RetryRule& rule, const std::function<QVRESULT()>& attempt,
               const Cancellable* cancel = nullptr);

// False as soon as `cancel` is cancelled.
bool PauseUnlessCancelled(const Cancellable& cancel, DWORD milliseconds);

}  // namespace qvapi
