// Result codes by name, so that a failing test says QV_ERR_PATH_NOT_FOUND and not 2152726533.
//
//   EXPECT_THAT(FolderSyncSynchronize(...), Answers(QV_OK));
#pragma once

#include <gmock/gmock.h>
#include <qvapi/results.h>

#include <ostream>
#include <string>
#include <vector>

namespace qvtest {

// The code's name in <qvapi/results.h>, or its number in hexadecimal for a code without one.
std::string ResultName(QVRESULT result);

// Every name that <qvapi/results.h> defines, QV_OK first.
std::vector<std::string> ResultNames();

class AnswersMatcher {
 public:
  using is_gtest_matcher = void;

  explicit AnswersMatcher(QVRESULT expected) : expected_(expected) {}

  bool MatchAndExplain(QVRESULT result, testing::MatchResultListener* listener) const {
    *listener << "which is " << ResultName(result);
    return result == expected_;
  }
  void DescribeTo(std::ostream* os) const { *os << "answers " << ResultName(expected_); }
  void DescribeNegationTo(std::ostream* os) const {
    *os << "does not answer " << ResultName(expected_);
  }

 private:
  QVRESULT expected_;
};

// Matches a function's answer, and prints both codes by name.
inline AnswersMatcher Answers(QVRESULT expected) { return AnswersMatcher(expected); }

}  // namespace qvtest
