// Which stored segments of short messages make up one message. Feature phones keep each segment
// apart, and name it only by the concatenation header that it carries; both of their SMS stores
// list and read through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qvapi {

// What a segment's concatenation header says of it. A message of one segment has a count of 0 or 1.
struct SmsSegmentLabel {
  uint16_t reference = 0;  // 0 when the phone tells none.
  uint8_t count = 0;
  uint8_t number = 0;  // From 1.

  bool IsSingle() const { return count <= 1; }
};

// A message: the positions of its segments among those grouped, by their numbers.
using SmsSegmentGroup = std::vector<size_t>;

// Whether the segment at `candidate` may join the group that began with the one at `first`, beyond
// their labels. Null when the labels alone decide.
using SmsSegmentAffinity = std::function<bool(size_t first, size_t candidate)>;

// Groups segments in the order in which they are met: a segment joins the first group that has its
// reference and count and does not yet hold its number, and otherwise begins a group. A message of
// one segment is always a group of its own, so no two messages ever merge by a shared reference.
// The groups come in the order of their first segments.
std::vector<SmsSegmentGroup> GroupSmsSegments(const std::vector<SmsSegmentLabel>& segments,
                                              const SmsSegmentAffinity& affinity = {});

// The group that holds the segment at `position`; empty when none does.
SmsSegmentGroup GroupHolding(const std::vector<SmsSegmentGroup>& groups, size_t position);

}  // namespace qvapi
