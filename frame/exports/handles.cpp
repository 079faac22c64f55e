#include "frame/exports/handles.h"

#include <array>
#include <vector>

namespace qvapi {

HandleUse::~HandleUse() {
  if (object_) registry_.EndUse(*object_);
}

void* HandleRegistry::Add(std::shared_ptr<CHandleBase> object) {
  void* handle = object.get();
  const std::lock_guard lock(mutex_);
  objects_.emplace(handle, std::move(object));
  return handle;
}

bool HandleRegistry::Contains(const void* handle) const {
  const std::lock_guard lock(mutex_);
  return objects_.contains(handle);
}

HandleUse HandleRegistry::Use(const void* handle) {
  const std::lock_guard lock(mutex_);
  const auto entry = objects_.find(handle);
  if (entry == objects_.end()) return {*this, nullptr};
  ++entry->second->uses_;
  return {*this, entry->second};
}

QVRESULT HandleRegistry::EndUse(CHandleBase& object) {
  {
    const std::lock_guard lock(mutex_);
    if (--object.uses_ > 0 || !object.close_pending_) return QV_OK;
  }
  return Guard([&] { return object.Close(); });
}

QVRESULT HandleRegistry::Close(const void* handle) noexcept {
  std::unique_lock lock(mutex_);
  auto entry = objects_.extract(handle);
  if (!entry) return QV_ERR_INVALID_HANDLE;
  CHandleBase& object = *entry.mapped();
  if (object.uses_ == 0) {
    lock.unlock();
    return Guard([&] { return object.Close(); });
  }

  // A use of our own keeps Close from running beside Interrupt.
  ++object.uses_;
  object.close_pending_ = true;
  lock.unlock();
  Guard([&] { object.Interrupt(); });
  return EndUse(object);
}

void HandleRegistry::CloseAll() {
  // Held, so that no address can come to mean a newly opened object before its turn.
  std::vector<std::shared_ptr<CHandleBase>> objects;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [handle, object] : objects_) objects.push_back(object);
  }
  for (const auto& object : objects) Close(object.get());
}

HandleRegistry& Handles(HandleKind kind) {
  constexpr size_t kKinds = static_cast<size_t>(HandleKind::kChangeLog) + 1;
  // Never destroyed: handles left open at exit must not be closed under the loader's lock.
  static auto& registries = *new std::array<HandleRegistry, kKinds>;
  return registries[static_cast<size_t>(kind)];
}

}  // namespace qvapi
