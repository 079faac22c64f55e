#include "backup/handlers/common/retry.h"

#include "platform/clock.h"

namespace qvapi {

QVRESULT Retry(const RetryRule& rule, const std::function<QVRESULT()>& attempt,
               const CDEHandlerBase* handler) {
  for (int retries = 0;; ++retries) {
    const QVRESULT result = attempt();
    if (std::ranges::count(rule.codes, result) == 0) return result;
    if (retries == rule.retries && !rule.pause_after_last) return result;
    if (!handler) {
      Clock::Get().Pause(rule.pause_ms);
    } else if (!PauseUnlessCancelled(*handler, rule.pause_ms)) {
      return result;
    }
    if (retries == rule.retries) return result;
  }
}

bool PauseUnlessCancelled(const CDEHandlerBase& handler, DWORD milliseconds) {
  constexpr DWORD kSliceMs = 100;
  for (DWORD done = 0; done < milliseconds && !handler.cancelled(); done += kSliceMs) {
    Clock::Get().Pause(std::min(kSliceMs, milliseconds - done));
  }
  return !handler.cancelled();
}

}  // namespace qvapi
