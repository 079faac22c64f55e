/*
 * Checks how processes keep each other off a device through a named event that is set while the
 * device is held. One side is a CConnectionBlock, the other a bare handle to the same event,
 * opened or created by the test.
 */
#include "frame/device/device_block.h"

#include <gtest/gtest.h>

#include "frame/exports/error.h"
#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

constexpr WCHAR kX[] = QVTEXT("X");
constexpr WCHAR kY[] = QVTEXT("Y");

// All that one process knows of another is the named event. The platform tests show that such
// events do cross processes.
class DeviceBlockTest : public testing::Test {
 protected:
  static UniqueHandle HoldElsewhere(const WCHAR* device_id) {
    return UniqueHandle(
        CreateEventW(nullptr, TRUE, TRUE, MakeDeviceBlockEventName(device_id).c_str()));
  }

 private:
  qvtest::Sandbox sandbox_;
};

TEST_F(DeviceBlockTest, OnlyADeviceThatThisProcessHoldsIsExempt) {
  UniqueHandle other_process = HoldElsewhere(kX);
  CConnectionBlock block;
  ASSERT_EQ(block.Acquire(kY), QV_OK);
  EXPECT_EQ(IsDeviceBlocked(kY), QV_OK);
  EXPECT_EQ(IsDeviceBlocked(kX), QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(IsDeviceBlocked(QVTEXT("x")), QV_OK);
  other_process.reset();
  EXPECT_EQ(IsDeviceBlocked(kX), QV_OK);
}

TEST_F(DeviceBlockTest, OthersSeeTheDeviceHeldUntilItsLastHolderLetsGo) {
  CConnectionBlock first, second;
  ASSERT_EQ(first.Acquire(kX), QV_OK);
  ASSERT_EQ(second.Acquire(kX), QV_OK);
  // This handle keeps the event object alive, so the waits below read its state: the last release
  // must reset it, as closing a handle would not be enough.
  const UniqueHandle seen(OpenEventW(SYNCHRONIZE, FALSE, MakeDeviceBlockEventName(kX).c_str()));
  first.Release();
  // A repeated release by one holder must not use up the share of the other.
  first.Release();
  EXPECT_EQ(WaitForSingleObject(seen.get(), 0), WAIT_OBJECT_0);
  second.Release();
  EXPECT_EQ(WaitForSingleObject(seen.get(), 0), DWORD{WAIT_TIMEOUT});

  ASSERT_EQ(first.Acquire(kX), QV_OK);
  EXPECT_EQ(WaitForSingleObject(seen.get(), 0), WAIT_OBJECT_0);
}

TEST_F(DeviceBlockTest, AcquireRefusesBadIdsAndASecondDevice) {
  CConnectionBlock block;
  EXPECT_EQ(block.Acquire(nullptr), QV_ERR_INVALID_PARAMETER);
  // Windows allows no such backslashes in an event's name, so the event cannot be made.
  EXPECT_EQ(block.Acquire(QVTEXT("no\\event\\name")), QV_ERR_REQUEST_FAILED);
  ASSERT_EQ(block.Acquire(kX), QV_OK);
  EXPECT_EQ(Guard([&] { return block.Acquire(kY); }), QV_ERR_BLOCK_HELD);
}

}  // namespace
}  // namespace qvapi
