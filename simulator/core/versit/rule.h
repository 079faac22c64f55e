// The RRULE property of vCalendar 1.0: "W2 MO WE 20301231T000000Z".
#pragma once

#include "simulator/core/versit/items.h"

namespace qvsim::versit {

struct Rule {
  Recurrence recurrence;
  Date until;  // Empty: for ever.
};

// Adds nothing for a rule of no known kind.
void AddRule(Object& item, const Rule& rule);

// A rule that counts its periods ends with the last of them, counted from `start`.
Rule ReadRule(const Property& property, const Date& start);

}  // namespace qvsim::versit
