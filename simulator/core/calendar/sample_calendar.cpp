// Sample calendar entries, to-dos and notes of a feature phone.
#include "simulator/core/calendar/calendar.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

using qvapi::ToDecimal;

// Their lengths have no common factor, so that the combinations vary.
constexpr StringView kSubjects[] = {QVTEXT("Review"), QVTEXT("Café with Zoë"), QVTEXT("Встреча"),
                                    QVTEXT("Dentist"), QVTEXT("会議")};
constexpr StringView kPlaces[] = {QVTEXT("Room 4"), QVTEXT("Oulu"), QVTEXT("Home")};
constexpr StringView kNoteLines[] = {QVTEXT("Buy milk\nand bread"), QVTEXT("Gate code 4711"),
                                     QVTEXT("Ideas:\n- one\n- two"), QVTEXT("Pay\u00A0rent"),
                                     QVTEXT("Ünïcödé ✓")};

constexpr DWORD kEntryTypes[] = {RUQ_CAL_TYPE_MEETING,  RUQ_CAL_TYPE_CALL,
                                 RUQ_CAL_TYPE_BIRTHDAY, RUQ_CAL_TYPE_MEMO,
                                 RUQ_CAL_TYPE_REMINDER, RUQ_CAL_TYPE_ANNIVERSARY};
constexpr DWORD kPriorities[] = {RUQ_CAL_PRIORITY_HIGH, RUQ_CAL_PRIORITY_NORMAL,
                                 RUQ_CAL_PRIORITY_LOW};

// Wraps round, so no index is out of range: index 7 of five choices picks number 2, counted from
// 0.
template <class T, size_t N>
const T& Pick(const T (&choices)[N], size_t index) {
  return choices[index % N];
}

// CalendarValueOf names the member that holds a value by the field's id alone, so the builder must
// suit the id.
CalendarField Number(WORD id, DWORD number) { return {.id = id, .number = number}; }
CalendarField Text(WORD id, StringView text) { return {.id = id, .text = String(text)}; }

// Local time, without offsets, unless the entry is the same in every zone.
CalendarField Date(WORD id, WORD year, BYTE month, BYTE day, BYTE hour, bool floating = false) {
  const DWORD offset = floating ? RUQ_CAL_FLOATING : 0;
  return {.id = id, .date = {year, month, day, hour, 0, 0, 0, offset, offset}};
}

bool IsOccasion(DWORD type) {
  return type == RUQ_CAL_TYPE_BIRTHDAY || type == RUQ_CAL_TYPE_ANNIVERSARY;
}

// All of it follows from the index, so an index gives the same entry each time. Index 30 is a
// meeting on 3 July 2026 from 8 to 9, named "Review 31".
CalendarEntry SampleEntry(size_t index) {
  const DWORD type = Pick(kEntryTypes, index);
  const auto month = static_cast<BYTE>(index % 12 + 1);
  // Stops at 28, so that the day exists in every month.
  const auto day = static_cast<BYTE>(index % 28 + 1);
  // From 8 to 17, so that the end an hour later and the alarm an hour earlier stay within the day.
  const auto hour = static_cast<BYTE>(8 + index % 10);
  const bool all_day = IsOccasion(type) || type == RUQ_CAL_TYPE_MEMO;
  const String subject = Concat(Pick(kSubjects, index), ' ', ToDecimal(index + 1));

  CalendarEntry entry{.store = RUQ_CAL_STORE_ENTRIES};
  auto& fields = entry.fields;
  // An all-day entry starts and ends at hour 0 of one day, with floating dates; a timed one lasts
  // an hour.
  fields = {Number(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_ENTRIES), Number(RUQ_CAL_FIELD_TYPE, type),
            Date(RUQ_CAL_FIELD_START, 2026, month, day, all_day ? 0 : hour, all_day),
            Date(RUQ_CAL_FIELD_END, 2026, month, day, all_day ? 0 : hour + 1, all_day),
            Text(RUQ_CAL_FIELD_TEXT1, subject)};
  // Returns early, so that an occasion gets no alarm and only one recurrence field; Field would
  // answer just the first of two. Index 2 is a birthday with the occasion number 1972.
  if (IsOccasion(type)) {
    fields.push_back(Number(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_YEARLY));
    fields.push_back(Number(RUQ_CAL_FIELD_OCCASION_NUMBER, 1970 + index % 40));
    return entry;
  }
  if (type == RUQ_CAL_TYPE_MEETING)
    fields.push_back(Text(RUQ_CAL_FIELD_TEXT3, Pick(kPlaces, index)));
  if (type == RUQ_CAL_TYPE_CALL)
    fields.push_back(Text(RUQ_CAL_FIELD_TEXT4, QVTEXT("+358401234567")));
  if (index % 3 == 0) fields.push_back(Date(RUQ_CAL_FIELD_ALARM, 2026, month, day, hour - 1));
  // Index 1, a call on 2 February 2026 at 9, repeats weekly with the value 2, until 2 February
  // 2027.
  if (index % 4 == 1) {
    fields.push_back(Number(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_WEEKLY));
    fields.push_back(Number(RUQ_CAL_FIELD_RECURRENCE_VALUE1, 1 + index % 3));
    fields.push_back(Date(RUQ_CAL_FIELD_REPEAT_UNTIL, 2027, month, day, 0));
    fields.push_back(Date(RUQ_CAL_FIELD_EXCEPTION, 2026, month, day, hour));
  }
  return entry;
}

// Two states against three priorities: six to-dos in a row show all six combinations.
CalendarEntry SampleTodo(size_t index) {
  CalendarEntry todo{.store = RUQ_CAL_STORE_TODOS};
  todo.fields = {
      Number(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_TODOS), Number(RUQ_CAL_FIELD_TYPE, 1),
      Text(RUQ_CAL_FIELD_TEXT1, Concat(QVTEXT("Task "), ToDecimal(index + 1))),
      Number(RUQ_CAL_FIELD_PRIORITY, Pick(kPriorities, index)),
      Number(RUQ_CAL_FIELD_STATUS, index % 2 == 0 ? RUQ_CAL_TODO_DONE : RUQ_CAL_TODO_OPEN)};
  // Only open to-dos have dates, the same for start and end: index 1 gets 2 June 2026 at 9 for
  // both.
  if (index % 2 == 1) {
    const auto day = static_cast<BYTE>(index % 28 + 1);
    todo.fields.push_back(Date(RUQ_CAL_FIELD_START, 2026, 6, day, 9));
    todo.fields.push_back(Date(RUQ_CAL_FIELD_END, 2026, 6, day, 9));
  }
  return todo;
}

// The number ends the text's last line: index 5 gives "Buy milk", then "and bread #6".
CalendarEntry SampleNote(size_t index) {
  return {.store = RUQ_CAL_STORE_NOTES,
          .fields = {Number(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_NOTES), Number(RUQ_CAL_FIELD_TYPE, 1),
                     Text(RUQ_CAL_FIELD_TEXT1,
                          Concat(Pick(kNoteLines, index), QVTEXT(" #"), ToDecimal(index + 1)))}};
}

// Make must build entries of this Store, since the checks below ask about Store and not about the
// entry.
template <CalendarEntry (*Make)(size_t), BYTE Store>
void AddSampleEntries(Phone& phone, size_t count) {
  if (!phone.IsFeaturePhone()) return;
  Calendar& calendar = CalendarOf(phone);
  if (!calendar.Has(Store)) return;
  // The entries have the id 0, so each Put adds a new one. The capacity caps the loop because Put
  // refuses a full store.
  for (size_t i = 0; i < std::min(count, calendar.Capacity(Store)); ++i) calendar.Put(Make(i));
}

const SampleMaker kEntries("calendar/entries",
                           AddSampleEntries<SampleEntry, RUQ_CAL_STORE_ENTRIES>);
const SampleMaker kTodos("calendar/todos", AddSampleEntries<SampleTodo, RUQ_CAL_STORE_TODOS>);
const SampleMaker kNotes("notes", AddSampleEntries<SampleNote, RUQ_CAL_STORE_NOTES>);

}  // namespace
}  // namespace qvsim
