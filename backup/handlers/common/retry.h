// Asking a busy phone again.
#pragma once

#include <functional>

#include "backup/core/handler_base.h"

namespace qvapi {

struct RetryRule {
  std::span<const QVRESULT> codes;  // The answers that are worth another attempt.
  DWORD pause_ms = 1000;
  int retries = 3;
  bool pause_after_last = false;  // The last attempt that gets such an answer is paused after too.
};

inline constexpr QVRESULT kNotReadyToOpen[] = {QV_ERR_FILE_SYSTEM_UNAVAILABLE,
                                               QV_ERR_DEVICE_BLOCKED};
inline constexpr QVRESULT kLinkBusy[] = {QV_ERR_DEVICE_BLOCKED, QV_ERR_BUSY};
inline constexpr QVRESULT kNotReadyToRead[] = {QV_ERR_DEVICE_BLOCKED, QV_ERR_BUSY,
                                               QV_ERR_FILE_BUSY};
inline constexpr QVRESULT kNotReadyToWrite[] = {QV_ERR_DEVICE_BLOCKED, QV_ERR_BUSY,
                                                QV_ERR_FILE_BUSY, QV_ERR_FAILED};

// Answers the result of the last attempt. With a handler, its cancel ends the pause and the tries.
QVRESULT Retry(const RetryRule& rule, const std::function<QVRESULT()>& attempt,
               const CDEHandlerBase* handler = nullptr);

// False as soon as the handler is cancelled.
bool PauseUnlessCancelled(const CDEHandlerBase& handler, DWORD milliseconds);

}  // namespace qvapi
