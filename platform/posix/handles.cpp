#include "platform/posix/handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/posix/errors.h"
#include "platform/posix/host.h"
#include "platform/posix/testing.h"

namespace qvapi::posix {
namespace {

// Above the predefined keys and any small number that a caller might pass by mistake.
constexpr uintptr_t kFirstHandle = uintptr_t{1} << 32;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::shared_ptr<Object>> objects;
  uintptr_t next = kFirstHandle;
};

// The caller destroys the object, outside the table's lock.
std::shared_ptr<Object> RemoveHandle(HANDLE handle) {
  auto& table = Immortal<HandleTable>();
  const std::lock_guard lock(table.mutex);
  auto entry = table.objects.extract(handle);
  return entry ? std::move(entry.mapped()) : nullptr;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<Object> object) {
  auto& table = Immortal<HandleTable>();
  const std::lock_guard lock(table.mutex);
  const auto handle = reinterpret_cast<HANDLE>(table.next++);
  table.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<Object> FindObject(HANDLE handle) {
  auto& table = Immortal<HandleTable>();
  const std::lock_guard lock(table.mutex);
  const auto found = table.objects.find(handle);
  return found == table.objects.end() ? nullptr : found->second;
}

size_t OpenHandleCount() {
  auto& table = Immortal<HandleTable>();
  const std::lock_guard lock(table.mutex);
  return table.objects.size();
}

}  // namespace qvapi::posix

using namespace qvapi::posix;

BOOL CloseHandle(HANDLE handle) { return RemoveHandle(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE); }
