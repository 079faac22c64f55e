#include "content/mav/calendar/entries.h"

#include <algorithm>

#include "content/core/items/dates.h"
#include "content/core/items/validation.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

constexpr DWORD kFirstVersionWithAnniversaries = 37;
constexpr DWORD kFirstVersionWithoutBirthdayExtension = 40;
constexpr DWORD kFirstVersionWithoutReminders = 41;
constexpr DWORD kFirstVersionWithUndatedTodos = 43;

// The platform values of the list phones that take to-dos without dates.
constexpr DWORD kFirstUndatedTodoPlatform = 11;
constexpr DWORD kLastUndatedTodoPlatform = 19;

// The secure phones whose all-day entries end one second before the next day. They are told by the
// type code of their device record.
constexpr StringView kInclusiveDayPhones[] = {
    QVTEXT("QM-81"), QVTEXT("QM-82"), QVTEXT("QM-85"), QVTEXT("QM-86"), QVTEXT("QM-88"),
    QVTEXT("QM-90"), QVTEXT("QM-91"), QVTEXT("QM-95"), QVTEXT("QM-97"),
};

constexpr DWORD kFirstListPlatform = 10;
constexpr DWORD kFirstNestedListPlatform = 16;
constexpr DWORD kFirstExtendedRecurrenceVersion = 40;
constexpr DWORD kFirstSecureExtendedRecurrencePlatform = 0x136;

// A list phone that ends a repeat at one of these minutes of 23:00 means the midnight before.
constexpr BYTE kLateRepeatMinutes[] = {55, 59};

struct PriorityStep {
  DWORD record;
  DWORD phone;
};

constexpr PriorityStep kPriorityScale[] = {
    {CA_CALENDAR_TODO_PRIORITY_HIGH, 1},
    {CA_CALENDAR_TODO_PRIORITY_NORMAL, 3},
    {CA_CALENDAR_TODO_PRIORITY_LOW, 5},
};

constexpr DWORD kRecurrenceKindMask = 0xFF;

// ---- Dates

bool IsMidnight(const CA_DATA_DATE& date) {
  return date.hour == 0 && date.minute == 0 && date.second == 0;
}

bool IsFloating(const CA_DATA_DATE& date) {
  return date.zone_offset == CA_DATE_FLOATING && date.period_offset == CA_DATE_FLOATING;
}

void MakeFloating(CA_DATA_DATE& date) {
  date.zone_offset = CA_DATE_FLOATING;
  date.period_offset = CA_DATE_FLOATING;
}

void MakeStartOfDay(CA_DATA_DATE& date) {
  date.hour = date.minute = date.second = 0;
  MakeFloating(date);
}

// A date that is marked as local already stays as it is, so that an entry that goes to and fro
// keeps its time.
void MakeFloatingLocalTime(CA_DATA_DATE& date) {
  if (IsEmptyDate(date) || IsFloating(date)) return;
  ConvertMessageTime(date);
  MakeFloating(date);
}

// The way back from the local time that a read hands out without offsets. A failure changes
// nothing.
void MakeUtcFromLocalTime(CA_DATA_DATE& date) {
  SYSTEMTIME utc;
  if (Failed(LocalToUtcTime(utc, DateToSystemTime(date)))) return;
  date = DateFromSystemTime(utc);
}

void MoveBackOneSecond(CA_DATA_DATE& date) {
  CA_DATA_DATE earlier = DateFromSystemTime(SystemTimeMinusOneSecond(DateToSystemTime(date)));
  earlier.zone_offset = date.zone_offset;
  earlier.period_offset = date.period_offset;
  date = earlier;
}

bool IsEarlier(const CA_DATA_DATE& a, const CA_DATA_DATE& b) {
  return CompareSystemTimes(DateToSystemTime(a), DateToSystemTime(b)) < 0;
}

std::span<CA_DATA_DATE> ExceptionsOf(const CA_DATA_CALENDAR& entry) {
  return HasExceptions(entry) ? ReadableSpan(entry.exceptions, entry.exception_count)
                              : std::span<CA_DATA_DATE>();
}

std::span<CA_CALENDAR_PERIOD> PeriodsOf(const CA_DATA_CALENDAR& entry) {
  return HasExtras(entry) && entry.extras.size == CA_CALENDAR_EXTRAS_SIZE
             ? ReadableSpan(entry.extras.periods, entry.extras.period_count)
             : std::span<CA_CALENDAR_PERIOD>();
}

// ---- Item types and fields

// A to-do's start at a time of day, which a phone that keeps it in UTC has the read hand out in
// local time without offsets. One due on a day is floating, and local already.
bool HasTimedTodoStart(const CA_DATA_CALENDAR& entry) {
  const CA_DATA_DATE& start = entry.start;
  return entry.item_type == CA_CALENDAR_ITEM_TODO && start.size == CA_DATA_DATE_SIZE &&
         !IsFloating(start) && ValidateDateTime(start) == QV_OK;
}

bool IsYearly(DWORD item_type) {
  return item_type == CA_CALENDAR_ITEM_BIRTHDAY || item_type == CA_CALENDAR_ITEM_ANNIVERSARY;
}

// Kept by the day, without a time.
bool IsAllDay(DWORD item_type) { return IsYearly(item_type) || item_type == CA_CALENDAR_ITEM_MEMO; }

DWORD RecurrenceKindOf(const CA_DATA_CALENDAR& entry) {
  if (HasRule(entry) && entry.rule.size == CA_CALENDAR_RECURRENCE_SIZE) return entry.rule.type;
  return entry.recurrence & kRecurrenceKindMask;
}

QVRESULT CheckLocation(const CA_GEO_DATA* location) {
  if (!IsReadable(location, sizeof(DWORD))) return QV_ERR_INVALID_POINTER;
  const CA_GEO_DATA* sized = SizedRecord(location);
  const bool complete =
      sized && !ReadableText(sized->latitude).empty() && !ReadableText(sized->longitude).empty();
  return complete ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

QVRESULT CheckField(const CA_FIELD_DATA& field, DWORD item_type) {
  switch (field.sub_type) {
    case CA_FIELD_SUB_TYPE_TODO_PRIORITY:
    case CA_FIELD_SUB_TYPE_TODO_STATUS:
    case CA_FIELD_SUB_TYPE_SYNC_OPTION:
      return QV_OK;
    case CA_FIELD_SUB_TYPE_GEO_INFO:
      return CheckLocation(field.value.geo);
    case CA_FIELD_SUB_TYPE_ITEM_DATA:
      if (IsYearly(item_type)) return QV_OK;
      break;
    default:
      break;
  }
  const bool readable = CalendarValueKind(field, item_type) == ValueKind::kText
                            ? IsReadableText(field.value.text)
                            : IsReadable(field.value.text);
  return readable ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

// A birthday names its year, and a call its number.
bool HasRequiredData(std::span<const CA_FIELD_DATA> fields, DWORD item_type) {
  const auto is_data = [&](const CA_FIELD_DATA& field) {
    if (field.sub_type != CA_FIELD_SUB_TYPE_ITEM_DATA) return false;
    return IsYearly(item_type) ? field.value.number != 0 : !ReadableText(field.value.text).empty();
  };
  if (!IsYearly(item_type) && item_type != CA_CALENDAR_ITEM_CALL) return true;
  return std::any_of(fields.begin(), fields.end(), is_data);
}

QVRESULT CheckFields(const CA_DATA_CALENDAR& entry) {
  if (entry.fields.count == 0 && !IsReadable(entry.fields.fields)) {
    return QV_ERR_INVALID_PARAMETER;
  }
  const std::span<const CA_FIELD_DATA> fields = FieldsOf(entry.fields);
  for (const CA_FIELD_DATA& field : fields) {
    if (const QVRESULT result = CheckField(field, entry.item_type); result != QV_OK) return result;
  }
  return HasRequiredData(fields, entry.item_type) ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

QVRESULT CheckDates(const CA_DATA_CALENDAR& entry) {
  for (const CA_DATA_DATE* date : {&entry.start, &entry.end}) {
    if (const QVRESULT result = ValidateDateTime(*date); result != QV_OK) return result;
  }
  return IsEmptyDateTime(entry.alarm) ? QV_OK : ValidateDateTime(entry.alarm);
}

QVRESULT CheckRecurrence(const CA_DATA_CALENDAR& entry) {
  if (RecurrenceKindOf(entry) == CA_CALENDAR_RECURRENCE_NONE) return QV_OK;
  if (entry.repeat_until.size != CA_DATA_DATE_SIZE) return QV_ERR_INVALID_PARAMETER;
  for (const CA_DATA_DATE& date : ExceptionsOf(entry)) {
    if (const QVRESULT result = ValidateDateTime(date); result != QV_OK) return result;
  }
  for (const CA_CALENDAR_PERIOD& period : PeriodsOf(entry)) {
    for (const CA_DATA_DATE* date : {&period.start, &period.end}) {
      if (const QVRESULT result = ValidateDateTime(*date); result != QV_OK) return result;
    }
  }
  return QV_OK;
}

bool MapTodoPriority(CA_DATA_CALENDAR& entry, DWORD PriorityStep::*from, DWORD PriorityStep::*to) {
  if (entry.item_type != CA_CALENDAR_ITEM_TODO) return false;
  for (CA_FIELD_DATA& field : FieldsOf(entry.fields)) {
    if (field.sub_type != CA_FIELD_SUB_TYPE_TODO_PRIORITY) continue;
    const auto step =
        std::find_if(std::begin(kPriorityScale), std::end(kPriorityScale),
                     [&](const PriorityStep& s) { return s.*from == field.value.number; });
    if (step != std::end(kPriorityScale)) field.value.number = (*step).*to;
  }
  return true;
}

// The extension of a birthday is left to the clients that knew it.
void RemoveBirthdayExtraField(CA_DATA_CALENDAR& entry) {
  if (entry.item_type != CA_CALENDAR_ITEM_BIRTHDAY) return;
  const std::span<CA_FIELD_DATA> fields = FieldsOf(entry.fields);
  const auto extension = std::find_if(fields.begin(), fields.end(), [](const CA_FIELD_DATA& f) {
    return f.sub_type == CA_FIELD_SUB_TYPE_EXTENSION && IsReadable(f.value.extension);
  });
  if (extension == fields.end()) return;
  ReleaseFieldValue(ValueKind::kExtension, extension->value);
  std::move(extension + 1, fields.end(), extension);
  fields.back() = {};
  --entry.fields.count;
}

// A to-do that is due on a day, and not at a time, has no time of day.
void FloatTodoDueOnDay(CA_DATA_CALENDAR& entry, bool with_alarm) {
  if (!IsMidnight(entry.start)) return;
  MakeFloating(entry.start);
  MakeStartOfDay(entry.end);
  if (with_alarm) MakeFloating(entry.alarm);
}

void FloatAllDayEntry(CA_DATA_CALENDAR& entry, const CalendarDevice& device) {
  MakeStartOfDay(entry.start);
  MakeStartOfDay(entry.end);
  if (ValidateDateTime(entry.alarm) == QV_OK) MakeFloatingLocalTime(entry.alarm);
  for (CA_DATA_DATE& date : ExceptionsOf(entry)) {
    if (date.size == CA_DATA_DATE_SIZE && IsMidnight(date)) MakeFloating(date);
  }
  if (device.EndsDaysInclusively() && IsEarlier(entry.start, entry.end)) {
    MoveBackOneSecond(entry.end);
  }
}

}  // namespace

// ---- The phones

bool CalendarDevice::KeepsDaysFloating() const {
  return device_.IsEarlyListPhone() || device_.device_type == VEXU_DEVICE_MAV_SECURE;
}

bool CalendarDevice::KeepsLocalTimes() const {
  return device_.device_type == VEXU_DEVICE_MAV_LIST && !device_.IsEarlyListPhone();
}

bool CalendarDevice::EndsDaysInclusively() const {
  return device_.device_type == VEXU_DEVICE_MAV_SECURE &&
         std::ranges::find(kInclusiveDayPhones, StringView(device_.type_code)) !=
             std::end(kInclusiveDayPhones);
}

bool CalendarDevice::TakesUndatedTodos(const CA_DATA_CALENDAR& entry) const {
  return client_version_ >= kFirstVersionWithUndatedTodos &&
         entry.item_type == CA_CALENDAR_ITEM_TODO && device_.device_type == VEXU_DEVICE_MAV_LIST &&
         device_.platform_value >= kFirstUndatedTodoPlatform &&
         device_.platform_value <= kLastUndatedTodoPlatform;
}

DeviceInformation::Layout CalendarDevice::InformationLayout() const {
  const bool nested =
      device_.device_type == VEXU_DEVICE_MAV_SECURE ||
      (device_.IsEarlyListPhone() && device_.platform_value >= kFirstNestedListPlatform);
  return nested ? DeviceInformation::Layout::kNested : DeviceInformation::Layout::kFlat;
}

bool CalendarDevice::UnderstatesTextLengths() const {
  return device_.device_type == VEXU_DEVICE_MAV_LIST &&
         device_.platform_value == kFirstListPlatform;
}

bool CalendarDevice::HasExtendedRecurrence() const {
  const bool secure = device_.device_type == VEXU_DEVICE_MAV_SECURE &&
                      device_.platform_value >= kFirstSecureExtendedRecurrencePlatform;
  return client_version_ >= kFirstExtendedRecurrenceVersion &&
         (secure || device_.IsEarlyListPhone());
}

// ---- Checks

QVRESULT ValidateCalendarRecord(const CA_DATA_CALENDAR& entry, const CalendarDevice& device) {
  const bool undated = device.TakesUndatedTodos(entry);
  const DWORD last_item_type = device.client_version() >= kFirstVersionWithAnniversaries
                                   ? CA_CALENDAR_ITEM_ANNIVERSARY
                                   : CA_CALENDAR_ITEM_TODO;
  if (RecurrenceKindOf(entry) > CA_CALENDAR_RECURRENCE_YEARLY ||
      entry.item_type < CA_CALENDAR_ITEM_MEETING || entry.item_type > last_item_type ||
      (!undated && (IsEmptyDateTime(entry.start) || IsEmptyDateTime(entry.end)))) {
    return QV_ERR_INVALID_PARAMETER;
  }
  if (const QVRESULT result = CheckFields(entry); result != QV_OK) return result;
  if (!undated) {
    if (const QVRESULT result = CheckDates(entry); result != QV_OK) return result;
  }
  return CheckRecurrence(entry);
}

// ---- Adjustments

bool MapTodoPriorityFromPhone(CA_DATA_CALENDAR& entry) {
  return MapTodoPriority(entry, &PriorityStep::phone, &PriorityStep::record);
}

bool MapTodoPriorityToPhone(CA_DATA_CALENDAR& entry) {
  return MapTodoPriority(entry, &PriorityStep::record, &PriorityStep::phone);
}

void AdjustCalendarReadRecord(CA_DATA_CALENDAR& entry, const CalendarDevice& device) {
  if (device.ScalesPriorities()) MapTodoPriorityFromPhone(entry);

  CA_DATA_DATE& until = entry.repeat_until;
  if (device.EndsRepeatsBeforeMidnight() &&
      (entry.item_type == CA_CALENDAR_ITEM_MEMO || entry.item_type == CA_CALENDAR_ITEM_BIRTHDAY) &&
      until.size == CA_DATA_DATE_SIZE && until.hour == 23 && until.second == 0 &&
      std::ranges::find(kLateRepeatMinutes, until.minute) != std::end(kLateRepeatMinutes)) {
    until.hour = until.minute = 0;
  }

  if (device.KeepsTodoStartsInUtc() && HasTimedTodoStart(entry)) {
    ConvertMessageTime(entry.start);
    entry.start.zone_offset = entry.start.period_offset = 0;
  }

  if (device.client_version() >= kFirstVersionWithoutBirthdayExtension) {
    RemoveBirthdayExtraField(entry);
  }
}

void AdjustCalendarWriteRecord(CA_DATA_CALENDAR& entry, const CalendarDevice& device) {
  // The start as a read handed it out goes back to the phone's moment, before it is told from a
  // day. A start that carries offsets is in UTC already.
  CA_DATA_DATE& start = entry.start;
  if (device.KeepsTodoStartsInUtc() && HasTimedTodoStart(entry) && start.zone_offset == 0 &&
      start.period_offset == 0) {
    MakeUtcFromLocalTime(start);
  }
  if (device.KeepsLocalTimes()) {
    for (CA_DATA_DATE* date : {&entry.start, &entry.end, &entry.alarm}) {
      MakeFloatingLocalTime(*date);
    }
  }
  if (device.KeepsDaysFloating()) {
    if (IsAllDay(entry.item_type)) FloatAllDayEntry(entry, device);
    if (entry.item_type == CA_CALENDAR_ITEM_TODO) FloatTodoDueOnDay(entry, /*with_alarm=*/true);
  }
  if (device.ScalesPriorities() && MapTodoPriorityToPhone(entry)) {
    FloatTodoDueOnDay(entry, /*with_alarm=*/false);
  }
}

bool DropsTimeOfDay(const CA_DATA_CALENDAR& entry, const CalendarDevice& device, bool as_text) {
  if (!IsAllDay(entry.item_type)) return false;
  if (!(as_text ? device.RewritesWrittenText() : device.KeepsDaysFloating())) return false;
  // The time of day is judged as the phone would keep it, in local time where it keeps that.
  for (CA_DATA_DATE date : {entry.start, entry.end}) {
    if (device.KeepsLocalTimes()) MakeFloatingLocalTime(date);
    if (!IsMidnight(date)) return true;
  }
  return false;
}

void AdjustCalendarWriteText(CA_DATA_CALENDAR& entry, const CalendarDevice& device) {
  if (device.KeepsLocalTimes()) {
    for (CA_DATA_DATE* date : {&entry.start, &entry.end, &entry.alarm}) {
      MakeFloatingLocalTime(*date);
    }
  }
  if (device.ScalesPriorities()) MapTodoPriorityToPhone(entry);
  if (IsAllDay(entry.item_type)) {
    MakeStartOfDay(entry.start);
    MakeStartOfDay(entry.end);
  } else if (device.client_version() >= kFirstVersionWithoutReminders &&
             entry.item_type == CA_CALENDAR_ITEM_REMINDER) {
    entry.item_type = CA_CALENDAR_ITEM_MEETING;
  }
}

}  // namespace qvapi
