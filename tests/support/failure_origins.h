// Where the failures that reached the library's boundaries during a test were raised: printed
// after a test that failed, so that an unexpected code names the line it came from.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvtest {

// Listens, as a debugger would, to what the library reports at its boundaries, and prints the
// latest of it after each failed test. Linux alone: elsewhere no test listens, and it prints
// nothing.
class FailureOrigins : public testing::EmptyTestEventListener {
 public:
  FailureOrigins();
  ~FailureOrigins() override;

  void OnTestStart(const testing::TestInfo&) override;
  void OnTestEnd(const testing::TestInfo& test) override;
};

// What the library reported during the current test, the latest last (at most the latest 40).
std::vector<std::string> LatestFailureReports();

}  // namespace qvtest
