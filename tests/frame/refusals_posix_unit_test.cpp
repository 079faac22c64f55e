// What the frame answers when the system refuses it something.
#include <gtest/gtest.h>
#include <qvapi/core.h>

#include "frame/device/device_block.h"
#include "frame/threads/thread.h"
#include "platform/clock.h"
#include "platform/posix/testing.h"
#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

TEST(RefusalTest, RegistrationReportsARefusedRegistry) {
  for (const auto call : {posix::Call::kOpenKey, posix::Call::kWriteValue}) {
    const qvtest::Sandbox sandbox;
    posix::Refuse(call);
    EXPECT_EQ(static_cast<QVRESULT>(DllRegisterServer()), QV_ERR_REQUEST_FAILED);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
  }
}

TEST(RefusalTest, ThreadThatCannotStartDoesNotKeepItsOwner) {
  const qvtest::Sandbox sandbox;
  posix::Refuse(posix::Call::kCreateThread);
  const auto thread = std::make_shared<CRuqThread>();
  EXPECT_EQ(thread->Start(thread), QV_ERR_FAILED);
  EXPECT_EQ(thread.use_count(), 1);
}

TEST(RefusalTest, BlockThatGetsOnlyOneEventHoldsNothing) {
  const qvtest::Sandbox sandbox;
  posix::Refuse(posix::Call::kCreateEvent, {.after = 1});
  CConnectionBlock block;
  EXPECT_EQ(block.Acquire(u"X"), QV_ERR_REQUEST_FAILED);
  EXPECT_FALSE(
      UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, MakeDeviceBlockEventName(u"X").c_str())));
}

// The system's clock, in real time.
TEST(RefusalTest, APauseWithoutATimerStillEndsAtACancel) {
  const qvtest::Sandbox sandbox;
  posix::Refuse(posix::Call::kCreateTimer);
  int asked = 0;
  // Cancelled once the pause has begun; else the test times out.
  EXPECT_FALSE(Clock::Get().PauseUnless(600'000, [&] { return ++asked > 1; }));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(posix::FailedCallCount(), 1u);
}

}  // namespace
}  // namespace qvapi
