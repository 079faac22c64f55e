#include <gtest/gtest.h>

#include <string>

#include "frame/exports/error.h"
#include "tests/support/failure_origins.h"

namespace qvapi {
namespace {

bool NamesLine(const std::string& report, unsigned line) {
  return report.ends_with("error_posix_unit_test.cpp:" + std::to_string(line));
}

// What a boundary answers, it also tells a debugger, with the line that raised it; a failure that
// the body answered comes from the boundary's own line.
TEST(GuardTest, TellsADebuggerWhereAFailureCameFrom) {
  const unsigned line = __LINE__ + 1;
  EXPECT_EQ(Guard([] { ThrowError(QV_ERR_PATH_NOT_FOUND); }), QV_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(Guard([]() -> QVRESULT { throw std::bad_alloc(); }), QV_ERR_OUT_OF_MEMORY);
  const unsigned answered_line = __LINE__ + 1;
  EXPECT_EQ(Guard([] { return QV_ERR_NO_MORE_ITEMS; }), QV_ERR_NO_MORE_ITEMS);  // Not a throw.
  EXPECT_EQ(Guard([] { return QVRESULT{1}; }), QVRESULT{1});                    // A success.

  const auto reports = qvtest::LatestFailureReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].rfind("QVAPI: 0x80500005 from ", 0), 0u) << reports[0];
  EXPECT_TRUE(NamesLine(reports[0], line)) << reports[0];
  EXPECT_EQ(reports[1], "QVAPI: 0x80100015") << reports[1];
  EXPECT_EQ(reports[2].rfind("QVAPI: 0x80300000 from ", 0), 0u) << reports[2];
  EXPECT_TRUE(NamesLine(reports[2], answered_line)) << reports[2];
}

// A failure that a step answered as its code and the boundary then answers names the line that
// first raised it. One that the work dropped and went on past lends its origin to no later answer
// of the same code.
TEST(GuardTest, ReportsWhereAnAnsweredFailureFirstCameFrom) {
  const unsigned first_line = __LINE__ + 1;
  const auto step = [] { ThrowError(QV_ERR_BUSY); };
  EXPECT_EQ(Guard([&] { return CodeOfFailure([&] { return CodeOfFailure(step); }); }), QV_ERR_BUSY);
  const auto dropped_then_other = [&] {
    CodeOfFailure(step);   // Dropped.
    CodeOfFailure([] {});  // The work goes on.
    return QVRESULT{QV_ERR_BUSY};
  };
  const unsigned boundary_line = __LINE__ + 1;
  EXPECT_EQ(Guard(dropped_then_other), QV_ERR_BUSY);

  const auto reports = qvtest::LatestFailureReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(NamesLine(reports[0], first_line)) << reports[0];
  EXPECT_TRUE(NamesLine(reports[1], boundary_line)) << reports[1];
}

}  // namespace
}  // namespace qvapi
