// Tests of whether a caller's pointer can be read. They never fault.
#pragma once

#include <cstddef>

#include "platform/text.h"

namespace qvapi {

// False for null.
bool IsReadable(const void* address, size_t bytes = 1);

template <class T>
bool IsReadableArray(const T* elements, size_t count) {
  return count <= SIZE_MAX / sizeof(T) && IsReadable(elements, count * sizeof(T));
}

// Whether the text can be read up to its terminating zero. False for null.
bool IsReadableText(const WCHAR* text);

// While one exists, its thread remembers the pages it has found readable, so that probing the
// fields of a long list costs a system call per page and not per field. Guard makes one.
class ProbeScope {
 public:
  ProbeScope();
  ProbeScope(const ProbeScope&) = delete;
  ProbeScope& operator=(const ProbeScope&) = delete;
  ~ProbeScope();
};

}  // namespace qvapi
