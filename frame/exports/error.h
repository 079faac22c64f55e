// The boundary that turns what is thrown into result codes, and the probes of a caller's pointers.
#pragma once

#include <qvapi/results.h>

#include <algorithm>
#include <new>
#include <type_traits>

#include "frame/exports/probe.h"
#include "frame/failure.h"

namespace qvapi {

// Tells a debugger that a failure reached a boundary: its code and the line that raised it, or
// nothing more for memory running out and for a fault of ours. Silent when no debugger listens.
void ReportAtBoundary(QVRESULT code, const Origin* origin) noexcept;

// The one boundary that turns exceptions into codes. It stands at the exports, where one of our
// threads starts its work, and where a peer or a caller's call-out meets the library; nowhere
// else. Runs `body` and answers its result (QV_OK when it has none), the code of the Failure it
// threw, QV_ERR_OUT_OF_MEMORY when memory ran out, or QV_ERR_FAILED for any other exception.
template <class Body>
QVRESULT Guard(Body&& body) noexcept {
  const ProbeScope probes;
  CaughtFailure::Forget();
  const auto answer = [](QVRESULT code, const Origin* origin) {
    CaughtFailure::Forget();
    ReportAtBoundary(code, origin);
    return code;
  };
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      CaughtFailure::Forget();
      return QV_OK;
    } else {
      const QVRESULT result = CodeOf(body());
      CaughtFailure::Forget();
      return result;
    }
  } catch (const Failure& failure) {
    return answer(failure.code(), &failure.origin());
  } catch (const std::bad_alloc&) {
    return answer(QV_ERR_OUT_OF_MEMORY, nullptr);
  } catch (...) {
    return answer(QV_ERR_FAILED, nullptr);
  }
}

template <class T>
concept RecordWithSizeWord = requires(const T& record) {
  record.size;
};

// What a caller's pointer points to. Throws QV_ERR_INVALID_POINTER when it is null or unreadable.
// A record that begins with its size word may come in a shorter, older form, and is probed as far
// as that word; DerefSized probes the rest.
template <class T>
T& Deref(T* pointer) {
  const size_t probed = RecordWithSizeWord<T> ? sizeof(DWORD) : sizeof(T);
  if (!IsReadable(pointer, probed)) ThrowError(QV_ERR_INVALID_POINTER);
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
