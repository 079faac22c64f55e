#include "frame/threads/listeners.h"

namespace qvapi {

QVRESULT ListenerSet::Change(void* entry, bool present) {
  if (!IsReadable(entry)) return QV_ERR_INVALID_PARAMETER;
  const auto passage = gate_ ? std::unique_lock(*gate_) : std::unique_lock<CriticalSection>();
  const std::lock_guard lock(mutex_);
  if (present) {
    entries_.insert(entry);
  } else {
    entries_.erase(entry);
  }
  return QV_OK;
}

void* ListenerSet::GetNext(void* previous) const {
  const std::lock_guard lock(mutex_);
  const auto next = entries_.upper_bound(previous);
  return next == entries_.end() ? nullptr : *next;
}

}  // namespace qvapi
