// The names by which failing tests print result codes, and the page that explains them.
#include "tests/support/result_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qvtest {
namespace {

using testing::HasSubstr;

TEST(ResultNames, NameEachCodeOfTheHeaderAndNumberTheRest) {
  EXPECT_EQ(ResultName(QV_OK), "QV_OK");
  EXPECT_EQ(ResultName(QV_ERR_PATH_NOT_FOUND), "QV_ERR_PATH_NOT_FOUND");
  EXPECT_EQ(ResultName(QV_ERR_BACKUP_SERVER_FAILED), "QV_ERR_BACKUP_SERVER_FAILED");
  EXPECT_EQ(ResultName(0x8007000Eu), "0x8007000E");
  EXPECT_EQ(ResultNames().front(), "QV_OK");
}

TEST(ResultNames, MatcherPrintsBothCodesByName) {
  const auto matcher = testing::Matcher<QVRESULT>(Answers(QV_OK));
  EXPECT_EQ(testing::DescribeMatcher<QVRESULT>(matcher), "answers QV_OK");
  testing::StringMatchResultListener listener;
  EXPECT_FALSE(matcher.MatchAndExplain(QV_ERR_PATH_NOT_FOUND, &listener));
  EXPECT_EQ(listener.str(), "which is QV_ERR_PATH_NOT_FOUND");
  EXPECT_TRUE(matcher.Matches(QV_OK));
}

TEST(ResultNames, DocumentedOnOnePage) {
  std::ifstream page(RESULTS_PAGE);
  ASSERT_TRUE(page) << RESULTS_PAGE;
  std::stringstream text;
  text << page.rdbuf();
  for (const std::string& name : ResultNames()) {
    if (name == "QV_OK") continue;
    EXPECT_THAT(text.str(), HasSubstr("| `" + name + "` |"));
  }
}

}  // namespace
}  // namespace qvtest
