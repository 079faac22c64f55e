// What each smartphone family changes in a calendar entry, in a zone with daylight saving.
#include "content/mav/calendar/entries.h"

#include <gtest/gtest.h>

#include "content/core/items/fields.h"
#include "peers/vexulink.h"
#include "platform/posix/testing.h"
#include "tests/support/sandbox.h"
#include "tests/support/time_zones.h"

namespace qvapi {
namespace {

using qvtest::kCentralEurope;

CA_DATA_DATE Date(WORD year, BYTE month, BYTE day, BYTE hour = 0, BYTE minute = 0) {
  // Both offsets stay zero, so in most entries below these are times in UTC.
  return {CA_DATA_DATE_SIZE, year, month, day, hour, minute, 0, 0, 0, 0};
}

// "2025-7-1 10:00 (65535)": the time and the zone offset.
std::string Text(const CA_DATA_DATE& date) {
  // In the output 65535 marks a floating time. The period offset is not printed, so a difference
  // there would go unnoticed.
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%02d:%02d (%d)", date.year, date.month, date.day,
                date.hour, date.minute, date.second, static_cast<int>(date.zone_offset));
  return text;
}

CHLVXDeviceInfo Phone(DWORD type, DWORD platform, StringView type_code = QVTEXT("QM-10")) {
  CHLVXDeviceInfo device;
  device.device_type = type;
  device.platform_value = platform;
  device.type_code = type_code;
  return device;
}

class CalendarEntries : public testing::Test {
 protected:
  // The zone belongs to the whole process, so each test sets it anew. It is one hour ahead of UTC
  // in winter and two in summer.
  CalendarEntries() { posix::SetTimeZone(kCentralEurope); }

  CA_DATA_CALENDAR Entry(DWORD item_type) {
    CA_DATA_CALENDAR entry{.size = CA_DATA_CALENDAR_SIZE, .item_type = item_type};
    entry.start = Date(2025, 7, 1, 8);
    entry.end = Date(2025, 7, 1, 9);
    // A date of zeros means that there is no alarm, and likewise no end of the repetition.
    entry.alarm = Date(0, 0, 0);
    entry.repeat_until = Date(0, 0, 0);
    // Takes the count and address of fields_ as they are now, so the fields must be pushed before
    // Entry() is called; a later push may move them.
    entry.fields = {static_cast<BYTE>(fields_.size()), fields_.data()};
    return entry;
  }

  qvtest::Sandbox sandbox_;
  std::vector<CA_FIELD_DATA> fields_;
};

TEST_F(CalendarEntries, LaterListPhonesKeepLocalTimes) {
  const CHLVXDeviceInfo device = Phone(VEXU_DEVICE_MAV_LIST, 30);
  const CalendarDevice phone(device, 43);
  CA_DATA_CALENDAR summer = Entry(CA_CALENDAR_ITEM_MEETING);
  summer.alarm = Date(2025, 7, 1, 7, 45);
  AdjustCalendarWriteRecord(summer, phone);
  // 8:00 in UTC is 10:00 in the zone's summer, and the result is marked as floating.
  EXPECT_EQ(Text(summer.start), "2025-7-1 10:00:00 (65535)");
  EXPECT_EQ(Text(summer.end), "2025-7-1 11:00:00 (65535)");
  EXPECT_EQ(Text(summer.alarm), "2025-7-1 9:45:00 (65535)");

  CA_DATA_CALENDAR winter = Entry(CA_CALENDAR_ITEM_MEETING);
  // Half an hour before midnight in UTC is 0:30 on the next day in winter, so the date has to move
  // along with the hour.
  winter.start = Date(2025, 1, 1, 23, 30);
  AdjustCalendarWriteText(winter, phone);
  EXPECT_EQ(Text(winter.start), "2025-1-2 0:30:00 (65535)");
  EXPECT_EQ(Text(winter.alarm), "0-0-0 0:00:00 (0)");  // An absent alarm stays so.

  // What the phone gave back goes back unchanged.
  AdjustCalendarWriteRecord(summer, phone);
  // The start is already floating, so the second pass must not add the two hours again and make it
  // 12:00.
  EXPECT_EQ(Text(summer.start), "2025-7-1 10:00:00 (65535)");
}

TEST_F(CalendarEntries, SecurePhonesKeepDaysFloatingAndToDoStartsInUtc) {
  const CHLVXDeviceInfo device = Phone(VEXU_DEVICE_MAV_SECURE, 520);
  const CalendarDevice phone(device, 43);
  CA_DATA_CALENDAR memo = Entry(CA_CALENDAR_ITEM_MEMO);
  memo.alarm = Date(2025, 6, 30, 20);
  // The function changes this array in place. The exception at midnight turns into a floating day,
  // while the one at 8:00 stays a moment in UTC.
  CA_DATA_DATE exceptions[] = {Date(2025, 7, 8), Date(2025, 7, 15, 8)};
  memo.exception_count = 2;
  memo.exceptions = exceptions;
  AdjustCalendarWriteRecord(memo, phone);
  // A memo covers days, so 8:00 is dropped and not converted. Its alarm is a time and does move,
  // from 20:00 to 22:00.
  EXPECT_EQ(Text(memo.start), "2025-7-1 0:00:00 (65535)");
  EXPECT_EQ(Text(memo.end), "2025-7-1 0:00:00 (65535)");  // Not listed: no second less.
  EXPECT_EQ(Text(memo.alarm), "2025-6-30 22:00:00 (65535)");
  EXPECT_EQ(Text(exceptions[0]), "2025-7-8 0:00:00 (65535)");
  EXPECT_EQ(Text(exceptions[1]), "2025-7-15 8:00:00 (0)");

  CA_DATA_CALENDAR todo = Entry(CA_CALENDAR_ITEM_TODO);
  AdjustCalendarReadRecord(todo, phone);
  // A read moves just the start of a to-do to local time, with a zone offset of 0; the end stays
  // at 9:00. On a write, a start without offsets is therefore taken as local, which brings 10:00
  // back to 8:00.
  EXPECT_EQ(Text(todo.start), "2025-7-1 10:00:00 (0)");
  EXPECT_EQ(Text(todo.end), "2025-7-1 9:00:00 (0)");
  AdjustCalendarWriteRecord(todo, phone);  // Goes back as it came.
  EXPECT_EQ(Text(todo.start), "2025-7-1 8:00:00 (0)");

  // A start in UTC carries its offsets. One at midnight is due on that day.
  CA_DATA_CALENDAR due = Entry(CA_CALENDAR_ITEM_TODO);
  due.start = Date(2025, 7, 1);
  // With offsets the start counts as UTC and is not shifted by two hours as a local one would be.
  // As it falls on midnight, the entry becomes a matter of days, and the end loses its 12:00 as
  // well.
  due.start.zone_offset = due.start.period_offset = 60;
  due.end = Date(2025, 7, 2, 12);
  AdjustCalendarWriteRecord(due, phone);
  EXPECT_EQ(Text(due.start), "2025-7-1 0:00:00 (65535)");
  EXPECT_EQ(Text(due.end), "2025-7-2 0:00:00 (65535)");
  AdjustCalendarReadRecord(due, phone);  // Comes back as it went.
  EXPECT_EQ(Text(due.start), "2025-7-1 0:00:00 (65535)");
}

TEST_F(CalendarEntries, EarlyListPhonesEndRepeatsJustBeforeMidnight) {
  const CHLVXDeviceInfo device = Phone(VEXU_DEVICE_MAV_LIST, 12);
  const CalendarDevice phone(device, 43);
  // For entries that cover days, 23:55 in a memo and 23:59 in a birthday both stand for the end of
  // the day and are read as 0:00 of the same date. A memo's 23:58 is an ordinary time, and a
  // meeting keeps even 23:59.
  const struct {
    DWORD item_type;
    BYTE minute;
    const char* until;
  } cases[] = {{CA_CALENDAR_ITEM_MEMO, 55, "2025-8-1 0:00:00 (0)"},
               {CA_CALENDAR_ITEM_BIRTHDAY, 59, "2025-8-1 0:00:00 (0)"},
               {CA_CALENDAR_ITEM_MEMO, 58, "2025-8-1 23:58:00 (0)"},
               {CA_CALENDAR_ITEM_MEETING, 59, "2025-8-1 23:59:00 (0)"}};
  for (const auto& row : cases) {
    CA_DATA_CALENDAR entry = Entry(row.item_type);
    entry.repeat_until = Date(2025, 8, 1, 23, row.minute);
    AdjustCalendarReadRecord(entry, phone);
    EXPECT_EQ(Text(entry.repeat_until), row.until) << row.item_type << " " << int{row.minute};
  }
}

TEST_F(CalendarEntries, PrioritiesAreScaledForToDosAlone) {
  // From the phone 3 becomes 2 and 5 becomes 3, while 1 and 4 pass unchanged. The way back turns 2
  // into 3 and 3 into 5. The values change in place, so the test reads them from fields_.
  for (const DWORD value : {1u, 3u, 5u, 4u}) {
    fields_.push_back(
        {CA_FIELD_DATA_SIZE, 0, 16, CA_FIELD_SUB_TYPE_TODO_PRIORITY, {.number = value}});
  }
  CA_DATA_CALENDAR todo = Entry(CA_CALENDAR_ITEM_TODO);
  EXPECT_TRUE(MapTodoPriorityFromPhone(todo));
  std::vector<DWORD> values;
  for (const CA_FIELD_DATA& field : fields_) values.push_back(field.value.number);
  EXPECT_EQ(values, (std::vector<DWORD>{1, 2, 3, 4}));
  EXPECT_TRUE(MapTodoPriorityToPhone(todo));
  EXPECT_EQ(fields_[1].value.number, 3u);
  EXPECT_EQ(fields_[2].value.number, 5u);

  CA_DATA_CALENDAR meeting = Entry(CA_CALENDAR_ITEM_MEETING);
  // False tells that nothing was mapped, and the fields keep their values.
  EXPECT_FALSE(MapTodoPriorityToPhone(meeting));
  EXPECT_EQ(fields_[2].value.number, 5u);
}

TEST_F(CalendarEntries, NewerClientsGetBirthdaysWithoutTheirExtension) {
  const CHLVXDeviceInfo device = Phone(VEXU_DEVICE_MAV_SECURE, 520);
  for (const DWORD version : {39u, 40u}) {
    fields_.clear();
    // Released from its owner because the field takes over the block, which has to be a heap block
    // that the library can free.
    CA_EXTENSION_DATA* extension = HeapBlock<CA_EXTENSION_DATA>(1).release();
    fields_.push_back({CA_FIELD_DATA_SIZE, 0, 16, CA_FIELD_SUB_TYPE_ITEM_DATA, {.number = 1980}});
    fields_.push_back(
        {CA_FIELD_DATA_SIZE, 0, 16, CA_FIELD_SUB_TYPE_EXTENSION, {.extension = extension}});
    fields_.push_back({CA_FIELD_DATA_SIZE, 0, 16, CA_FIELD_SUB_TYPE_TODO_STATUS, {.number = 2}});
    CA_DATA_CALENDAR birthday = Entry(CA_CALENDAR_ITEM_BIRTHDAY);
    AdjustCalendarReadRecord(birthday, CalendarDevice(device, version));
    std::vector<DWORD> sub_types;
    // Goes by the entry's own count, since the vector still has three elements after the library
    // has taken one out and moved the last one down.
    for (BYTE i = 0; i < birthday.fields.count; ++i) sub_types.push_back(fields_[i].sub_type);
    if (version == 39) {
      EXPECT_EQ(sub_types, (std::vector<DWORD>{0x302, 0x306, 0x304}));
      // Version 39 keeps the extension in the entry, so the test has to free it.
      ReleaseFieldValue(ValueKind::kExtension, fields_[1].value);
    } else {
      EXPECT_EQ(sub_types, (std::vector<DWORD>{0x302, 0x304}));
    }
  }
}

}  // namespace
}  // namespace qvapi
