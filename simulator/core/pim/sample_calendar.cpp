// Sample calendar entries and notes of a smartphone.
#include "simulator/core/pim/calendar.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

using qvapi::ToDecimal;
using versit::CalendarEntry;
using versit::Date;

constexpr uint32_t kCalendarField = 16;
constexpr int32_t kFloating = Date::kFloating;

// A smartphone has no reminders.
constexpr uint32_t kItemTypes[] = {CA_CALENDAR_ITEM_MEETING,  CA_CALENDAR_ITEM_TODO,
                                   CA_CALENDAR_ITEM_BIRTHDAY, CA_CALENDAR_ITEM_MEMO,
                                   CA_CALENDAR_ITEM_CALL,     CA_CALENDAR_ITEM_ANNIVERSARY};

constexpr StringView kSubjects[] = {QVTEXT("Review"), QVTEXT("Café with Zoë"), QVTEXT("Сверка"),
                                    QVTEXT("会議")};
constexpr std::string_view kNotes[] = {"Buy milk", "Line one\nline two", "Préparer la réunion",
                                       "Список: хлеб, сыр", "メモ"};

// The phone's priorities run 1, 3 and 5.
constexpr uint32_t kPhonePriorities[] = {1, 3, 5};

Date Day(size_t index, uint8_t hour, int32_t offsets = 0) {
  return {static_cast<uint16_t>(2024 + index % 3),
          static_cast<uint8_t>(index % 12 + 1),
          static_cast<uint8_t>(index % 28 + 1),
          hour,
          static_cast<uint8_t>(index % 4 * 15),
          0,
          offsets,
          offsets};
}

void AddText(CalendarEntry& entry, uint32_t sub_type, String text) {
  entry.fields.push_back({kCalendarField, sub_type, std::move(text)});
}

CalendarEntry SampleEntry(size_t index) {
  CalendarEntry entry;
  entry.item_type = kItemTypes[index % std::size(kItemTypes)];
  const String serial = ToDecimal(index + 1);
  AddText(entry, CA_FIELD_SUB_TYPE_DESCRIPTION,
          Concat(kSubjects[index % std::size(kSubjects)], ' ', serial));
  switch (entry.item_type) {
    case CA_CALENDAR_ITEM_BIRTHDAY:
    case CA_CALENDAR_ITEM_ANNIVERSARY:
      entry.start = entry.end = Day(index, 0, kFloating);
      entry.fields.push_back(
          {kCalendarField, CA_FIELD_SUB_TYPE_ITEM_DATA, static_cast<uint32_t>(1950 + index % 60)});
      entry.recurrence_word = CA_CALENDAR_RECURRENCE_YEARLY;
      break;
    case CA_CALENDAR_ITEM_TODO:
      entry.start = entry.end = Day(index, 0, kFloating);
      entry.fields.push_back({kCalendarField, CA_FIELD_SUB_TYPE_TODO_PRIORITY,
                              kPhonePriorities[index % std::size(kPhonePriorities)]});
      entry.fields.push_back(
          {kCalendarField, CA_FIELD_SUB_TYPE_TODO_STATUS, static_cast<uint32_t>(index % 2 + 1)});
      break;
    case CA_CALENDAR_ITEM_CALL:
      entry.start = Day(index, 9);
      entry.end = Day(index, 10);
      AddText(entry, CA_FIELD_SUB_TYPE_ITEM_DATA, QVTEXT("+358401") + ToDecimal(index, 6));
      break;
    default:
      entry.start = Day(index, 9);
      entry.end = Day(index, 11);
      if (index % 3 == 0) AddText(entry, CA_FIELD_SUB_TYPE_LOCATION, QVTEXT("Room 4, Oulu"));
      break;
  }
  if (index % 4 == 0) {
    entry.alarm_state = CA_CALENDAR_ALARM_TONE;
    entry.alarm = Day(index, 8);
  }
  if (entry.item_type == CA_CALENDAR_ITEM_MEETING && index % 5 == 0) {
    entry.recurrence_word = CA_CALENDAR_RECURRENCE_WEEKLY;
    entry.repeat_until = Day(index + 30, 0);
    entry.exceptions = {Day(index + 7, 9)};
  }
  return entry;
}

void AddCalendarSamples(Phone& phone, size_t count) {
  if (phone.IsFeaturePhone()) return;
  SmartphoneCalendar& calendar = phone.Store<SmartphoneCalendar>();
  for (size_t i = 0; i < count; ++i) calendar.Put(SampleEntry(i));
}

void AddNoteSamples(Phone& phone, size_t count) {
  if (phone.IsFeaturePhone()) return;
  SmartphoneNotes& notes = phone.Store<SmartphoneNotes>();
  for (size_t i = 0; i < count; ++i) {
    notes.Put(std::string(kNotes[i % std::size(kNotes)]) + " " + std::to_string(i + 1));
  }
}

const SampleMaker kCalendarSamples("calendar/smartphone", AddCalendarSamples);
const SampleMaker kNoteSamples("notes/smartphone", AddNoteSamples);

}  // namespace
}  // namespace qvsim
