// The strings, buffers and records that the library hands out, counted until they come back.
#pragma once

#include "peers/vexulink.h"
#include "simulator/core/calls/calls.h"
#include "simulator/core/files/phone_files.h"

namespace qvsim {

BSTR LendString(StringView text);
BSTR LendStringOrNull(StringView text);  // Null for an empty text.
BYTE* LendBuffer(size_t size);           // Zeroed, and never null.

// Null for a count of 0.
template <class T>
T* LendArray(size_t count) {
  return count == 0 ? nullptr : reinterpret_cast<T*>(LendBuffer(count * sizeof(T)));
}

void ReleaseString(BSTR& text);
void ReleaseBuffer(void* buffer);

VEXUAPI_FILE_INFO LendFileInfo(const FileEntry& file);
void ReleaseFileInfo(VEXUAPI_FILE_INFO& info);

// For the Free functions, which no rule can make fail.
template <class Body>
QVRESULT ServeRelease(const char* name, Body&& body) noexcept {
  return Answer([&] {
    Record({name});
    body();
  });
}

}  // namespace qvsim
