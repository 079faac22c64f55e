// The failure that every layer throws: a result code and where it was raised, how a step turns it
// back into a code, and where a code re-raised from that step is said to come from.
#pragma once

#include <qvapi/results.h>

#include <new>
#include <type_traits>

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

// The last Failure that CodeOfFailure turned into a code on this thread, since the thread's
// boundary (a Guard) last began or ended. A code that a step answered and its caller then raises
// again is the same failure: ThrowIfFailed raises it with the origin kept here, so that what a
// boundary reports names the line that first failed, not the hop. Only the origin depends on it.
class CaughtFailure {
 public:
  static void Note(const Failure& failure) { last_ = failure; }
  static void Forget() { last_ = Failure(QV_OK, {}); }
  // The origin of `code` if it is the failure caught last, else `raised`.
  static Origin OriginOf(QVRESULT code, Origin raised) {
    return last_.code() == code && last_.origin().file ? last_.origin() : raised;
  }

 private:
  static inline thread_local Failure last_{QV_OK, {}};
};

[[noreturn]] inline void ThrowError(QVRESULT code, Origin origin = Origin::Here()) {
  throw Failure(code, origin);
}

// Passes a success on, since some are positive. A failure that a step of this thread answered as
// its code keeps the origin where it was first raised.
inline QVRESULT ThrowIfFailed(QVRESULT result, Origin origin = Origin::Here()) {
  if (Failed(result)) ThrowError(result, CaughtFailure::OriginOf(result, origin));
  return result;
}

// The answer of a function that throws its failures: QV_OK, or another success that it passes on.
// Where a function answers its failures as codes, it returns a QVRESULT; where it throws them, a
// Success, so that a reader and the compiler tell the two apart. It is made from a success code
// alone: a failure code handed to it is thrown from the line that handed it, as ThrowIfFailed
// throws it. A caller that needs the code asks for it; CodeOfFailure and Guard give it.
class Success {
 public:
  constexpr Success() = default;
  Success(QVRESULT code, Origin origin = Origin::Here()) : code_(ThrowIfFailed(code, origin)) {}

  constexpr QVRESULT code() const { return code_; }

 private:
  QVRESULT code_ = QV_OK;
};

// The code of what a body answers, a Success or a QVRESULT.
constexpr QVRESULT CodeOf(QVRESULT result) { return result; }
constexpr QVRESULT CodeOf(Success success) { return success.code(); }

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
      return CodeOf(body());
    }
  } catch (const Failure& failure) {
    CaughtFailure::Note(failure);
    return failure.code();
  }
}

// Runs a clean-up whose failure has nowhere to go: in a destructor, or while a failure unwinds
// past it. Whatever it throws is dropped, since nothing may leave such a place.
template <class Body>
void CleanUp(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace qvapi
