// How failures travel: as result codes, returned or thrown, and never past an export.
#pragma once

#include <qvapi/results.h>

#include <algorithm>
#include <type_traits>

#include "frame/exports/probe.h"

namespace qvapi {

// These take COM results too.
constexpr bool Failed(QVRESULT result) { return QV_FAILED(result); }
constexpr bool Succeeded(QVRESULT result) { return !Failed(result); }

[[noreturn]] inline void ThrowError(QVRESULT code) { throw code; }

// Passes a success on, since some are positive.
inline QVRESULT ThrowIfFailed(QVRESULT result) {
  if (Failed(result)) ThrowError(result);
  return result;
}

// Runs `body` and answers its result (QV_OK when it has none), the code it threw, or QV_ERR_FAILED
// for any other exception.
template <class Body>
QVRESULT Guard(Body&& body) noexcept {
  const ProbeScope probes;
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return QV_OK;
    } else {
      return body();
    }
  } catch (QVRESULT code) {
    return code;
  } catch (...) {
    return QV_ERR_FAILED;
  }
}

// What a caller's pointer points to. Throws QV_ERR_INVALID_POINTER when it is null or unreadable.
// Only the first byte is probed, since a record may come in a shorter, older form.
template <class T>
T& Deref(T* pointer) {
  if (!IsReadable(pointer)) ThrowError(QV_ERR_INVALID_POINTER);
  return *pointer;
}

// A caller's record that begins with its size word, probed whole once that word is known: up to
// the size it gives, which may be that of a shorter, older form, and never beyond the build's own.
template <class T>
T& DerefSized(T* record) {
  if (!IsReadable(record, sizeof(DWORD))) ThrowError(QV_ERR_INVALID_POINTER);
  const size_t size = std::clamp<size_t>(record->size, sizeof(DWORD), sizeof(T));
  if (!IsReadable(record, size)) ThrowError(QV_ERR_INVALID_POINTER);
  return *record;
}

// The same test for a caller's function or object.
template <class T>
void RequireReadable(T* pointer) {
  if (!IsReadable(reinterpret_cast<const void*>(pointer))) ThrowError(QV_ERR_INVALID_POINTER);
}

// Deref for an argument that the caller may leave null.
template <class T>
T* DerefOptional(T* pointer) {
  return pointer ? &Deref(pointer) : nullptr;
}

// A caller's zero-terminated text. Throws QV_ERR_INVALID_POINTER when it is null or unreadable.
inline StringView DerefText(const WCHAR* text) {
  if (!IsReadableText(text)) ThrowError(QV_ERR_INVALID_POINTER);
  return text;
}

}  // namespace qvapi
