// Calendar entries as vCalendar 1.0.
#include <qvapi/content_items.h>

#include <algorithm>

#include "simulator/core/versit/items.h"
#include "simulator/core/versit/rule.h"

namespace qvsim::versit {
namespace {

constexpr uint32_t kCalendarFieldType = 16;
constexpr std::string_view kExtraTexts[] = {"X-TEXT-1", "X-TEXT-2"};

struct Category {
  uint32_t item_type;
  std::string_view name;
};

// An event of another category, or of none, is a meeting.
constexpr Category kCategories[] = {
    {CA_CALENDAR_ITEM_MEETING, "MEETING"},
    {CA_CALENDAR_ITEM_CALL, "PHONE CALL"},
    {CA_CALENDAR_ITEM_BIRTHDAY, "SPECIAL OCCASION"},
    {CA_CALENDAR_ITEM_MEMO, "MISCELLANEOUS"},
    {CA_CALENDAR_ITEM_REMINDER, "X-REMINDER"},
    {CA_CALENDAR_ITEM_ANNIVERSARY, "X-ANNIVERSARY"},
};

constexpr std::string_view kClasses[] = {"PRIVATE", "PUBLIC", "CONFIDENTIAL"};
constexpr std::string_view kStatuses[] = {"NEEDS ACTION", "COMPLETED"};

struct Row {
  uint32_t sub_type;
  std::string_view name;
  std::string_view name_if_yearly;  // In birthdays and anniversaries, where it differs.
  ValueNames names = {};

  std::string_view NameFor(uint32_t item_type) const {
    const bool yearly =
        item_type == CA_CALENDAR_ITEM_BIRTHDAY || item_type == CA_CALENDAR_ITEM_ANNIVERSARY;
    return yearly && !name_if_yearly.empty() ? name_if_yearly : name;
  }
};

constexpr Row kRows[] = {
    {CA_FIELD_SUB_TYPE_DESCRIPTION, "SUMMARY", ""},
    {CA_FIELD_SUB_TYPE_LOCATION, "LOCATION", ""},
    {CA_FIELD_SUB_TYPE_ITEM_DATA, "DESCRIPTION", "X-YEAR"},
    {CA_FIELD_SUB_TYPE_DETAILS, "X-DETAILS", "DESCRIPTION"},
    {CA_FIELD_SUB_TYPE_TODO_PRIORITY, "PRIORITY", ""},
    {CA_FIELD_SUB_TYPE_TODO_STATUS, "STATUS", "", kStatuses},
    {CA_FIELD_SUB_TYPE_SYNC_OPTION, "CLASS", "", kClasses},
    {CA_FIELD_SUB_TYPE_GEO_INFO, "GEO", ""},
};

// ---- Type, fields and alarm

void AddItemType(Object& item, uint32_t item_type) {
  const Category* category = std::ranges::find(kCategories, item_type, &Category::item_type);
  if (category != std::end(kCategories)) {
    item.Add("CATEGORIES", std::string(category->name));
  } else if (item_type != CA_CALENDAR_ITEM_TODO) {
    item.Add("X-ITEM-TYPE", std::to_string(item_type));
  }
}

uint32_t ReadItemType(const Object& item) {
  if (item.name == "VTODO") return CA_CALENDAR_ITEM_TODO;
  if (const Property* number = item.Find("X-ITEM-TYPE")) return number->Number();
  const std::string names = ToUpper(ToUtf8(item.TextOf("CATEGORIES")));
  for (const std::string_view name : Tokens(names, ";,")) {
    const Category* category = std::ranges::find(kCategories, name, &Category::name);
    if (category != std::end(kCategories)) return category->item_type;
  }
  return CA_CALENDAR_ITEM_MEETING;
}

std::vector<Field> ReadFields(const Object& item, uint32_t item_type) {
  std::vector<Field> fields;
  for (const Property& property : item.properties) {
    const Row* row = std::ranges::find_if(
        kRows, [&](const Row& candidate) { return candidate.NameFor(item_type) == property.name; });
    const bool named = row != std::end(kRows);
    std::optional<Field> field =
        named ? Field{kCalendarFieldType, row->sub_type, {}} : ReadUnnamedField(property);
    if (!field) continue;
    field->value = BlankCalendarValue(item_type, field->sub_type);
    if (ReadValue(property, field->value, named ? row->names : ValueNames())) {
      fields.push_back(std::move(*field));
    }
  }
  return fields;
}

void AddFields(Object& item, const CalendarEntry& entry) {
  for (const Field& field : entry.fields) {
    const Row* row = std::ranges::find(kRows, field.sub_type, &Row::sub_type);
    if (row == std::end(kRows)) {
      AddUnnamedField(item, field);
    } else {
      AddValue(item, row->NameFor(entry.item_type), field.value, row->names);
    }
  }
  AddFieldList(item, entry.fields, ReadFields(item, entry.item_type));
}

uint32_t ImpliedAlarmState(const Object& item) {
  if (item.Find("AALARM")) return CA_CALENDAR_ALARM_TONE;
  return item.Find("DALARM") ? CA_CALENDAR_ALARM_SILENT : CA_CALENDAR_ALARM_NONE;
}

void AddAlarm(Object& item, const CalendarEntry& entry) {
  const bool silent = entry.alarm_state == CA_CALENDAR_ALARM_SILENT;
  AddDate(item, silent ? "DALARM" : "AALARM", entry.alarm);
  if (entry.alarm_state != ImpliedAlarmState(item)) {
    item.Add("X-ALARM-STATE", std::to_string(entry.alarm_state));
  }
}

void ReadAlarm(const Object& item, CalendarEntry& entry) {
  const Property* state = item.Find("X-ALARM-STATE");
  entry.alarm_state = state ? state->Number() : ImpliedAlarmState(item);
  if (const Property* found = item.Find(item.Find("AALARM") ? "AALARM" : "DALARM")) {
    Property alarm = *found;  // The time is followed by snooze time, count and content.
    alarm.value = alarm.value.substr(0, alarm.value.find(';'));
    entry.alarm = DateOf(&alarm);
  }
}

// ---- Recurrence

void ReadRecurrence(const Object& item, CalendarEntry& entry) {
  if (const Property* property = item.Find("RRULE")) {
    const Rule rule = ReadRule(*property, entry.start);
    entry.recurrence_word = rule.recurrence.ToWord();
    entry.repeat_until = rule.until;
    if (Recurrence::FromWord(entry.recurrence_word) != rule.recurrence) {
      entry.recurrence = rule.recurrence;
    }
  }
  if (const Property* word = item.Find("X-RULE-WORD")) entry.recurrence_word = word->Number();
  if (const Property* record = item.Find("X-RULE")) {
    const std::vector<uint32_t> values = SplitNumbers(record->value, ';', 4);
    entry.recurrence = {values[0], values[1], values[2], values[3]};
  }
  if (const Property* until = item.Find("X-RULE-END")) entry.repeat_until = DateOf(until);
}

// RRULE says what it can. Private properties add whatever reading it does not give back.
void AddRecurrence(Object& item, const CalendarEntry& entry) {
  AddRule(item, {entry.recurrence.value_or(Recurrence::FromWord(entry.recurrence_word)),
                 entry.repeat_until});
  CalendarEntry as_read;
  ReadRecurrence(item, as_read);
  if (as_read.recurrence_word != entry.recurrence_word) {
    item.Add("X-RULE-WORD", std::to_string(entry.recurrence_word));
  }
  if (const auto& r = entry.recurrence) {
    item.Add("X-RULE",
             JoinNumbers(std::array{r->kind, r->interval, r->weekdays, r->position}, ';'));
  }
  if (as_read.repeat_until.empty()) AddDate(item, "X-RULE-END", entry.repeat_until);
}

// One list for as long as the dates have the same offsets.
void AddExceptions(Object& item, std::span<const Date> dates) {
  const Date* previous = nullptr;
  for (const Date& date : dates) {
    if (date.empty()) continue;
    if (previous && previous->zone_offset == date.zone_offset &&
        previous->period_offset == date.period_offset) {
      item.properties.back().value += ";" + FormatDate(date);
    } else {
      AddDate(item, "EXDATE", date);
    }
    previous = &date;
  }
}

void ReadExceptions(const Property& list, std::vector<Date>& dates) {
  for (const std::string_view text : Tokens(list.value, ";,")) {
    const std::optional<Date> date = ParseDate(text, list);
    if (!date) Refuse(QV_ERR_BAD_FILE_FORMAT);
    dates.push_back(*date);
  }
}

// ---- What only the longest record has

void AddExtras(Object& item, const CalendarEntry& entry) {
  if (entry.has_extras) item.Add("X-EXTRAS", "1");
  if (entry.extra_words != decltype(entry.extra_words)()) {
    item.Add("X-WORDS", JoinNumbers(entry.extra_words, ';'));
  }
  for (size_t i = 0; i < entry.extra_texts.size(); ++i) {
    if (!entry.extra_texts[i].empty()) item.AddText(kExtraTexts[i], entry.extra_texts[i]);
  }
  for (const Period& period : entry.periods) {
    item.Add("X-PERIOD", std::to_string(period.word));
    AddDate(item, "X-PERIOD-START", period.start);
    AddDate(item, "X-PERIOD-END", period.end);
  }
}

void ReadExtras(const Object& item, CalendarEntry& entry) {
  entry.has_extras = item.Find("X-EXTRAS") != nullptr;
  if (const Property* words = item.Find("X-WORDS")) {
    std::ranges::copy(SplitNumbers(words->value, ';', entry.extra_words.size()),
                      entry.extra_words.begin());
  }
  for (size_t i = 0; i < entry.extra_texts.size(); ++i) {
    entry.extra_texts[i] = item.TextOf(kExtraTexts[i]);
  }
  for (const Property& property : item.properties) {
    if (property.name == "X-PERIOD") entry.periods.push_back({property.Number(), {}, {}});
    if (entry.periods.empty()) continue;
    if (property.name == "X-PERIOD-START") entry.periods.back().start = DateOf(&property);
    if (property.name == "X-PERIOD-END") entry.periods.back().end = DateOf(&property);
  }
}

std::string_view EndProperty(const Object& item) { return item.name == "VTODO" ? "DUE" : "DTEND"; }

}  // namespace

Object ToObject(const CalendarEntry& entry) {
  Object calendar = Object::Versioned("VCALENDAR", "1.0");
  Object& item = calendar.children.emplace_back();
  item.name = entry.item_type == CA_CALENDAR_ITEM_TODO ? "VTODO" : "VEVENT";
  AddItemType(item, entry.item_type);
  AddFields(item, entry);
  AddDate(item, "DTSTART", entry.start);
  AddDate(item, EndProperty(item), entry.end);
  AddAlarm(item, entry);
  AddRecurrence(item, entry);
  AddExceptions(item, entry.exceptions);
  AddExtras(item, entry);
  return calendar;
}

CalendarEntry ReadCalendarEntry(std::string_view text) {
  const Object calendar = Parse(text, "VCALENDAR");
  const Object* item = calendar.Child(calendar.Child("VEVENT") ? "VEVENT" : "VTODO");
  if (!item) Refuse(QV_ERR_BAD_FILE_FORMAT);

  CalendarEntry entry;
  entry.item_type = ReadItemType(*item);
  entry.fields = ReadFields(*item, entry.item_type);
  ApplyFieldList(*item, entry.fields);
  entry.start = DateOf(item->Find("DTSTART"));
  entry.end = DateOf(item->Find(EndProperty(*item)));
  ReadAlarm(*item, entry);
  ReadRecurrence(*item, entry);
  for (const Property& property : item->properties) {
    if (property.name == "EXDATE") ReadExceptions(property, entry.exceptions);
  }
  ReadExtras(*item, entry);
  return entry;
}

}  // namespace qvsim::versit
