// The conversions between a feature phone's calendar fields and the caller's records.
#include "content/kel/calendar/entry_codec.h"

#include <cstdio>

#include "content/core/items/dates.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;

// Checks the codec on its own, with no client or simulated phone. Number and Date build the
// phone's fields, DecodeEntry turns them into a caller's record and EncodeEntry turns a record
// into a request, which Sent renders as strings so that the presence, order and numbers of its
// fields can be compared. CheckCalendarRecord is tested apart from these, on records built by
// hand.
constexpr QVRESULT kRefused = QV_ERR_INVALID_PARAMETER;
constexpr CalendarTerms kCurrent{.client_version = CAAPI_VERSION, .platform_value = 400};

RUQ_CAL_FIELD Number(WORD id, DWORD number) {
  RUQ_CAL_FIELD field{sizeof field, id};
  field.value.number = number;
  return field;
}

RUQ_CAL_FIELD Date(WORD id, BYTE day, BYTE hour) {
  // The value is a union, so the id decides which member counts, and here that is the date. Each
  // date falls in March 2026, with only day and hour chosen by the caller.
  RUQ_CAL_FIELD field{sizeof field, id};
  field.value.date = {2026, 3, day, hour};
  return field;
}

// The ids of the fields and their numbers, like "0x104=4"; dates and texts by their ids alone.
std::vector<std::string> Sent(const EntryRequest& request) {
  std::vector<std::string> sent;
  for (const RUQ_CAL_FIELD& field : request.fields()) {
    char text[32];
    // Texts and dates have the ids from the first text up to the first extension; the ids on
    // either side of that range hold numbers. So 0x104 is shown with its value, and 0x301 by its
    // id alone.
    const bool number = field.id < RUQ_CAL_FIELD_TEXT1 || field.id >= RUQ_CAL_FIELD_EXTENSION1;
    // Without a second conversion in the format, the extra argument is simply ignored. The longest
    // result has 4 hex digits and 10 decimal ones, 18 characters with the "0x", the "=" and the
    // final null.
    std::snprintf(text, sizeof text, number ? "0x%X=%u" : "0x%X", static_cast<unsigned>(field.id),
                  static_cast<unsigned>(field.value.number));
    sent.push_back(text);
  }
  return sent;
}

TEST(CalendarCodec, RecurrenceDaysAndAlarmsMapBothWays) {
  const std::vector<RUQ_CAL_FIELD> phone = {
      Number(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_ENTRIES),
      Number(RUQ_CAL_FIELD_TYPE, 1),
      Date(RUQ_CAL_FIELD_START, 2, 9),
      Date(RUQ_CAL_FIELD_END, 2, 10),
      Number(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_MONTHLY),
      Number(RUQ_CAL_FIELD_RECURRENCE_VALUE3, 7),
      Date(RUQ_CAL_FIELD_ALARM, 2, 8),
      Date(RUQ_CAL_FIELD_SILENT_ALARM, 2, 8)};
  const Owned<CA_DATA_CALENDAR> entry = DecodeEntry(phone, kCurrent);
  // The shift binds before the bitwise or, so the top byte is 8 and the low one is the kind. The
  // phone's 7 is the caller's 8 here, and goes back out as 0x11D=7.
  EXPECT_EQ(entry->recurrence, CA_CALENDAR_RECURRENCE_MONTHLY | 8u << 24);
  EXPECT_EQ(entry->alarm_state, CA_CALENDAR_ALARM_TONE);
  // Both alarm fields come in, and one goes out.
  EXPECT_THAT(Sent(EncodeEntry(*entry, 9, kCurrent)),
              ElementsAre("0x101=9", "0x103=1", "0x102=1", "0x301", "0x302", "0x104=2", "0x11D=7",
                          "0x303"));

  // A client of version 39 gets the bare kind, with nothing in the top byte.
  const Owned<CA_DATA_CALENDAR> older = DecodeEntry(phone, {.client_version = 39});
  EXPECT_EQ(older->recurrence, CA_CALENDAR_RECURRENCE_MONTHLY);

  RUQ_CAL_FIELD last_day = Number(RUQ_CAL_FIELD_RECURRENCE_VALUE3, RUQ_CAL_RECURRENCE_LAST);
  std::vector<RUQ_CAL_FIELD> monthly = phone;
  // Index 5 is the RECURRENCE_VALUE3 field in the list above, so this has to move along if that
  // list changes.
  monthly[5] = last_day;
  const Owned<CA_DATA_CALENDAR> on_last_day = DecodeEntry(monthly, kCurrent);
  // The phone's value for the last day becomes 5 in the top byte, and comes back out as 31.
  EXPECT_EQ(on_last_day->recurrence >> 24, 5u);
  EXPECT_THAT(Sent(EncodeEntry(*on_last_day, 0, kCurrent)), testing::Contains("0x11D=31"));
}

TEST(CalendarCodec, TheFourthTextIsTheItemDataOfAnEntryWhoseItemDataIsNoNumber) {
  RUQ_CAL_FIELD text4{sizeof text4, RUQ_CAL_FIELD_TEXT4};
  text4.value.text = const_cast<WCHAR*>(QVTEXT("+358401234567"));
  const struct {
    DWORD entry_type;
    std::vector<std::string> item_data;
  } cases[] = {{RUQ_CAL_TYPE_CALL, {"+358401234567"}},
               {RUQ_CAL_TYPE_BIRTHDAY, {"1980"}},
               {RUQ_CAL_TYPE_ANNIVERSARY, {"1980"}}};
  for (const auto& c : cases) {
    // Each case gets both the text and the number, so the entry's type alone decides which becomes
    // the item data. One value is expected, so passing both on would fail as well.
    const std::vector<RUQ_CAL_FIELD> phone = {Number(RUQ_CAL_FIELD_TYPE, c.entry_type), text4,
                                              Number(RUQ_CAL_FIELD_OCCASION_NUMBER, 1980)};
    const Owned<CA_DATA_CALENDAR> entry = DecodeEntry(phone, kCurrent);
    std::vector<std::string> item_data;
    for (const CA_FIELD_DATA& field : FieldsOf(entry->fields)) {
      if (field.sub_type != CA_FIELD_SUB_TYPE_ITEM_DATA) continue;
      // Only one member of the union is valid, the text for a call and the number for the other
      // two types.
      item_data.push_back(entry->item_type == CA_CALENDAR_ITEM_CALL
                              ? ToUtf8(field.value.text)
                              : std::to_string(field.value.number));
    }
    EXPECT_EQ(item_data, c.item_data) << c.entry_type;
  }
}

TEST(CalendarCodec, AnEntryThatDoesNotRepeatSendsNoRecurrence) {
  Owned<CA_DATA_CALENDAR> meeting;
  meeting->item_type = CA_CALENDAR_ITEM_MEETING;
  meeting->start = meeting->end = {CA_DATA_DATE_SIZE, 2026, 3, 2, 9};
  // These need the empty date, since a date of all zeros does not count as absent.
  meeting->alarm = meeting->repeat_until = kEmptyDate;
  // The low byte, the kind, is 0, while the three bytes above it hold 1, 2 and 3. None of these
  // may reach the phone without a kind.
  meeting->recurrence = 0x03020100;  // Values without a kind.
  EXPECT_THAT(Sent(EncodeEntry(*meeting, 0, kCurrent)),
              ElementsAre("0x101=0", "0x103=1", "0x102=1", "0x301", "0x302"));
}

TEST(CalendarCodec, ARecordIsCheckedByItsType) {
  CA_FIELD_DATA description{0, 0, 16, CA_FIELD_SUB_TYPE_DESCRIPTION, {}};
  description.value.text = const_cast<WCHAR*>(QVTEXT("Ann"));
  CA_FIELD_DATA year{0, 0, 16, CA_FIELD_SUB_TYPE_ITEM_DATA, {}};
  year.value.number = 1980;
  CA_FIELD_DATA priority{0, 0, 16, CA_FIELD_SUB_TYPE_TODO_PRIORITY, {}};
  priority.value.number = 1;
  // The description comes first, so a case can pass one or both fields.
  CA_FIELD_DATA both[] = {description, year};

  const CA_DATA_DATE day{CA_DATA_DATE_SIZE, 2026, 5, 1};
  // Dates left out are empty ones, which a to-do may have but a meeting may not.
  const auto record = [&](DWORD type, CA_FIELD_LIST fields, CA_DATA_DATE start = kEmptyDate,
                          CA_DATA_DATE end = kEmptyDate) {
    CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE, type, start, end, CA_CALENDAR_ALARM_NONE};
    entry.alarm = entry.repeat_until = kEmptyDate;
    entry.fields = fields;
    return entry;
  };
  // A date of all zeros, its size word too, is no empty date.
  const auto zero_alarm = [&](CA_DATA_CALENDAR entry) {
    entry.alarm = {};
    return entry;
  };
  struct Case {
    const char* what;
    CA_DATA_CALENDAR entry;
    DWORD client_version;
    QVRESULT verdict;
  };
  // The cases differ from a valid record in one respect each. Dates are optional for a to-do, yet
  // one that is given must be valid, so month 13 is refused. Passing {} as the start gives all
  // zeros, not the default empty date.
  const Case cases[] = {
      {"birthday", record(3, {2, both}, day, day), 43, QV_OK},
      {"birthday without a year", record(3, {1, &description}, day, day), 43, kRefused},
      {"anniversary of an older client", record(8, {2, both}, day, day), 36, kRefused},
      {"meeting without an end", record(1, {1, &description}, day), 43, kRefused},
      {"meeting without fields", record(1, {}, day, day), 43, kRefused},
      {"to-do without dates", record(7, {1, &priority}), 43, QV_OK},
      {"to-do without fields", record(7, {}), 43, kRefused},
      {"to-do with a bad start", record(7, {1, &priority}, {CA_DATA_DATE_SIZE, 2026, 13, 1}), 43,
       kRefused},
      {"to-do with a start of all zeros", record(7, {1, &priority}, {}), 43, kRefused},
      {"birthday with an alarm of all zeros", zero_alarm(record(3, {2, both}, day, day)), 43,
       kRefused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckCalendarRecord(c.entry, c.client_version), c.verdict) << c.what;

  CA_DATA_CALENDAR yearly = record(1, {1, &description}, day, day);
  // 5 is no kind of recurrence that the check accepts; the same record passes once the kind is
  // yearly.
  yearly.recurrence = 5;
  EXPECT_EQ(CheckCalendarRecord(yearly, 43), kRefused);
  yearly.recurrence = CA_CALENDAR_RECURRENCE_YEARLY;
  EXPECT_EQ(CheckCalendarRecord(yearly, 43), QV_OK);
  // The repeat end follows the same rule as the alarm: empty is accepted, all zeros is not.
  yearly.repeat_until = {};
  EXPECT_EQ(CheckCalendarRecord(yearly, 43), kRefused);
}

}  // namespace
}  // namespace qvtest
