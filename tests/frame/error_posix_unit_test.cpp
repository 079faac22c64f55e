#include <gtest/gtest.h>

#include <string>

#include "frame/exports/error.h"
#include "tests/support/failure_origins.h"

namespace qvapi {
namespace {

// What a boundary answers, it also tells a debugger, with the line that raised it.
TEST(GuardTest, TellsADebuggerWhereAFailureCameFrom) {
  const unsigned line = __LINE__ + 1;
  EXPECT_EQ(Guard([] { ThrowError(QV_ERR_PATH_NOT_FOUND); }), QV_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(Guard([]() -> QVRESULT { throw std::bad_alloc(); }), QV_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(Guard([] { return QV_ERR_NO_MORE_ITEMS; }), QV_ERR_NO_MORE_ITEMS);  // Not a throw.

  const auto reports = qvtest::LatestFailureReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].rfind("QVAPI: 0x80500005 from ", 0), 0u) << reports[0];
  EXPECT_TRUE(reports[0].ends_with("error_posix_unit_test.cpp:" + std::to_string(line)))
      << reports[0];
  EXPECT_EQ(reports[1], "QVAPI: 0x80100015") << reports[1];
}

}  // namespace
}  // namespace qvapi
