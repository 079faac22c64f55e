/*
 * Translates between the phone's flat list of numbered fields and the client's calendar record,
 * and checks a record before it is written. Decoding goes over the fields several times: the first
 * pass settles type, dates and recurrence, because the item type decides what the texts and
 * numbers of the last pass mean. Encoding sends to-dos down a path of their own and builds an
 * EntryRequest for the rest. All-day entries end a day later for the caller than on the phone;
 * ToCallerDates adds that day after decoding, and EncodeEntry takes it off again. The
 * CalendarTerms passed along decide which newer values are kept or sent.
 */
#include "content/kel/calendar/entry_codec.h"

#include <algorithm>
#include <array>
#include <optional>

#include "content/core/items/dates.h"
#include "content/core/items/fields.h"
#include "content/core/items/validation.h"

namespace qvapi {
namespace {

constexpr DWORD kCalendarFieldType = CA_FIELD_TYPE_CALENDAR;

// Versions of the client API from which records carry more.
constexpr DWORD kLongRecurrenceVersion = 40;  // Recurrence values 3 above 5, and extension values.
// Used by the check alone: below this client version an anniversary is refused as a record to
// write, while decoding still produces one.
constexpr DWORD kAnniversaryVersion = 37;
constexpr DWORD kTodoDetailsVersion = 43;  // A to-do's second text.

// From this platform value on, a phone takes a repeat-until of year 0 as "for ever".
constexpr DWORD kOpenEndedRepeatPlatform = 400;

struct TypeRow {
  DWORD phone;
  DWORD item_type;
};
// Searched in both directions, so a phone type or an item type may stand in one row only. To-dos
// have no row, because the phone marks them by the field for the kind of store and not by their
// type.
constexpr TypeRow kEntryTypes[] = {
    {RUQ_CAL_TYPE_MEETING, CA_CALENDAR_ITEM_MEETING},
    {RUQ_CAL_TYPE_CALL, CA_CALENDAR_ITEM_CALL},
    {RUQ_CAL_TYPE_BIRTHDAY, CA_CALENDAR_ITEM_BIRTHDAY},
    {RUQ_CAL_TYPE_MEMO, CA_CALENDAR_ITEM_MEMO},
    {RUQ_CAL_TYPE_REMINDER, CA_CALENDAR_ITEM_REMINDER},
    {RUQ_CAL_TYPE_ANNIVERSARY, CA_CALENDAR_ITEM_ANNIVERSARY},
};

DWORD ItemTypeOf(DWORD entry_type) {
  const auto row = std::ranges::find(kEntryTypes, entry_type, &TypeRow::phone);
  // An unknown phone type becomes 0, which CheckCalendarRecord refuses, so such an entry can be
  // read but does not pass the check for writing.
  return row == std::end(kEntryTypes) ? 0 : row->item_type;
}

DWORD EntryTypeOf(DWORD item_type) {
  const auto row = std::ranges::find(kEntryTypes, item_type, &TypeRow::item_type);
  return row == std::end(kEntryTypes) ? item_type : row->phone;
}

// Birthdays and anniversaries differ from the other types throughout: their item data is a number
// and not a text, they last all day, and they are written as repeating yearly.
bool IsOccasion(DWORD item_type) {
  return item_type == CA_CALENDAR_ITEM_BIRTHDAY || item_type == CA_CALENDAR_ITEM_ANNIVERSARY;
}

// The phone numbers its recurrence kinds the other way round, in both directions.
DWORD MirrorRecurrenceKind(DWORD kind) {
  // Subtracting from 5 undoes itself, so one function serves reading and writing: 1 becomes 4, and
  // 4 becomes 1 again. A kind outside the range becomes 0, which means no recurrence.
  return kind >= CA_CALENDAR_RECURRENCE_DAILY && kind <= CA_CALENDAR_RECURRENCE_YEARLY ? 5 - kind
                                                                                       : 0;
}

// Recurrence value 3: the phone's 1 to 4 are the record's, its "last" is the record's 5, and each
// higher value is one more in the record, for a client that knows of such values.
constexpr DWORD kLastSharedValue = 4;
constexpr DWORD kRecordLast = 5;
constexpr DWORD kRecordHighest = 32;

DWORD Value3FromPhone(DWORD value, DWORD client_version) {
  if (value <= kLastSharedValue) return value;
  // Tested before the shift by one, which would otherwise give the phone's "last" a number of its
  // own. Other values above 4 move up to leave 5 free: 10 becomes 11 for client version 40, and 0
  // for version 39.
  if (value == RUQ_CAL_RECURRENCE_LAST) return kRecordLast;
  return client_version >= kLongRecurrenceVersion ? value + 1 : 0;
}

// Nothing is sent for 0 and for a value that no phone has.
std::optional<DWORD> Value3ToPhone(DWORD value) {
  // The inverse of Value3FromPhone, without a look at the client version. A record's 6 goes out as
  // 5 and 32 as 31, while 33 is not sent.
  if (value == 0 || value > kRecordHighest) return std::nullopt;
  if (value <= kLastSharedValue) return value;
  return value == kRecordLast ? RUQ_CAL_RECURRENCE_LAST : value - 1;
}

struct MappedValue {
  DWORD phone;
  DWORD record;
};
// The order of the rows matters, because the last one is also the fallback of ToRecord and
// ToPhone. An unknown priority is thus normal, and a new row belongs above that one.
constexpr MappedValue kPriorities[] = {{RUQ_CAL_PRIORITY_HIGH, CA_CALENDAR_TODO_PRIORITY_HIGH},
                                       {RUQ_CAL_PRIORITY_LOW, CA_CALENDAR_TODO_PRIORITY_LOW},
                                       {RUQ_CAL_PRIORITY_NORMAL, CA_CALENDAR_TODO_PRIORITY_NORMAL}};
constexpr MappedValue kStatuses[] = {{RUQ_CAL_TODO_OPEN, CA_CALENDAR_TODO_STATUS_NEEDS_ACTION},
                                     {RUQ_CAL_TODO_DONE, CA_CALENDAR_TODO_STATUS_COMPLETED}};

// An unknown value is the table's last.
template <size_t N>
DWORD ToRecord(const MappedValue (&table)[N], DWORD phone) {
  const auto row = std::ranges::find(table, phone, &MappedValue::phone);
  return (row == std::end(table) ? table[N - 1] : *row).record;
}

template <size_t N>
DWORD ToPhone(const MappedValue (&table)[N], DWORD record) {
  const auto row = std::ranges::find(table, record, &MappedValue::record);
  return (row == std::end(table) ? table[N - 1] : *row).phone;
}

CA_DATA_DATE DateFromPhone(const RUQ_CAL_DATE& date) {
  // The size word is set here, not taken from the phone. CheckEntry later tells by it whether a
  // repeat-until is there at all.
  return {.size = CA_DATA_DATE_SIZE,
          .year = date.year,
          .month = date.month,
          .day = date.day,
          .hour = date.hour,
          .minute = date.minute,
          .second = date.second,
          .zone_offset = static_cast<LONG>(date.zone_offset),
          .period_offset = static_cast<LONG>(date.period_offset)};
}

// Goes through SYSTEMTIME so that the ends of months and years come out right: a day after 31
// December is 1 January of the next year.
CA_DATA_DATE ShiftedByDay(const CA_DATA_DATE& date, bool later) {
  const SYSTEMTIME time = DateToSystemTime(date);
  CA_DATA_DATE shifted =
      DateFromSystemTime(later ? SystemTimePlusOneDay(time) : SystemTimeMinusOneDay(time));
  // SYSTEMTIME has no room for the offsets, so they are carried over from the original date.
  shifted.zone_offset = date.zone_offset;
  shifted.period_offset = date.period_offset;
  return shifted;
}

// Changes the two offsets and leaves the clock time as it is, so the date names the same local day
// in whatever zone it is read.
CA_DATA_DATE Floating(CA_DATA_DATE date) {
  date.zone_offset = date.period_offset = CA_DATE_FLOATING;
  return date;
}

bool IsAllDay(const CA_DATA_CALENDAR& entry) {
  return IsOccasion(entry.item_type) || entry.item_type == CA_CALENDAR_ITEM_MEMO;
}

// ---- Reading.

// What the first pass over the fields settles.
struct EntryFrame {
  // An entry without a field for its kind is taken for a calendar entry and not a to-do.
  DWORD kind = RUQ_CAL_STORE_ENTRIES;
  std::array<DWORD, 4> recurrence{};  // The kind, then the three values.
  bool has_recurrence = false;
  bool alarm = false;
  bool silent_alarm = false;
};

// Writes type and dates straight into the record, and returns what can be judged only after all
// fields were seen. The fields may come in whatever order; if one of these is repeated, the later
// one wins.
EntryFrame ReadFrame(std::span<const RUQ_CAL_FIELD> fields, DWORD client_version,
                     CA_DATA_CALENDAR& entry) {
  EntryFrame frame;
  for (const RUQ_CAL_FIELD& field : fields) {
    const DWORD number = field.value.number;
    switch (field.id) {
      case RUQ_CAL_FIELD_KIND:
        frame.kind = number;
        break;
      case RUQ_CAL_FIELD_TYPE:
        entry.item_type = ItemTypeOf(number);
        break;
      case RUQ_CAL_FIELD_RECURRENCE:
        frame.recurrence[0] = MirrorRecurrenceKind(number);
        // Set even when the kind was unknown and became 0, so the record then gets a rule of kind
        // 0.
        frame.has_recurrence = true;
        break;
      case RUQ_CAL_FIELD_RECURRENCE_VALUE1:
        frame.recurrence[1] = number;
        break;
      case RUQ_CAL_FIELD_RECURRENCE_VALUE2:
        frame.recurrence[2] = number;
        break;
      case RUQ_CAL_FIELD_RECURRENCE_VALUE3:
        frame.recurrence[3] = Value3FromPhone(number, client_version);
        break;
      case RUQ_CAL_FIELD_START:
        entry.start = DateFromPhone(field.value.date);
        break;
      case RUQ_CAL_FIELD_END:
        entry.end = DateFromPhone(field.value.date);
        break;
      case RUQ_CAL_FIELD_REPEAT_UNTIL:
        entry.repeat_until = DateFromPhone(field.value.date);
        break;
      case RUQ_CAL_FIELD_ALARM:
      case RUQ_CAL_FIELD_SILENT_ALARM:
        // Both alarm fields share the record's one alarm date, so the later in the list provides
        // it. The flags remember which of the two were there.
        entry.alarm = DateFromPhone(field.value.date);
        (field.id == RUQ_CAL_FIELD_ALARM ? frame.alarm : frame.silent_alarm) = true;
        break;
      default:
        break;
    }
  }
  return frame;
}

void ApplyFrame(const EntryFrame& frame, CA_DATA_CALENDAR& entry) {
  if (frame.alarm && frame.silent_alarm) {
    entry.alarm_state = CA_CALENDAR_ALARM_TONE;
  } else {
    entry.alarm_state =
        frame.alarm || frame.silent_alarm ? CA_CALENDAR_ALARM_SILENT : CA_CALENDAR_ALARM_NONE;
  }
  // Overrides the item type from the type field, which cannot name a to-do. It must happen before
  // ReadFields, which goes by the final type.
  if (frame.kind == RUQ_CAL_STORE_TODOS) entry.item_type = CA_CALENDAR_ITEM_TODO;
  const auto& [kind, value1, value2, value3] = frame.recurrence;
  // Packs one byte of each part, the kind lowest: kind 1 with values 2, 3 and 4 gives 0x04030201.
  // Larger values are cut here and stay whole in the rule below.
  entry.recurrence = (kind & 0xFF) | (value1 & 0xFF) << 8 | (value2 & 0xFF) << 16 | value3 << 24;
  if (frame.has_recurrence) {
    entry.rule = {CA_CALENDAR_RECURRENCE_SIZE, kind, {value1, value2, value3}};
  }
}

void ReadExceptions(std::span<const RUQ_CAL_FIELD> fields, CA_DATA_CALENDAR& entry) {
  // Collected first, because the record takes its exceptions as one array with a count.
  std::vector<CA_DATA_DATE> dates;
  for (const RUQ_CAL_FIELD& field : fields) {
    if (field.id == RUQ_CAL_FIELD_EXCEPTION) dates.push_back(DateFromPhone(field.value.date));
  }
  AssignArray(entry.exceptions, entry.exception_count, std::span<const CA_DATA_DATE>(dates));
}

// The record's sub-type for a text of the phone; nothing for one that the record has no room for.
std::optional<DWORD> SubTypeOfText(WORD id, DWORD item_type, DWORD client_version) {
  const bool anniversary = item_type == CA_CALENDAR_ITEM_ANNIVERSARY;
  switch (id) {
    case RUQ_CAL_FIELD_TEXT1:
      // An anniversary has its first two texts the other way round from the other types: details
      // first, then the description. TextIdOf makes the same swap for writing, so the two must
      // change together.
      return anniversary ? CA_FIELD_SUB_TYPE_DETAILS : CA_FIELD_SUB_TYPE_DESCRIPTION;
    case RUQ_CAL_FIELD_TEXT2:
      if (anniversary) return CA_FIELD_SUB_TYPE_DESCRIPTION;
      if (item_type == CA_CALENDAR_ITEM_MEETING ||
          (item_type == CA_CALENDAR_ITEM_TODO && client_version >= kTodoDetailsVersion)) {
        return CA_FIELD_SUB_TYPE_ITEM_DATA;
      }
      // The second text of a call, birthday, memo or reminder is dropped, as is a to-do's for a
      // client below version 43.
      return std::nullopt;
    case RUQ_CAL_FIELD_TEXT3:
      return CA_FIELD_SUB_TYPE_LOCATION;
    case RUQ_CAL_FIELD_TEXT4:
      // Of a birthday or an anniversary, the item data is its number.
      if (IsOccasion(item_type)) return std::nullopt;
      return CA_FIELD_SUB_TYPE_ITEM_DATA;
    default:
      return std::nullopt;
  }
}

// Whether the record keeps a text there for an entry of this type, so that its release frees it.
// An entry of a type unknown to the record has no text for its item data.
bool HoldsText(DWORD sub_type, DWORD item_type) {
  return CalendarValueKind({.type = kCalendarFieldType, .sub_type = sub_type}, item_type) ==
         ValueKind::kText;
}

CA_FIELD_DATA& AddField(CA_DATA_CALENDAR& entry, DWORD sub_type) {
  CA_FIELD_DATA& field = AppendField(entry.fields, kCalendarFieldType, sub_type);
  field.size = 0;
  return field;
}

void ReadFields(std::span<const RUQ_CAL_FIELD> fields, const CalendarTerms& terms,
                CA_DATA_CALENDAR& entry) {
  // Relies on ApplyFrame having run; with an earlier type, a to-do would lose its priority and
  // status.
  const DWORD type = entry.item_type;
  const bool todo = type == CA_CALENDAR_ITEM_TODO;
  std::array<DWORD, 3> extension{};
  for (const RUQ_CAL_FIELD& field : fields) {
    const DWORD number = field.value.number;
    if (field.id >= RUQ_CAL_FIELD_TEXT1 && field.id <= RUQ_CAL_FIELD_TEXT4) {
      const auto sub_type = SubTypeOfText(field.id, type, terms.client_version);
      // A null text adds no field at all. HoldsText is asked last because the same sub-type holds
      // a text for one item type and a number for another.
      if (sub_type && field.value.text && HoldsText(*sub_type, type))
        AddField(entry, *sub_type).value.text = CopyBstr(field.value.text);
    } else if (field.id == RUQ_CAL_FIELD_PRIORITY && todo) {
      AddField(entry, CA_FIELD_SUB_TYPE_TODO_PRIORITY).value.number = ToRecord(kPriorities, number);
    } else if (field.id == RUQ_CAL_FIELD_STATUS && todo) {
      AddField(entry, CA_FIELD_SUB_TYPE_TODO_STATUS).value.number = ToRecord(kStatuses, number);
    } else if (field.id == RUQ_CAL_FIELD_OCCASION_NUMBER && IsOccasion(type)) {
      // The same sub-type as a meeting's second text, but here the value is a number.
      // SubTypeOfText refuses an occasion's fourth text, so that text never lands in this slot.
      AddField(entry, CA_FIELD_SUB_TYPE_ITEM_DATA).value.number = number;
    } else if (field.id >= RUQ_CAL_FIELD_EXTENSION1 && field.id <= RUQ_CAL_FIELD_EXTENSION3) {
      // Kept aside until the loop ends, since the first two values together decide whether the
      // block exists. The three ids follow one another, so the difference is the index.
      extension.at(field.id - RUQ_CAL_FIELD_EXTENSION1) = number;
    }
  }
  const bool keeps_extension = terms.for_versit && terms.client_version >= kLongRecurrenceVersion;
  // The first value has to be 1 and the second not 0: {1, 5, 0} becomes a block, while {1, 0, 7}
  // and {2, 5, 0} are dropped.
  if (keeps_extension && extension[0] == 1 && extension[1] != 0) {
    CA_EXTENSION_DATA& block =
        AllocRecord(AddField(entry, CA_FIELD_SUB_TYPE_EXTENSION).value.extension);
    std::ranges::copy(extension, block.values);
  }
}

// ---- Writing.

// The recurrence kind and values, from the rule where the record has one.
std::array<DWORD, 4> RecurrenceOf(const CA_DATA_CALENDAR& entry) {
  // The rule is preferred because it keeps whole values where the packed word has a byte for each.
  // A rule of another size is passed over in favour of the word.
  if (HasRule(entry) && entry.rule.size == CA_CALENDAR_RECURRENCE_SIZE) {
    return {entry.rule.type, entry.rule.values[0], entry.rule.values[1], entry.rule.values[2]};
  }
  const DWORD word = entry.recurrence;
  // Undoes the packing of ApplyFrame: 0x04030201 gives {1, 2, 3, 4}.
  return {word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF, word >> 24};
}

void AddAlarm(const CA_DATA_CALENDAR& entry, EntryRequest& request) {
  // The date alone decides whether an alarm is sent; the alarm state then just picks the field
  // that carries it.
  if (IsEmptyDateTime(entry.alarm)) return;
  const bool silent = entry.alarm_state == CA_CALENDAR_ALARM_SILENT;
  request.AddDate(silent ? RUQ_CAL_FIELD_SILENT_ALARM : RUQ_CAL_FIELD_ALARM, entry.alarm);
}

std::optional<WORD> TextIdOf(DWORD sub_type, DWORD item_type) {
  const bool anniversary = item_type == CA_CALENDAR_ITEM_ANNIVERSARY;
  switch (sub_type) {
    case CA_FIELD_SUB_TYPE_DESCRIPTION:
      return anniversary ? RUQ_CAL_FIELD_TEXT2 : RUQ_CAL_FIELD_TEXT1;
    case CA_FIELD_SUB_TYPE_LOCATION:
      return RUQ_CAL_FIELD_TEXT3;
    case CA_FIELD_SUB_TYPE_DETAILS:
      return anniversary ? RUQ_CAL_FIELD_TEXT1 : RUQ_CAL_FIELD_TEXT2;
    case CA_FIELD_SUB_TYPE_ITEM_DATA:
      if (item_type == CA_CALENDAR_ITEM_MEETING) return RUQ_CAL_FIELD_TEXT2;
      if (item_type == CA_CALENDAR_ITEM_CALL) return RUQ_CAL_FIELD_TEXT4;
      // No phone field takes this text for the remaining types, so the caller leaves it out
      // without an error. An occasion's number does not come this far, as AddRecordFields handles
      // it before asking.
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void AddRecurrence(const CA_DATA_CALENDAR& entry, const std::array<DWORD, 4>& recurrence,
                   const CalendarTerms& terms, EntryRequest& request) {
  const auto& [kind, value1, value2, value3] = recurrence;
  request.AddNumber(RUQ_CAL_FIELD_RECURRENCE, MirrorRecurrenceKind(kind));
  const CA_DATA_DATE& until = entry.repeat_until;
  // An occasion never gets an end to its repeats, and a date without the right size word counts as
  // not given.
  if (!IsOccasion(entry.item_type) && until.size == CA_DATA_DATE_SIZE &&
      (until.year != 0 || terms.platform_value > kOpenEndedRepeatPlatform)) {
    request.AddDate(RUQ_CAL_FIELD_REPEAT_UNTIL, until);
  }
  // A zero stands for a value that is not set, so it is left out and not sent as 0.
  if (value1 != 0) request.AddNumber(RUQ_CAL_FIELD_RECURRENCE_VALUE1, value1);
  if (value2 != 0) request.AddNumber(RUQ_CAL_FIELD_RECURRENCE_VALUE2, value2);
  if (const auto value = Value3ToPhone(value3)) {
    request.AddNumber(RUQ_CAL_FIELD_RECURRENCE_VALUE3, *value);
  }
}

// A birthday's extension values go back as the phone gave them.
void AddExtension(const CA_DATA_CALENDAR& entry, const CA_FIELD_DATA& field,
                  const CalendarTerms& terms, bool& added, EntryRequest& request) {
  const CA_EXTENSION_DATA* block = SizedRecord(field.value.extension);
  // One block is sent per entry. A block that fails a test here does not set `added`, so a later
  // one in the same record still has its chance.
  if (added || !block || terms.client_version < kLongRecurrenceVersion || !HasRule(entry) ||
      entry.item_type != CA_CALENDAR_ITEM_BIRTHDAY || block->values[0] == 0) {
    return;
  }
  added = true;
  for (WORD i = 0; i < std::size(block->values); ++i) {
    request.AddNumber(RUQ_CAL_FIELD_EXTENSION1 + i, block->values[i]);
  }
}

void AddRecordFields(const CA_DATA_CALENDAR& entry, const CalendarTerms& terms,
                     EntryRequest& request) {
  bool extension_added = false;
  for (const CA_FIELD_DATA& field : FieldsOf(entry.fields)) {
    // Must be the first test: this value is a number, and the text branch below would treat it as
    // a pointer.
    if (field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA && IsOccasion(entry.item_type)) {
      request.AddNumber(RUQ_CAL_FIELD_OCCASION_NUMBER, field.value.number);
    } else if (field.sub_type == CA_FIELD_SUB_TYPE_EXTENSION) {
      AddExtension(entry, field, terms, extension_added, request);
    } else if (const auto id = TextIdOf(field.sub_type, entry.item_type)) {
      // A text that cannot be read is skipped, and the rest of the entry still goes out.
      if (IsReadableText(field.value.text)) request.AddText(*id, field.value.text);
    }
  }
}

EntryRequest EncodeTodo(const CA_DATA_CALENDAR& todo, DWORD entry_id, const CalendarTerms& terms) {
  EntryRequest request;
  request.AddNumber(RUQ_CAL_FIELD_ENTRY_ID, entry_id);
  request.AddNumber(RUQ_CAL_FIELD_TYPE, 1);
  // This field, and not the type above it, is what makes ReadFrame and ApplyFrame see a to-do when
  // the entry is read back.
  request.AddNumber(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_TODOS);
  if (!IsEmptyDateTime(todo.start)) {
    request.AddDate(RUQ_CAL_FIELD_START, todo.start);
    // A to-do has one date, which goes out as both start and end. Without it neither field is
    // sent.
    request.AddDate(RUQ_CAL_FIELD_END, todo.start);
  }
  AddAlarm(todo, request);

  const std::span fields = FieldsOf(todo.fields);
  // Takes the first readable text of a sub-type, so further ones are ignored. The pointer still
  // belongs to the record; AddText makes the copy that the request keeps.
  const auto first_text = [&](DWORD sub_type) -> const WCHAR* {
    const auto found = std::ranges::find_if(fields, [&](const CA_FIELD_DATA& field) {
      return field.sub_type == sub_type && IsReadableText(field.value.text);
    });
    return found == fields.end() ? nullptr : found->value.text;
  };
  const auto first_number = [&](DWORD sub_type) -> std::optional<DWORD> {
    const auto found = std::ranges::find(fields, sub_type, &CA_FIELD_DATA::sub_type);
    return found == fields.end() ? std::nullopt : std::optional(found->value.number);
  };

  const WCHAR* description = first_text(CA_FIELD_SUB_TYPE_DESCRIPTION);
  // A first text always goes out. CheckTodo lets a to-do without a description pass, and this
  // default fills the gap.
  request.AddText(RUQ_CAL_FIELD_TEXT1, description ? description : QVTEXT("To-do"));
  if (const WCHAR* details = first_text(CA_FIELD_SUB_TYPE_ITEM_DATA);
      details && terms.client_version >= kTodoDetailsVersion) {
    request.AddText(RUQ_CAL_FIELD_TEXT2, details);
  }
  const auto zero = EntryRequest::FirstWord::kZero;
  // A missing priority is looked up as 0, and a number that matches no row takes the table's last,
  // so the field is always sent.
  request.AddNumber(RUQ_CAL_FIELD_PRIORITY,
                    ToPhone(kPriorities, first_number(CA_FIELD_SUB_TYPE_TODO_PRIORITY).value_or(0)),
                    zero);
  request.AddNumber(RUQ_CAL_FIELD_STATUS,
                    ToPhone(kStatuses, first_number(CA_FIELD_SUB_TYPE_TODO_STATUS).value_or(0)),
                    zero);
  return request;
}

// ---- Checking.

QVRESULT Verdict(bool valid) { return valid ? QV_OK : QV_ERR_INVALID_PARAMETER; }

bool HasReadableValue(const CA_FIELD_DATA& field) {
  // Probes for one character, enough for a pointer to an empty text with its terminator.
  return IsReadable(field.value.text, sizeof(WCHAR));
}

QVRESULT CheckTodo(const CA_DATA_CALENDAR& todo, std::span<const CA_FIELD_DATA> fields) {
  if (!IsEmptyDateTime(todo.start)) ThrowIfFailed(ValidateDateTime(todo.start));
  if (!IsEmptyDateTime(todo.alarm)) ThrowIfFailed(ValidateDateTime(todo.alarm));
  // At least one field is required, though it need not be a description; a description that is
  // present must be readable.
  if (fields.empty()) return QV_ERR_INVALID_PARAMETER;
  return Verdict(std::ranges::all_of(fields, [](const CA_FIELD_DATA& field) {
    return field.sub_type != CA_FIELD_SUB_TYPE_DESCRIPTION || HasReadableValue(field);
  }));
}

// Tells which fields must hold a readable pointer. An occasion's item data is a number, and
// probing it as an address would refuse a good record.
bool NeedsValue(const CA_FIELD_DATA& field, DWORD item_type) {
  return field.sub_type != CA_FIELD_SUB_TYPE_SYNC_OPTION &&
         field.sub_type != CA_FIELD_SUB_TYPE_GEO_INFO &&
         !(field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA && IsOccasion(item_type));
}

QVRESULT CheckEntry(const CA_DATA_CALENDAR& entry, std::span<const CA_FIELD_DATA> fields,
                    DWORD recurrence_kind) {
  if (IsEmptyDateTime(entry.start) || IsEmptyDateTime(entry.end) || fields.empty()) {
    return QV_ERR_INVALID_PARAMETER;
  }
  for (const CA_FIELD_DATA& field : fields) {
    if (NeedsValue(field, entry.item_type) && !HasReadableValue(field)) {
      return QV_ERR_INVALID_PARAMETER;
    }
  }
  // A birthday or an anniversary must carry its number, and 0 counts as none.
  if (IsOccasion(entry.item_type) && std::ranges::none_of(fields, [](const CA_FIELD_DATA& field) {
        return field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA && field.value.number != 0;
      })) {
    return QV_ERR_INVALID_PARAMETER;
  }
  // Invalid dates leave by an exception, which CheckCalendarRecord turns back into a result code,
  // so this function relies on being called from there.
  ThrowIfFailed(ValidateDateTime(entry.start));
  ThrowIfFailed(ValidateDateTime(entry.end));
  if (!IsEmptyDateTime(entry.alarm)) ThrowIfFailed(ValidateDateTime(entry.alarm));
  // An empty repeat-until has its size word too.
  return Verdict(recurrence_kind == 0 || entry.repeat_until.size == CA_DATA_DATE_SIZE);
}

}  // namespace

Owned<CA_DATA_CALENDAR> DecodeEntry(std::span<const RUQ_CAL_FIELD> fields,
                                    const CalendarTerms& terms) {
  Owned<CA_DATA_CALENDAR> entry;
  // Dates that the phone does not send stay empty this way. It has to precede ReadFrame, which
  // overwrites those that it finds.
  entry->start = entry->end = entry->alarm = entry->repeat_until = kEmptyDate;
  ApplyFrame(ReadFrame(fields, terms.client_version, *entry), *entry);
  ReadExceptions(fields, *entry);
  ReadFields(fields, terms, *entry);
  return entry;
}

void ToCallerDates(CA_DATA_CALENDAR& entry, DataFormat format) {
  if (!IsAllDay(entry)) return;
  // The phone ends an all-day entry on its last day, the caller on the day after: 24 May becomes
  // 25 May. Each call adds a day, so an entry may pass through here only once.
  entry.end = ShiftedByDay(entry.end, true);
  // Other formats keep the offsets that the phone gave.
  if (format != DataFormat::kVersit) return;
  entry.start = Floating(entry.start);
  entry.end = Floating(entry.end);
}

EntryRequest EncodeEntry(const CA_DATA_CALENDAR& entry, DWORD entry_id,
                         const CalendarTerms& terms) {
  if (entry.item_type == CA_CALENDAR_ITEM_TODO) return EncodeTodo(entry, entry_id, terms);

  std::array<DWORD, 4> recurrence = RecurrenceOf(entry);
  // The kind is forced to yearly whatever the record says, and a first value such as 6 becomes 1,
  // while 0 stays 0. An occasion therefore always counts as repeating below.
  if (IsOccasion(entry.item_type)) {
    recurrence[0] = CA_CALENDAR_RECURRENCE_YEARLY;
    if (recurrence[1] != 0) recurrence[1] = 1;
  }
  const bool repeats = recurrence[0] != 0;

  EntryRequest request;
  request.AddNumber(RUQ_CAL_FIELD_ENTRY_ID, entry_id);
  request.AddNumber(RUQ_CAL_FIELD_TYPE, EntryTypeOf(entry.item_type));
  request.AddNumber(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_ENTRIES);
  if (IsAllDay(entry)) {
    // The day is taken off only if the end lies after the start. From 24 to 25 May goes out as
    // ending on the 24th; an entry that starts and ends on the 24th stays as it is, or it would
    // end before it began.
    const bool ends_later =
        CompareSystemTimes(DateToSystemTime(entry.start), DateToSystemTime(entry.end)) < 0;
    request.AddDate(RUQ_CAL_FIELD_START, Floating(entry.start));
    request.AddDate(RUQ_CAL_FIELD_END,
                    Floating(ends_later ? ShiftedByDay(entry.end, false) : entry.end));
  } else {
    request.AddDate(RUQ_CAL_FIELD_START, entry.start);
    request.AddDate(RUQ_CAL_FIELD_END, entry.end);
  }
  if (repeats) AddRecurrence(entry, recurrence, terms, request);
  AddAlarm(entry, request);
  AddRecordFields(entry, terms, request);
  // Exceptions of an entry that does not repeat are left out, since there is no series to take
  // them from.
  if (repeats && HasExceptions(entry)) {
    for (const CA_DATA_DATE& date : ReadableSpan(entry.exceptions, entry.exception_count)) {
      request.AddDate(RUQ_CAL_FIELD_EXCEPTION, date);
    }
  }
  return request;
}

QVRESULT CheckCalendarRecord(const CA_DATA_CALENDAR& entry, DWORD client_version) {
  // Turns what the checks throw into the returned code, so a caller sees one kind of failure.
  return CodeOfFailure([&] {
    const DWORD recurrence_kind = RecurrenceOf(entry)[0];
    // The highest item type allowed. The range test works because the anniversary is numbered
    // above the to-do.
    const DWORD last_type = client_version >= kAnniversaryVersion ? CA_CALENDAR_ITEM_ANNIVERSARY
                                                                  : CA_CALENDAR_ITEM_TODO;
    // These ranges are tested before the fields, whose checks depend on a known item type.
    if (recurrence_kind > CA_CALENDAR_RECURRENCE_YEARLY || entry.item_type < 1 ||
        entry.item_type > last_type || entry.alarm_state > CA_CALENDAR_ALARM_TONE) {
      return QV_ERR_INVALID_PARAMETER;
    }
    const std::span fields = FieldsOf(entry.fields);
    return entry.item_type == CA_CALENDAR_ITEM_TODO ? CheckTodo(entry, fields)
                                                    : CheckEntry(entry, fields, recurrence_kind);
  });
}

}  // namespace qvapi
