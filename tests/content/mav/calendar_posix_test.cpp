// Every kind of calendar entry survives a round trip in a zone with daylight saving.
#include "peers/vexulink.h"
#include "platform/posix/testing.h"
#include "simulator/core/pim/calendar.h"
#include "tests/content/mav/calendar_records.h"
#include "tests/content/mav/smartphone_fixture.h"
#include "tests/support/time_zones.h"

namespace qvtest {
namespace {

CA_DATA_DATE Floating(CA_DATA_DATE date) {
  date.zone_offset = date.period_offset = CA_DATE_FLOATING;
  return date;
}

// One of each kind that a secure phone keeps (it has no reminders), as it keeps it: days in
// floating time, and every other time in UTC.
std::vector<std::unique_ptr<EntryRecord>> EveryKind(DWORD size) {
  std::vector<std::unique_ptr<EntryRecord>> entries;
  const auto add = [&](DWORD item_type, CA_DATA_DATE start, CA_DATA_DATE end,
                       DWORD recurrence) -> EntryRecord& {
    auto& entry = *entries.emplace_back(std::make_unique<EntryRecord>(item_type, size));
    entry->start = start;
    entry->end = end;
    entry->recurrence = recurrence;
    if (recurrence != CA_CALENDAR_RECURRENCE_NONE) entry->repeat_until = Date(2026, 3, 29, 1, 30);
    entry.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Überprüfung"));
    return entry;
  };
  const CA_DATA_DATE day = Floating(Date(2025, 3, 30));
  add(CA_CALENDAR_ITEM_MEETING, Date(2025, 3, 30, 0, 30), Date(2025, 3, 30, 1, 30),
      CA_CALENDAR_RECURRENCE_WEEKLY)
      .Text(CA_FIELD_SUB_TYPE_LOCATION, QVTEXT("Saal 2"))
      .Exceptions({Date(2025, 4, 6, 0, 30), Date(2025, 10, 26, 1, 30)});
  add(CA_CALENDAR_ITEM_CALL, Date(2025, 10, 26, 0, 59), Date(2025, 10, 26, 1, 0),
      CA_CALENDAR_RECURRENCE_DAILY)
      .Text(CA_FIELD_SUB_TYPE_ITEM_DATA, QVTEXT("+49301234"));
  add(CA_CALENDAR_ITEM_BIRTHDAY, day, day, CA_CALENDAR_RECURRENCE_YEARLY)
      .Number(CA_FIELD_SUB_TYPE_ITEM_DATA, 1980);
  add(CA_CALENDAR_ITEM_MEMO, day, day, CA_CALENDAR_RECURRENCE_MONTHLY);
  add(CA_CALENDAR_ITEM_TODO, day, day, CA_CALENDAR_RECURRENCE_NONE)
      .Number(CA_FIELD_SUB_TYPE_TODO_PRIORITY, CA_CALENDAR_TODO_PRIORITY_LOW)
      .Number(CA_FIELD_SUB_TYPE_TODO_STATUS, CA_CALENDAR_TODO_STATUS_COMPLETED);
  add(CA_CALENDAR_ITEM_ANNIVERSARY, day, day, CA_CALENDAR_RECURRENCE_YEARLY)
      .Number(CA_FIELD_SUB_TYPE_ITEM_DATA, 2001);

  const DWORD alarms[] = {CA_CALENDAR_ALARM_NONE, CA_CALENDAR_ALARM_SILENT, CA_CALENDAR_ALARM_TONE};
  for (size_t i = 0; i < entries.size(); ++i) {
    EntryRecord& entry = *entries[i];
    entry->alarm_state = alarms[i % std::size(alarms)];
    if (entry->alarm_state != CA_CALENDAR_ALARM_NONE &&
        entry->item_type == CA_CALENDAR_ITEM_MEETING) {
      entry->alarm = Date(2025, 3, 30, 0);
    }
  }
  return entries;
}

class SmartphoneCalendarInAZone : public SmartphoneTest {
 protected:
  SmartphoneCalendarInAZone() { qvapi::posix::SetTimeZone(kCentralEurope); }
};

TEST_F(SmartphoneCalendarInAZone, EveryKindComesBackAsItWent) {
  Make();
  for (const DWORD size : kRecordSizes) {
    const auto entries = EveryKind(size);
    ContentClient client(kId, CA_CONTENT_CALENDAR);
    for (const auto& entry : entries) {
      ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &**entry), QV_OK) << Describe(**entry);
    }
    const ItemsAnswer stored = client.Commit();
    ASSERT_THAT(stored.items, SizeIs(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string expected = Describe(**entries[i]);
      EXPECT_EQ(ReadDescribed(client, stored.items[i], CA_READ_PHONE, size), expected) << size;
      EXPECT_EQ(ReadDescribed(client, stored.items[i], CA_READ_DEFAULT, size), expected) << size;

      // The text, written back as it was read, leaves the phone's entry as it was.
      const std::string text = client.ReadVersit(stored.items[i], CA_READ_PHONE);
      ASSERT_EQ(client.WriteVersit(text, stored.items[i]), QV_OK);
    }
    client.Commit();
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(ReadDescribed(client, stored.items[i], CA_READ_PHONE, size),
                Describe(**entries[i]));
    }
  }
}

// A later list phone keeps local time, which a read hands out as it is.
TEST_F(SmartphoneCalendarInAZone, LocalTimesDoNotDriftOnLaterListPhones) {
  Make(Platform(VEXU_DEVICE_MAV_LIST, 30));
  EntryRecord meeting(CA_CALENDAR_ITEM_MEETING);
  meeting->start = Date(2025, 7, 1, 8);
  meeting->end = Date(2025, 7, 1, 9);
  meeting.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Plan"));
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &*meeting), QV_OK);
  const Item stored = client.Commit().items.at(0);
  const std::string local = ReadDescribed(client, stored, CA_READ_PHONE, CA_DATA_CALENDAR_SIZE);
  EXPECT_THAT(local, testing::HasSubstr("2025-7-1 10:00:00 local to 2025-7-1 11:00:00 local"));

  for (int round = 0; round < 2; ++round) {
    CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
    ASSERT_EQ(client.Read(stored, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
    ASSERT_EQ(client.Write(stored, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
    client.Commit();
    const std::string text = client.ReadVersit(stored, CA_READ_PHONE);
    ASSERT_EQ(client.WriteVersit(text, stored), QV_OK);
    client.Commit();
  }
  EXPECT_EQ(ReadDescribed(client, stored, CA_READ_PHONE, CA_DATA_CALENDAR_SIZE), local);
}

// The moment of the text's start, as "20250701T090000Z".
std::string StartOf(const std::string& text) {
  const size_t line = text.find("\nDTSTART");
  const size_t value = text.find(':', line) + 1;
  return text.substr(value, text.find_first_of("\r\n", value) - value);
}

// A secure phone keeps a to-do's start in UTC, which a read hands out in local time without
// offsets: written back unchanged, through the same connection or another, it is the same moment
// on the phone. One that falls on local midnight does not become a day.
TEST_F(SmartphoneCalendarInAZone, TodoStartsDoNotDriftOnSecurePhones) {
  Make();
  // In UTC, with the offsets of the zone's summer, as the record defines a moment.
  const auto summer = [](CA_DATA_DATE date) {
    date.zone_offset = date.period_offset = 60;
    return date;
  };
  const std::pair<CA_DATA_DATE, BYTE> starts_and_local_hours[] = {
      {summer(Date(2025, 7, 1, 9)), 11}, {summer(Date(2025, 6, 30, 22)), 0}};
  ContentClient reader(kId, CA_CONTENT_CALENDAR);
  for (const auto& [start, local_hour] : starts_and_local_hours) {
    EntryRecord todo(CA_CALENDAR_ITEM_TODO);
    todo->start = start;
    todo->end = summer(Date(2025, 7, 1, 10));
    todo.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Plan"));
    ASSERT_EQ(reader.Write({}, CA_DATA_FORMAT_RECORD, &*todo), QV_OK);
    const Item stored = reader.Commit().items.at(0);
    const std::string moment = StartOf(reader.ReadVersit(stored, CA_READ_PHONE));

    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
      const DWORD from = round == 1 ? CA_READ_DEFAULT : CA_READ_PHONE;
      ASSERT_EQ(reader.Read(stored, from, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
      EXPECT_EQ(entry.start.hour, local_hour);
      EXPECT_EQ(entry.start.zone_offset, 0);
      {
        ContentClient writer(kId, CA_CONTENT_CALENDAR);
        ContentClient& through = round == 2 ? reader : writer;
        ASSERT_EQ(through.Write(stored, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
        EXPECT_EQ(through.Commit().result, QV_OK);
      }
      CAFreeItemData(reader.connection(), CA_DATA_FORMAT_RECORD, &entry);
      EXPECT_EQ(StartOf(reader.ReadVersit(stored, CA_READ_PHONE)), moment);
    }
  }
  EXPECT_EQ(StartOf(reader.ReadVersit(reader.List().items.at(0), CA_READ_PHONE)),
            "20250701T090000Z");
}

}  // namespace
}  // namespace qvtest
