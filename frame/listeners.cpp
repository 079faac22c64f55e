#include "frame/listeners.h"

namespace qvapi {

QVRESULT ListenerSet::Insert(void* entry) {
  if (!IsReadable(entry)) return QV_ERR_INVALID_PARAMETER;
  const std::lock_guard lock(mutex_);
  entries_.insert(entry);
  return QV_OK;
}

QVRESULT ListenerSet::Erase(void* entry) {
  if (!IsReadable(entry)) return QV_ERR_INVALID_PARAMETER;
  const std::lock_guard lock(mutex_);
  entries_.erase(entry);
  return QV_OK;
}

void ListenerSet::Clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

void* ListenerSet::GetNext(void* previous) const {
  const std::lock_guard lock(mutex_);
  const auto next = entries_.upper_bound(previous);
  return next == entries_.end() ? nullptr : *next;
}

}  // namespace qvapi
