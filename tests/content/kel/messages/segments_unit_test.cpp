#include "content/kel/messages/segments.h"

#include <gmock/gmock.h>

namespace qvtest {
namespace {

using namespace qvapi;
using testing::ElementsAre;
using Groups = std::vector<SmsSegmentGroup>;

TEST(SmsSegmentsTest, JoinsByReferenceAndCountInNumberOrder) {
  EXPECT_EQ(GroupSmsSegments({{0x2A, 3, 3}, {0x2A, 3, 1}, {7, 1, 1}, {0x2A, 3, 2}}),
            (Groups{{1, 3, 0}, {2}}));
}

TEST(SmsSegmentsTest, NeverMergesTwoMessagesThatShareALabel) {
  // Two messages with one reference, and singles whose reference is 0: none takes a number twice.
  EXPECT_EQ(GroupSmsSegments({{0x2A, 2, 1}, {0x2A, 2, 1}, {0x2A, 2, 2}, {0x2A, 2, 2}}),
            (Groups{{0, 2}, {1, 3}}));
  EXPECT_EQ(GroupSmsSegments({{0, 0, 0}, {0, 0, 0}, {0, 1, 1}}), (Groups{{0}, {1}, {2}}));
  EXPECT_EQ(GroupSmsSegments({{0, 2, 1}, {0, 2, 2}, {0, 2, 2}}), (Groups{{0, 1}, {2}}));
  // The same reference with another count is another message.
  EXPECT_EQ(GroupSmsSegments({{5, 2, 1}, {5, 3, 2}}), (Groups{{0}, {1}}));
}

TEST(SmsSegmentsTest, AffinityFurtherLimitsJoining) {
  const std::vector<int> seconds = {0, 2, 10};
  const auto near = [&](size_t first, size_t candidate) {
    return seconds[candidate] - seconds[first] < 3;
  };
  EXPECT_EQ(GroupSmsSegments({{0, 2, 1}, {0, 2, 2}, {0, 2, 2}}, near), (Groups{{0, 1}, {2}}));
}

TEST(SmsSegmentsTest, FindsTheGroupOfASegment) {
  const Groups groups = GroupSmsSegments({{9, 2, 2}, {4, 1, 1}, {9, 2, 1}});
  EXPECT_THAT(GroupHolding(groups, 0), ElementsAre(2, 0));
  EXPECT_THAT(GroupHolding(groups, 1), ElementsAre(1));
  EXPECT_TRUE(GroupHolding(groups, 7).empty());
}

}  // namespace
}  // namespace qvtest
