#include "simulator/core/versit/date.h"

#include <algorithm>
#include <array>

namespace qvsim::versit {
namespace {

constexpr size_t kDayLength = 8;
constexpr size_t kMomentLength = 14;

std::string Digits(unsigned number, size_t width) {
  const std::string digits = std::to_string(number);
  if (digits.size() > width) Refuse(QV_ERR_INVALID_PARAMETER);
  return std::string(width - digits.size(), '0') + digits;
}

}  // namespace

std::string FormatDate(const Date& date) {
  return Digits(date.year, 4) + Digits(date.month, 2) + Digits(date.day, 2) + "T" +
         Digits(date.hour, 2) + Digits(date.minute, 2) + Digits(date.second, 2) +
         (date.floating() ? "" : "Z");
}

std::optional<Date> ParseDate(std::string_view text, const Property& carrier) {
  const bool utc = text.ends_with('Z');
  if (utc) text.remove_suffix(1);
  std::string digits;
  for (const std::string_view token : Tokens(text, "-:T ")) digits += token;
  if ((digits.size() != kDayLength && digits.size() != kMomentLength) ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  digits.resize(kMomentLength, '0');
  const auto pair = [&](size_t at) {
    return static_cast<uint8_t>((digits[at] - '0') * 10 + digits[at + 1] - '0');
  };

  Date date{static_cast<uint16_t>(pair(0) * 100 + pair(2)),
            pair(4),
            pair(6),
            pair(8),
            pair(10),
            pair(12)};
  if (date.empty()) return Date();
  if (!utc) {
    date.zone_offset = date.period_offset = Date::kFloating;
  } else if (const auto offsets = carrier.Parameter("X-OFFSETS")) {
    const std::vector<uint32_t> minutes = SplitNumbers(*offsets, '/', 2);
    date.zone_offset = static_cast<int32_t>(minutes[0]);
    date.period_offset = static_cast<int32_t>(minutes[1]);
  }
  return date;
}

void AddOffsets(Property& carrier, const Date& date) {
  if (date.floating() || (date.zone_offset == 0 && date.period_offset == 0)) return;
  carrier.parameters.push_back("X-OFFSETS=" + std::to_string(date.zone_offset) + "/" +
                               std::to_string(date.period_offset));
}

void AddDate(Object& object, std::string_view name, const Date& date) {
  if (!date.empty()) AddOffsets(object.Add(name, FormatDate(date)), date);
}

Date DateOf(const Property* property) {
  if (!property || property->value.empty()) return {};
  const std::optional<Date> date = ParseDate(property->value, *property);
  if (!date) Refuse(QV_ERR_BAD_FILE_FORMAT);
  return *date;
}

}  // namespace qvsim::versit
