// How failures travel: as result codes where a caller branches on them, as a thrown Failure
// otherwise, and never past a Guard.
#pragma once

#include <qvapi/results.h>

#include <algorithm>
#include <new>
#include <type_traits>

#include "frame/exports/probe.h"

namespace qvapi {

// These take COM results too.
constexpr bool Failed(QVRESULT result) { return QV_FAILED(result); }
constexpr bool Succeeded(QVRESULT result) { return !Failed(result); }

// Where a failure was raised. Taken as a default argument, so that it names the caller's line.
struct Origin {
  const char* file;
  unsigned line;

  static constexpr Origin Here(const char* file = __builtin_FILE(),
                               unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// The one exception that the library throws on purpose: a result code and where it was raised.
// It travels up to a Guard, which answers the code.
class Failure {
 public:
  constexpr Failure(QVRESULT code, Origin origin) : code_(code), origin_(origin) {}

  QVRESULT code() const { return code_; }
  const Origin& origin() const { return origin_; }

 private:
  QVRESULT code_;
  Origin origin_;
};

[[noreturn]] inline void ThrowError(QVRESULT code, Origin origin = Origin::Here()) {
  throw Failure(code, origin);
}

// Passes a success on, since some are positive.
inline QVRESULT ThrowIfFailed(QVRESULT result, Origin origin = Origin::Here()) {
  if (Failed(result)) ThrowError(result, origin);
  return result;
}

// Runs `body` and answers its result (QV_OK when it has none) or the code of the Failure that it
// threw. It serves a function that answers its own failures as codes, and one step of a longer work
// whose failure does not end the work, where the step's owner says so (one file of a run, one
// operation of a commit, one item of a pass): the work reports or drops the code as its rule says
// and goes on. Anything else, memory running out or a fault of ours, goes on up to a Guard.
template <class Body>
QVRESULT CodeOfFailure(Body&& body) {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return QV_OK;
    } else {
      return body();
    }
  } catch (const Failure& failure) {
    return failure.code();
  }
}

namespace detail {

template <class Body>
QVRESULT CodeOf(Body& body) noexcept {
  try {
    return CodeOfFailure(body);
  } catch (const std::bad_alloc&) {
    return QV_ERR_OUT_OF_MEMORY;
  } catch (...) {
    return QV_ERR_FAILED;
  }
}

}  // namespace detail

// The one boundary that turns exceptions into codes. It stands at the exports, where one of our
// threads starts its work, and where a peer or a caller's call-out meets the library; nowhere
// else. Runs `body` and answers its result (QV_OK when it has none), the code of the Failure it
// threw, QV_ERR_OUT_OF_MEMORY when memory ran out, or QV_ERR_FAILED for any other exception.
template <class Body>
QVRESULT Guard(Body&& body) noexcept {
  const ProbeScope probes;
  return detail::CodeOf(body);
}

// Runs a clean-up whose failure has nowhere to go: in a destructor, or while a failure unwinds
// past it. Whatever it throws is dropped, since nothing may leave such a place.
template <class Body>
void CleanUp(Body&& body) noexcept {
  detail::CodeOf(body);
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
