// The table behind every HANDLE and HKEY. Numbers are never reused, so a stale handle is refused,
// and a call in progress keeps its object alive when another thread closes the handle.
#pragma once

#include <memory>

#include "platform/win32.h"

namespace qvapi::posix {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
};

HANDLE AddHandle(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(HANDLE handle);

// Null when the handle is not open, or is of another kind.
template <class T>
std::shared_ptr<T> FindHandle(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindObject(handle));
}

}  // namespace qvapi::posix
