/*
 * Checks events, waitable timers and waits through the Win32 calls: what a wait consumes, which
 * handle it reports, and how long a name lives. State is mostly probed by a wait of zero length,
 * so a probe of an auto-reset event also clears it. The last test shares a struct with a second
 * thread and uses the events themselves to order the accesses to it.
 */
#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

using Events = Win32Test;

UniqueHandle ManualEvent(const WCHAR* name = nullptr, BOOL signalled = FALSE) {
  return UniqueHandle(CreateEventW(nullptr, TRUE, signalled, name));
}

UniqueHandle OpenNamed(const String& name) {
  return UniqueHandle(OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str()));
}

// This is a real wait without a delay, so a true answer takes the signal of an auto-reset event.
bool IsSignalled(const UniqueHandle& handle) {
  return WaitForSingleObject(handle.get(), 0) == WAIT_OBJECT_0;
}

TEST_F(Events, OnlyAnAutoResetEventIsClearedByAWait) {
  const UniqueHandle manual = ManualEvent(nullptr, TRUE);
  const UniqueHandle automatic(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  EXPECT_TRUE(IsSignalled(manual) && IsSignalled(manual));
  EXPECT_TRUE(IsSignalled(automatic));
  EXPECT_FALSE(IsSignalled(automatic));
  ResetEvent(manual.get());
  EXPECT_EQ(WaitForSingleObject(manual.get(), 5), DWORD{WAIT_TIMEOUT});
}

TEST_F(Events, AWaitReportsAndTakesTheLowestIndexAlone) {
  const UniqueHandle clear = ManualEvent();
  const UniqueHandle first(CreateEventW(nullptr, FALSE, TRUE, QVTEXT("qvtest first")));
  const UniqueHandle second(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  const HANDLE handles[] = {clear.get(), first.get(), second.get()};
  // Each wait clears only the event it reports: the first takes index 1 and leaves 2 set, the
  // second takes 2, and the third finds nothing.
  for (const DWORD expected : {DWORD{1}, DWORD{2}, DWORD{WAIT_TIMEOUT}}) {
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), expected);
  }
}

TEST_F(Events, ATimerIsSignalledOnceDueUntilItIsSetAgain) {
  const UniqueHandle timer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
  ASSERT_TRUE(timer);
  const auto set = [&](LONGLONG due_ms) {
    LARGE_INTEGER due;
    // A negative due time is relative and counts in 100 ns steps, so 10 ms become -100,000.
    due.QuadPart = -due_ms * 10'000;
    return SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE);
  };
  EXPECT_FALSE(IsSignalled(timer));
  ASSERT_TRUE(set(600'000));
  EXPECT_EQ(WaitForSingleObject(timer.get(), 20), DWORD{WAIT_TIMEOUT});
  ASSERT_TRUE(set(10));
  EXPECT_EQ(WaitForSingleObject(timer.get(), 300'000), DWORD{WAIT_OBJECT_0});
  // The timer was created with manual reset, so the wait before did not clear it. Setting it again
  // does, even though the new time is far off.
  EXPECT_TRUE(IsSignalled(timer));
  ASSERT_TRUE(set(600'000));
  EXPECT_FALSE(IsSignalled(timer));
}

TEST_F(Events, AClosedHandleIsRefused) {
  // The temporary UniqueHandle closes the event at the end of this statement, so only the stale
  // value is left.
  const HANDLE closed = ManualEvent().get();
  EXPECT_EQ(ErrorOf(SetEvent(closed)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(closed, INFINITE), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(closed));
}

TEST_F(Events, ANameLivesAsLongAsAHandleAndKeepsItsCase) {
  // One name has characters that mean something in a path, the other is long and not ASCII. Both
  // end in 'a', so swapping that for 'A' below changes nothing but the case.
  for (const String& name : {String(QVTEXT("Global\\qvtest/../%a")), String(250, 0x4E2D) += 'a'}) {
    UniqueHandle first = ManualEvent(name.c_str(), TRUE);
    EXPECT_EQ(ErrorOf(false), ERROR_SUCCESS);
    // Creating an existing name still yields a handle; only the last error tells the difference.
    // The FALSE is ignored, as the later check finds the event still signalled.
    UniqueHandle second = ManualEvent(name.c_str(), FALSE);
    EXPECT_EQ(ErrorOf(false), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ErrorOf(OpenNamed(name.substr(0, name.size() - 1) += 'A')), ERROR_FILE_NOT_FOUND);
    first.reset();
    EXPECT_TRUE(IsSignalled(OpenNamed(name)));
    second.reset();
    EXPECT_EQ(ErrorOf(OpenNamed(name)), ERROR_FILE_NOT_FOUND);
  }
}

// Lives on the test's stack, so the test must see the thread end before the struct goes.
struct Waking {
  UniqueHandle plain = ManualEvent();
  UniqueHandle named = ManualEvent(QVTEXT("qvtest wake"));
  DWORD request = 0;
  DWORD woken_by = WAIT_FAILED;
  DWORD id = 0;
};

// A thread's start routine is stdcall, which no lambda converts to on 32-bit Windows.
DWORD WINAPI WaitForEither(void* argument) {
  auto& shared = *static_cast<Waking*>(argument);
  const HANDLE handles[] = {shared.plain.get(), shared.named.get()};
  shared.woken_by = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  // Adding the request shows that the write made just before the event was set is visible here.
  shared.id = GetCurrentThreadId() + shared.request;
  return 0;
}

TEST_F(Events, AThreadIsWokenByEitherKindAndIsSignalledAtItsEnd) {
  for (const DWORD index : {0u, 1u}) {
    Waking shared;
    DWORD id = 0;
    const UniqueHandle thread(CreateThread(nullptr, 0, WaitForEither, &shared, 0, &id));
    // A timeout shows that the thread is still running, since neither event has been set.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 10), DWORD{WAIT_TIMEOUT});
    shared.request = 5;  // Only the event orders this write before the thread's read.
    SetEvent((index == 0 ? shared.plain : shared.named).get());
    // Only after the thread's end may its results be read.
    ASSERT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(shared.woken_by, index);
    EXPECT_EQ(shared.id, id + 5);
    EXPECT_NE(id, GetCurrentThreadId());
  }
}

}  // namespace
}  // namespace qvtest
