#include "frame/threads/listeners.h"

#include <algorithm>
#include <functional>

namespace qvapi {

ListenerSet::ListenerSet(Rules rules) : rules_(rules) { places_.resize(rules_.capacity); }

QVRESULT ListenerSet::Change(void* entry, bool present) {
  if (!IsReadable(entry)) return QV_ERR_INVALID_PARAMETER;
  const auto passage =
      rules_.gate ? std::unique_lock(*rules_.gate) : std::unique_lock<CriticalSection>();
  const std::lock_guard lock(mutex_);
  const auto place = std::find(places_.begin(), places_.end(), entry);
  if (present) {
    if (place == places_.end()) Enter(entry);
  } else if (place != places_.end()) {
    if (rules_.capacity) {
      *place = nullptr;
    } else {
      places_.erase(place);
    }
  }
  count_ = places_.size() - std::ranges::count(places_, nullptr);
  return QV_OK;
}

void ListenerSet::Enter(void* entry) {
  if (!rules_.capacity) {
    places_.insert(std::lower_bound(places_.begin(), places_.end(), entry, std::less<>()), entry);
    return;
  }
  *std::find(places_.begin(), places_.end() - 1, nullptr) = entry;
}

void ListenerSet::Clear() {
  const std::lock_guard lock(mutex_);
  std::fill(places_.begin(), places_.end(), nullptr);
  if (!rules_.capacity) places_.clear();
  count_ = 0;
}

void* ListenerSet::GetNext(void* previous) const {
  const std::lock_guard lock(mutex_);
  if (!rules_.capacity) {
    const auto next = std::upper_bound(places_.begin(), places_.end(), previous, std::less<>());
    return next == places_.end() ? nullptr : *next;
  }
  void* next = nullptr;  // Few places: the lowest above `previous`.
  for (void* entry : places_) {
    if (entry && std::less<>()(previous, entry) && (!next || std::less<>()(entry, next))) {
      next = entry;
    }
  }
  return next;
}

}  // namespace qvapi
