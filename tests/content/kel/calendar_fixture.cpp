#include "tests/content/kel/calendar_fixture.h"

#include <cstdio>

namespace qvtest {

CalendarRecord::CalendarRecord(DWORD item_type, DWORD size) {
  record_.size = size;
  record_.item_type = item_type;
  for (CA_DATA_DATE* date : {&record_.start, &record_.end, &record_.alarm, &record_.repeat_until}) {
    date->size = CA_DATA_DATE_SIZE;
  }
  record_.alarm_state = CA_CALENDAR_ALARM_NONE;
}

CalendarRecord& CalendarRecord::Text(DWORD sub_type, std::string_view text) {
  CA_FIELD_DATA field{CA_FIELD_DATA_SIZE, 0, 16, sub_type, {}};
  field.value.text = texts_.emplace_back(qvapi::FromUtf8(text)).get();
  fields_.push_back(field);
  return *this;
}

CalendarRecord& CalendarRecord::Number(DWORD sub_type, DWORD number) {
  CA_FIELD_DATA field{CA_FIELD_DATA_SIZE, 0, 16, sub_type, {}};
  field.value.number = number;
  fields_.push_back(field);
  return *this;
}

CA_DATA_CALENDAR* CalendarRecord::get() {
  record_.fields = {static_cast<BYTE>(fields_.size()), fields_.empty() ? nullptr : fields_.data()};
  return &record_;
}

std::vector<std::string> FieldsOf(const CA_DATA_CALENDAR& entry) {
  std::vector<std::string> fields;
  for (const CA_FIELD_DATA& field : std::span(entry.fields.fields, entry.fields.count)) {
    char sub_type[16];
    std::snprintf(sub_type, sizeof sub_type, "0x%X=", static_cast<unsigned>(field.sub_type));
    const bool text = field.sub_type == CA_FIELD_SUB_TYPE_DESCRIPTION ||
                      field.sub_type == CA_FIELD_SUB_TYPE_LOCATION ||
                      field.sub_type == CA_FIELD_SUB_TYPE_DETAILS ||
                      (field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA &&
                       entry.item_type != CA_CALENDAR_ITEM_BIRTHDAY &&
                       entry.item_type != CA_CALENDAR_ITEM_ANNIVERSARY);
    fields.push_back(sub_type + (text ? qvapi::ToUtf8(qvapi::ViewOf(field.value.text))
                                      : std::to_string(field.value.number)));
  }
  return fields;
}

std::string DateOf(const CA_DATA_DATE& date) {
  char text[80];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %X %X", date.year, date.month,
                date.day, date.hour, date.minute, date.second,
                static_cast<unsigned>(date.zone_offset), static_cast<unsigned>(date.period_offset));
  return date.size == CA_DATA_DATE_SIZE ? text : std::to_string(date.size) + " " + text;
}

std::string DescribeEntry(const CA_DATA_CALENDAR& entry) {
  std::string text = "type " + std::to_string(entry.item_type) + ", " + DateOf(entry.start) +
                     " to " + DateOf(entry.end) + ", alarm " + std::to_string(entry.alarm_state) +
                     " " + DateOf(entry.alarm) + ", recurrence " +
                     std::to_string(entry.recurrence) + " until " + DateOf(entry.repeat_until);
  for (const std::string& field : FieldsOf(entry)) text += ", " + field;
  if (entry.size >= CA_DATA_CALENDAR_SIZE_V2) {
    for (const CA_DATA_DATE& date : std::span(entry.exceptions, entry.exception_count)) {
      text += ", except " + DateOf(date);
    }
  }
  if (entry.size >= CA_DATA_CALENDAR_SIZE_V3 && entry.rule.size != 0) {
    text += ", rule " + std::to_string(entry.rule.type) + " " +
            std::to_string(entry.rule.values[0]) + " " + std::to_string(entry.rule.values[1]) +
            " " + std::to_string(entry.rule.values[2]);
  }
  return text;
}

void KelCalendarTest::Make(const qvsim::Settings& overrides) {
  MakePhone("kel-messages", overrides, kId);
}

DWORD KelCalendarTest::Seed(DWORD id, BYTE store, DWORD type,
                            std::vector<qvsim::CalendarField> more) {
  more.insert(more.begin(),
              {PhoneNumber(RUQ_CAL_FIELD_KIND, store), PhoneNumber(RUQ_CAL_FIELD_TYPE, type)});
  return calendar().Put({.id = id, .store = store, .fields = std::move(more)});
}

std::vector<std::string> KelCalendarTest::WrittenFields() {
  std::vector<std::string> written;
  for (const qvsim::Call& call : qvsim::Journal("RUQ_MSG_CAL_WRITE_ENTRY")) {
    written.push_back(qvapi::ToUtf8(call.Text("fields")));
  }
  return written;
}

std::filesystem::path KelCalendarTest::MakeCacheFolder() {
  const std::filesystem::path folder = sandbox_.app_data() / "Dromo" / "AB";
  std::filesystem::create_directories(folder);
  return folder;
}

qvsim::CalendarField PhoneNumber(WORD id, DWORD number) { return {.id = id, .number = number}; }

qvsim::CalendarField PhoneText(WORD id, StringView text) {
  return {.id = id, .text = String(text)};
}

qvsim::CalendarField PhoneDate(WORD id, WORD year, BYTE month, BYTE day, BYTE hour, DWORD offsets) {
  return {.id = id, .date = {year, month, day, hour, 0, 0, 0, offsets, offsets}};
}

std::vector<SeededEntry> EveryKindOfEntry() {
  constexpr DWORD kFloating = RUQ_CAL_FLOATING;
  return {
      {"meeting",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_MEETING,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 3, 2, 9), PhoneDate(RUQ_CAL_FIELD_END, 2026, 3, 2, 10),
        PhoneDate(RUQ_CAL_FIELD_ALARM, 2026, 3, 2, 8),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_WEEKLY),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE_VALUE1, 2),
        PhoneDate(RUQ_CAL_FIELD_REPEAT_UNTIL, 2026, 12, 31),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Review")),
        PhoneText(RUQ_CAL_FIELD_TEXT3, QVTEXT("Room 4")),
        PhoneText(RUQ_CAL_FIELD_TEXT2, QVTEXT("Agenda")),
        PhoneDate(RUQ_CAL_FIELD_EXCEPTION, 2026, 3, 16, 9),
        PhoneDate(RUQ_CAL_FIELD_EXCEPTION, 2026, 3, 30, 9)}},
      {"call",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_CALL,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 4, 1, 14),
        PhoneDate(RUQ_CAL_FIELD_END, 2026, 4, 1, 14),
        PhoneDate(RUQ_CAL_FIELD_SILENT_ALARM, 2026, 4, 1, 13),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Call Ann")),
        PhoneText(RUQ_CAL_FIELD_TEXT4, QVTEXT("+358401234567"))}},
      {"birthday",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_BIRTHDAY,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 5, 1, 0, kFloating),
        PhoneDate(RUQ_CAL_FIELD_END, 2026, 5, 1, 0, kFloating),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_YEARLY),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Ann")),
        PhoneNumber(RUQ_CAL_FIELD_OCCASION_NUMBER, 1980), PhoneNumber(RUQ_CAL_FIELD_EXTENSION1, 1),
        PhoneNumber(RUQ_CAL_FIELD_EXTENSION2, 5), PhoneNumber(RUQ_CAL_FIELD_EXTENSION3, 7)}},
      {"memo",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_MEMO,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 6, 1, 0, kFloating),
        PhoneDate(RUQ_CAL_FIELD_END, 2026, 6, 3, 0, kFloating),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Holiday"))}},
      {"reminder",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_REMINDER,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 7, 1, 7), PhoneDate(RUQ_CAL_FIELD_END, 2026, 7, 1, 7),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_DAILY),
        PhoneDate(RUQ_CAL_FIELD_REPEAT_UNTIL, 2026, 7, 20),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Pills"))}},
      {"monthly on the last day",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_MEETING,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 1, 31, 16),
        PhoneDate(RUQ_CAL_FIELD_END, 2026, 1, 31, 17),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_MONTHLY),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE_VALUE1, 1),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE_VALUE3, RUQ_CAL_RECURRENCE_LAST),
        PhoneDate(RUQ_CAL_FIELD_REPEAT_UNTIL, 2026, 12, 31),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Report"))}},
      {"anniversary",
       RUQ_CAL_STORE_ENTRIES,
       RUQ_CAL_TYPE_ANNIVERSARY,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 9, 12, 0, kFloating),
        PhoneDate(RUQ_CAL_FIELD_END, 2026, 9, 12, 0, kFloating),
        PhoneNumber(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_YEARLY),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Wedding")),
        PhoneText(RUQ_CAL_FIELD_TEXT2, QVTEXT("Ann and Bo")),
        PhoneNumber(RUQ_CAL_FIELD_OCCASION_NUMBER, 2001)}},
      {"to-do",
       RUQ_CAL_STORE_TODOS,
       1,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 8, 3, 9), PhoneDate(RUQ_CAL_FIELD_END, 2026, 8, 3, 9),
        PhoneDate(RUQ_CAL_FIELD_ALARM, 2026, 8, 3, 8),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Taxes")),
        PhoneText(RUQ_CAL_FIELD_TEXT2, QVTEXT("Before noon")),
        PhoneNumber(RUQ_CAL_FIELD_PRIORITY, RUQ_CAL_PRIORITY_HIGH),
        PhoneNumber(RUQ_CAL_FIELD_STATUS, RUQ_CAL_TODO_DONE)}},
  };
}

void CalendarRoundTripFixture::SetUp() {
  Make();
  for (const SeededEntry& entry : EveryKindOfEntry())
    Seed(0, entry.store, entry.type, entry.fields);
}

void CalendarRoundTripFixture::ExpectVersitRoundTrips() {
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const ItemsAnswer listed = client.List();
  ASSERT_EQ(listed.items.size(), EveryKindOfEntry().size());
  for (size_t i = 0; i < listed.items.size(); ++i) {
    const std::string before = client.ReadVersit(listed.items[i], CA_READ_PHONE);
    EXPECT_EQ(client.WriteVersit(before, listed.items[i]), QV_OK) << before;
    EXPECT_THAT(client.Commit().results(), testing::ElementsAre(QV_OK)) << before;
    EXPECT_EQ(client.ReadVersit(listed.items[i], CA_READ_PHONE), before)
        << EveryKindOfEntry()[i].name;
  }
}

}  // namespace qvtest
