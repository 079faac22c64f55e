#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace qvapi {

// Key/value pairs in the order of their adding; keys may repeat. Lookups are linear, so it is for
// small tables. Any thread may call it. What it hands out stays valid until RemoveAll.
template <class K, class V, class IsKeyEqual = std::equal_to<>>
class CRuqSecureVector {
 public:
  struct Entry {
    K key;
    V value;
  };

  void Add(K key, V value) {
    const std::lock_guard lock(mutex_);
    entries_.push_back({std::move(key), std::move(value)});
  }

  // The value of the first entry with that key, or null.
  template <class Key>
  const V* Find(const Key& key) const {
    const std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (IsKeyEqual()(key, entry.key)) return &entry.value;
    }
    return nullptr;
  }

  void RemoveAll() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
  }

  size_t GetCount() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
  }

  // Throws std::out_of_range.
  const Entry& GetAt(size_t position) const {
    const std::lock_guard lock(mutex_);
    return entries_.at(position);
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace qvapi
