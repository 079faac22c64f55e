// What the simulator has handed out and not yet got back. Any thread may use it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "simulator/core/base.h"

namespace qvsim {

// Answers the new count. A release too many shows as a negative one.
int64_t Count(std::string_view what, int64_t change = 0);

// The counts that are not 0.
std::map<std::string, int64_t> Outstanding();
void ResetCounts();

// Counts addresses that belong to the caller until it brings them back.
class Loans {
 public:
  explicit Loans(std::string what) : what_(std::move(what)) {}

  void Lend(const void* address);
  bool TakeBack(const void* address);  // False for an address that is not on loan.

 private:
  const std::string what_;
  std::mutex mutex_;
  std::unordered_set<const void*> addresses_;
};

// A readable address that has never been a handle in this process.
void* NewHandle();

// The objects behind a module's handles. Get and Remove refuse a handle that is not open.
template <class T>
class HandleTable {
 public:
  explicit HandleTable(std::string what) : what_(std::move(what)) {}

  void* Add(std::shared_ptr<T> object) {
    void* const handle = NewHandle();
    const std::lock_guard lock(mutex_);
    objects_.emplace(handle, std::move(object));
    Count(what_, +1);
    return handle;
  }

  // Null for a handle that is not open.
  std::shared_ptr<T> Find(const void* handle) const {
    const std::lock_guard lock(mutex_);
    const auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }

  std::shared_ptr<T> Get(const void* handle) const {
    std::shared_ptr<T> object = Find(handle);
    if (!object) Refuse(QV_ERR_INVALID_HANDLE);
    return object;
  }

  std::shared_ptr<T> Remove(const void* handle) {
    const std::lock_guard lock(mutex_);
    auto entry = objects_.extract(handle);
    if (!entry) Refuse(QV_ERR_INVALID_HANDLE);
    Count(what_, -1);
    return std::move(entry.mapped());
  }

  std::vector<std::shared_ptr<T>> All() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<T>> all;
    for (const auto& [handle, object] : objects_) all.push_back(object);
    return all;
  }

  // Drops the objects of a module that ends. They stay counted, as nobody has closed them.
  void Abandon() {
    decltype(objects_) abandoned;  // Destroyed outside the lock.
    const std::lock_guard lock(mutex_);
    abandoned.swap(objects_);
  }

 private:
  const std::string what_;
  mutable std::mutex mutex_;
  std::map<const void*, std::shared_ptr<T>> objects_;
};

}  // namespace qvsim
