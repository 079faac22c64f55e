#include "simulator/core/versit/rule.h"

#include <qvapi/content_items.h>

#include <algorithm>
#include <chrono>

namespace qvsim::versit {
namespace {

constexpr std::string_view kWeekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
constexpr std::string_view kPositions[] = {"1+", "2+", "3+", "4+", "1-"};
constexpr uint32_t kLastPosition = std::size(kPositions);
constexpr std::string_view kLastDay = "LD";

struct Frequency {
  std::string_view letters;
  uint32_t kind;
};

// A kind is written by its first row.
constexpr Frequency kFrequencies[] = {
    {"D", CA_CALENDAR_RECURRENCE_DAILY},    {"W", CA_CALENDAR_RECURRENCE_WEEKLY},
    {"MD", CA_CALENDAR_RECURRENCE_MONTHLY}, {"MP", CA_CALENDAR_RECURRENCE_MONTHLY},
    {"YM", CA_CALENDAR_RECURRENCE_YEARLY},  {"YD", CA_CALENDAR_RECURRENCE_YEARLY},
};

// Empty when that lies beyond any calendar, which is as good as for ever.
Date StartOfPeriod(const Date& start, const Recurrence& recurrence, uint32_t period) {
  namespace chrono = std::chrono;
  constexpr uint64_t kMaxSteps = 5000;
  const uint64_t distance = uint64_t{recurrence.interval} * period;
  chrono::year_month_day day{chrono::year(start.year), chrono::month(start.month),
                             chrono::day(start.day)};
  if (start.empty() || !day.ok() || distance > kMaxSteps) return {};

  const int steps = static_cast<int>(distance);
  if (recurrence.kind == CA_CALENDAR_RECURRENCE_DAILY) {
    day = chrono::sys_days(day) + chrono::days(steps);
  } else if (recurrence.kind == CA_CALENDAR_RECURRENCE_WEEKLY) {
    day = chrono::sys_days(day) + chrono::weeks(steps);
  } else if (recurrence.kind == CA_CALENDAR_RECURRENCE_MONTHLY) {
    day += chrono::months(steps);
  } else {
    day += chrono::years(steps);
  }
  if (!day.ok()) day = day.year() / day.month() / chrono::last;

  Date date = start;
  date.year = static_cast<uint16_t>(static_cast<int>(day.year()));
  date.month = static_cast<uint8_t>(static_cast<unsigned>(day.month()));
  date.day = static_cast<uint8_t>(static_cast<unsigned>(day.day()));
  return date;
}

Recurrence ReadFrequency(std::string_view token) {
  for (const Frequency& frequency : kFrequencies) {
    if (token.starts_with(frequency.letters)) {
      return {frequency.kind, SplitNumbers(token.substr(frequency.letters.size()), ' ', 1)[0]};
    }
  }
  Refuse(QV_ERR_BAD_FILE_FORMAT);
}

}  // namespace

Recurrence Recurrence::FromWord(uint32_t word) {
  return {word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF, word >> 24};
}

uint32_t Recurrence::ToWord() const {
  return (kind & 0xFF) | (interval & 0xFF) << 8 | (weekdays & 0xFF) << 16 | position << 24;
}

void AddRule(Object& item, const Rule& rule) {
  const Recurrence& recurrence = rule.recurrence;
  const Frequency* frequency = std::ranges::find(kFrequencies, recurrence.kind, &Frequency::kind);
  if (frequency == std::end(kFrequencies)) return;
  const bool monthly = recurrence.kind == CA_CALENDAR_RECURRENCE_MONTHLY;
  // The last of no weekday is the month's last day, which the format counts among its days.
  const bool last_day = monthly && recurrence.position == kLastPosition && recurrence.weekdays == 0;
  const bool by_position = monthly && !last_day && recurrence.position - 1 < std::size(kPositions);

  std::string text(by_position ? "MP" : frequency->letters);
  text += std::to_string(std::max(recurrence.interval, 1u));
  if (last_day) text.append(" ").append(kLastDay);
  if (by_position) text.append(" ").append(kPositions[recurrence.position - 1]);
  if (by_position || recurrence.kind == CA_CALENDAR_RECURRENCE_WEEKLY) {
    for (size_t day = 0; day < std::size(kWeekdays); ++day) {
      if (recurrence.weekdays >> day & 1) text.append(" ").append(kWeekdays[day]);
    }
  }
  if (rule.until.empty()) {
    item.Add("RRULE", text + " #0");
  } else {
    AddOffsets(item.Add("RRULE", text + " " + FormatDate(rule.until)), rule.until);
  }
}

Rule ReadRule(const Property& property, const Date& start) {
  const std::string text = ToUpper(property.value);
  const std::vector<std::string_view> tokens = Tokens(text, " \t");
  if (tokens.empty()) return {};
  Rule rule = {ReadFrequency(tokens[0]), {}};

  uint32_t periods = 2;  // The default of the format.
  for (const std::string_view token : std::span(tokens).subspan(1)) {
    if (token.starts_with('#')) {
      periods = SplitNumbers(token.substr(1), ' ', 1)[0];
    } else if (const auto* day = std::ranges::find(kWeekdays, token); day != std::end(kWeekdays)) {
      rule.recurrence.weekdays |= 1u << (day - kWeekdays);
    } else if (token == kLastDay) {
      rule.recurrence.position = kLastPosition;
    } else if (const auto* at = std::ranges::find(kPositions, token); at != std::end(kPositions)) {
      rule.recurrence.position = static_cast<uint32_t>(at - kPositions + 1);
    } else if (const std::optional<Date> until = ParseDate(token, property)) {
      rule.until = *until;
    }
  }
  if (rule.until.empty() && periods != 0) {
    rule.until = StartOfPeriod(start, rule.recurrence, periods - 1);
  }
  return rule;
}

}  // namespace qvsim::versit
