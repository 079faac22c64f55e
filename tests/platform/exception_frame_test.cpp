// The structured-exception frame that the library puts around a caller's call-outs.
#include "platform/exception_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qvtest {
namespace {

template <class Body>
DWORD RunFramed(Body&& body) {
  return qvapi::RunInExceptionFrame([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

// The head of the thread's chain of frames, where the system has one.
void* ChainHead() {
#if defined(_WIN32) && defined(__i386__)
  return reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ExceptionList;
#else
  return nullptr;
#endif
}

TEST(ExceptionFrameTest, OurOwnExceptionsPassThroughAndTakeTheFrameOff) {
  void* const before = ChainHead();
  bool ran = false;
  EXPECT_EQ(RunFramed([&] { ran = true; }), 0u);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ChainHead(), before);
  EXPECT_THROW(RunFramed([] { throw std::runtime_error("ours"); }), std::runtime_error);
  EXPECT_EQ(ChainHead(), before);
}

#if defined(_WIN32) && defined(__i386__)
constexpr DWORD kOtherRuntimesException = 0xE06D7363;
constexpr DWORD kSomeError = 0xE0000001;

// A frame inside a call-out, as when the call-out calls an export that calls out again.
TEST(ExceptionFrameTest, TheInnermostFrameAnswersAndTheOuterGoesOn) {
  void* const before = ChainHead();
  DWORD inner = 0;
  bool outer_went_on = false;
  const DWORD outer = RunFramed([&] {
    inner = RunFramed(
        [] { RaiseException(kOtherRuntimesException, EXCEPTION_NONCONTINUABLE, 0, nullptr); });
    outer_went_on = true;
    RaiseException(kSomeError, 0, 0, nullptr);
  });
  EXPECT_EQ(inner, kOtherRuntimesException);
  EXPECT_TRUE(outer_went_on);
  EXPECT_EQ(outer, kSomeError);
  EXPECT_EQ(ChainHead(), before);
}

// A frame of the caller's that registered an unwind handler, as Microsoft's compiler does for a
// destructor or a __finally block, runs it before the frame answers.
TEST(ExceptionFrameTest, TheCallersUnwindHandlersRun) {
  struct Registration {
    Registration* previous;
    void* handler;
  };
  static int unwinds_heard;
  struct Host {
    static EXCEPTION_DISPOSITION __cdecl Handler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
      if (record->ExceptionFlags & EXCEPTION_UNWINDING) ++unwinds_heard;
      return ExceptionContinueSearch;
    }
  };
  unwinds_heard = 0;
  void* const before = ChainHead();
  const DWORD answer = RunFramed([] {
    auto* const thread = reinterpret_cast<NT_TIB*>(NtCurrentTeb());
    Registration host{static_cast<Registration*>(static_cast<void*>(thread->ExceptionList)),
                      reinterpret_cast<void*>(&Host::Handler)};
    thread->ExceptionList = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(&host);
    RaiseException(kOtherRuntimesException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  });
  EXPECT_EQ(answer, kOtherRuntimesException);
  EXPECT_EQ(unwinds_heard, 1);
  EXPECT_EQ(ChainHead(), before);
}

// After a C++ exception has left an inner frame, the outer one still catches.
TEST(ExceptionFrameTest, AFrameThatAnExceptionLeftLeavesTheChainWhole) {
  const DWORD outer = RunFramed([] {
    try {
      RunFramed([] { throw std::runtime_error("ours"); });
    } catch (const std::runtime_error&) {
    }
    RaiseException(kSomeError, 0, 0, nullptr);
  });
  EXPECT_EQ(outer, kSomeError);
}
#endif

}  // namespace
}  // namespace qvtest
