#include "frame/retry.h"

#include <algorithm>

#include "platform/clock.h"

namespace qvapi {
namespace {

bool WorthRetrying(const RetryRule& rule, QVRESULT result) {
  return rule.worth_retrying ? rule.worth_retrying(result)
                             : std::ranges::count(rule.codes, result) != 0;
}

}  // namespace

QVRESULT Retry(const RetryRule& rule, const std::function<QVRESULT()>& attempt,
               const Cancellable* cancel) {
  for (int retries = 0;; ++retries) {
    const QVRESULT result = attempt();
    if (!WorthRetrying(rule, result)) return result;
    if (retries == rule.retries && !rule.pause_after_last) return result;
    if (!cancel) {
      Clock::Get().Pause(rule.pause_ms);
    } else if (!PauseUnlessCancelled(*cancel, rule.pause_ms)) {
      return QV_ERR_CANCELLED;
    }
    if (retries == rule.retries) return result;
  }
}

bool PauseUnlessCancelled(const Cancellable& cancel, DWORD milliseconds) {
  return Clock::Get().PauseUnless(milliseconds, [&] { return cancel.cancelled(); });
}

}  // namespace qvapi
