// Dates in Versit text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulator/core/versit/object.h"

namespace qvsim::versit {

// A moment in UTC with the offsets of the PC that made it, or a floating time, which is the same
// on the clock of every zone.
struct Date {
  static constexpr int32_t kFloating = 0xFFFF;  // In both offsets.

  uint16_t year = 0;  // 0: there is no date.
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  int32_t zone_offset = 0;  // Minutes.
  int32_t period_offset = 0;

  bool empty() const { return year == 0; }
  bool floating() const { return zone_offset == kFloating && period_offset == kFloating; }
  bool operator==(const Date&) const = default;
};

// "19991231T235900Z", without the "Z" when floating. Refuses with QV_ERR_INVALID_PARAMETER a date
// whose numbers do not fit their digits.
std::string FormatDate(const Date& date);

// Reads the basic and the extended form of ISO 8601, with or without the time. `carrier` is the
// property that holds the text.
std::optional<Date> ParseDate(std::string_view text, const Property& carrier);

// The offsets have no standard form and ride in a parameter.
void AddOffsets(Property& carrier, const Date& date);

// A property that holds one date; an empty date adds and needs none.
void AddDate(Object& object, std::string_view name, const Date& date);
Date DateOf(const Property* property);

}  // namespace qvsim::versit
