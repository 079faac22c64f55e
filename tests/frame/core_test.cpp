#include <qvapi/core.h>

#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using CoreTest = PhoneTest;

TEST_F(CoreTest, OnlyTheFirstStartAndTheLastEndReachTheConnectivityLibrary) {
  EXPECT_EQ(QVInitialize(11, 0, 0), QV_ERR_BAD_VERSION);
  EXPECT_THAT(qvsim::JournalNames(), testing::IsEmpty());

  qvsim::On("VEXUInitialize").Fail(QV_ERR_BUSY);
  EXPECT_EQ(QVInitialize(QVGetAPIVersion(), 0, 0), QV_ERR_INIT_FAILED);
  qvsim::ClearJournal();
  EXPECT_EQ(QVInitialize(10, 0, 0), QV_OK);
  EXPECT_EQ(QVInitialize(10, 0, 0), QV_OK);
  EXPECT_EQ(QVUnInitialize(1), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(QVUnInitialize(0), QV_OK);
  EXPECT_THAT(qvsim::Journal("VEXUUninitialize"), testing::IsEmpty());
  EXPECT_EQ(QVUnInitialize(0), QV_OK);
  EXPECT_EQ(QVUnInitialize(1), QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(qvsim::Journal("VEXUInitialize").size(), 1u);
  EXPECT_EQ(qvsim::Journal("VEXUUninitialize").size(), 1u);
}

}  // namespace
}  // namespace qvtest
