#include "content/kel/messages/segments.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <utility>

namespace qvapi {
namespace {

// A group that still lacks some of its numbers.
struct OpenGroup {
  size_t index;
  std::bitset<256> numbers;
};

using GroupKey = std::pair<uint16_t, uint8_t>;  // Reference and count.

}  // namespace

std::vector<SmsSegmentGroup> GroupSmsSegments(const std::vector<SmsSegmentLabel>& segments,
                                              const SmsSegmentAffinity& affinity) {
  std::vector<SmsSegmentGroup> groups;
  std::map<GroupKey, std::vector<OpenGroup>> open;
  for (size_t position = 0; position < segments.size(); ++position) {
    const SmsSegmentLabel& segment = segments[position];
    if (segment.IsSingle()) {
      groups.push_back({position});
      continue;
    }
    std::vector<OpenGroup>& candidates = open[{segment.reference, segment.count}];
    const auto joined = std::find_if(candidates.begin(), candidates.end(), [&](const OpenGroup& g) {
      return !g.numbers.test(segment.number) &&
             (!affinity || affinity(groups[g.index].front(), position));
    });
    if (joined == candidates.end()) {
      OpenGroup& begun = candidates.emplace_back(OpenGroup{groups.size(), {}});
      begun.numbers.set(segment.number);
      groups.push_back({position});
      continue;
    }
    joined->numbers.set(segment.number);
    groups[joined->index].push_back(position);
    // A full group can take no more, and need not be looked at again.
    if (joined->numbers.count() >= segment.count) candidates.erase(joined);
  }

  for (SmsSegmentGroup& group : groups) {
    std::stable_sort(group.begin(), group.end(),
                     [&](size_t a, size_t b) { return segments[a].number < segments[b].number; });
  }
  return groups;
}

SmsSegmentGroup GroupHolding(const std::vector<SmsSegmentGroup>& groups, size_t position) {
  for (const SmsSegmentGroup& group : groups) {
    if (std::find(group.begin(), group.end(), position) != group.end()) return group;
  }
  return {};
}

}  // namespace qvapi
