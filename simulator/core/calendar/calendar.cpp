#include "simulator/core/calendar/calendar.h"

#include <algorithm>

namespace qvsim {
namespace {

// Limits are listed as "<field id>, <most characters>" pairs. A store without a capacity is absent.
const ProfileValues kStores("kel", {
                                       {"calendar.entries.capacity", 2000},
                                       {"calendar.todos.capacity", 500},
                                       {"calendar.notes.capacity", 200},
                                       {"calendar.version", 0x0507},
                                       {"calendar.entry_types", "1, 2, 3, 4, 5, 6"},
                                       {"calendar.text_limits", "0x111,160, 0x113,50, 0x114,50"},
                                       {"calendar.meeting_value", 2000},
                                       {"calendar.todo_text_limits", "0x111,160, 0x112,160"},
                                       {"calendar.todo_value", 500},
                                       {"calendar.note_text_limits", "0x111,3000"},
                                       {"calendar.recurrences", "1, 2, 3, 4"},
                                   });

const ProfileValues kOlderCalendar("kel-messages", {{"calendar.version", 0x0506}});

constexpr char kSchema[] = R"(
  CREATE TABLE IF NOT EXISTS calendar_entries (
    id INTEGER PRIMARY KEY, store INTEGER, added INTEGER UNIQUE);
  CREATE INDEX IF NOT EXISTS calendar_stores ON calendar_entries (store, added);
  CREATE TABLE IF NOT EXISTS calendar_fields (
    entry INTEGER REFERENCES calendar_entries ON DELETE CASCADE, rank INTEGER, id INTEGER,
    number INTEGER, text TEXT, year INTEGER, month INTEGER, day INTEGER, hour INTEGER,
    minute INTEGER, second INTEGER, zone_offset INTEGER, period_offset INTEGER,
    PRIMARY KEY (entry, rank)) WITHOUT ROWID;
)";

constexpr size_t kMostFields = 255;

std::string KeyPrefixOf(BYTE store) {
  if (store == RUQ_CAL_STORE_ENTRIES) return "calendar.entries.";
  if (store == RUQ_CAL_STORE_TODOS) return "calendar.todos.";
  if (store == RUQ_CAL_STORE_NOTES) return "calendar.notes.";
  Refuse(RUQ_CAL_STATUS_NO_STORE);
}

std::vector<Calendar::TextLimit> LimitsOf(const Profile& profile, std::string_view key) {
  const std::vector<DWORD> pairs = profile.Words(key);
  std::vector<Calendar::TextLimit> limits;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) limits.push_back({pairs[i], pairs[i + 1]});
  return limits;
}

CalendarField FieldOf(const Rows& row) {
  CalendarField field{.id = static_cast<WORD>(row.Word(0)), .number = row.Word(1)};
  if (!row.IsNull(2)) field.text = row.Text(2);
  field.date = {.year = static_cast<WORD>(row.Word(3)),
                .month = static_cast<BYTE>(row.Word(4)),
                .day = static_cast<BYTE>(row.Word(5)),
                .hour = static_cast<BYTE>(row.Word(6)),
                .minute = static_cast<BYTE>(row.Word(7)),
                .second = static_cast<BYTE>(row.Word(8)),
                .zone_offset = row.Word(9),
                .period_offset = row.Word(10)};
  return field;
}

// Limits name texts by their number: RUQ_CAL_LIMIT_TEXT1 limits RUQ_CAL_FIELD_TEXT1, and so on. An
// anniversary keeps its description in the second text, under the limit of the first.
std::optional<DWORD> LimitOf(const std::vector<Calendar::TextLimit>& limits,
                             const CalendarEntry& entry, WORD text_id) {
  const CalendarField* type = entry.Field(RUQ_CAL_FIELD_TYPE);
  const bool anniversary =
      entry.store == RUQ_CAL_STORE_ENTRIES && type && type->number == RUQ_CAL_TYPE_ANNIVERSARY;
  if (anniversary && text_id == RUQ_CAL_FIELD_TEXT2) text_id = RUQ_CAL_FIELD_TEXT1;
  const DWORD limit_id = RUQ_CAL_LIMIT_TEXT1 + (text_id - RUQ_CAL_FIELD_TEXT1);
  const auto found = std::ranges::find(limits, limit_id, &Calendar::TextLimit::field_id);
  if (found == limits.end()) return std::nullopt;
  return found->max_length;
}

void InsertField(Database& database, DWORD entry, size_t rank, const CalendarField& field) {
  const RUQ_CAL_DATE& date = field.date;
  database.Run("INSERT INTO calendar_fields VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", entry, rank,
               field.id, field.number, field.text, date.year, date.month, date.day, date.hour,
               date.minute, date.second, date.zone_offset, date.period_offset);
}

}  // namespace

CalendarValue CalendarValueOf(WORD field_id) {
  if (field_id >= RUQ_CAL_FIELD_TEXT1 && field_id <= RUQ_CAL_FIELD_TEXT4) {
    return CalendarValue::kText;
  }
  if (field_id >= RUQ_CAL_FIELD_START && field_id <= RUQ_CAL_FIELD_EXCEPTION) {
    return CalendarValue::kDate;
  }
  return CalendarValue::kNumber;
}

const CalendarField* CalendarEntry::Field(WORD id) const {
  const auto found = std::ranges::find(fields, id, &CalendarField::id);
  return found == fields.end() ? nullptr : &*found;
}

Calendar& CalendarOf(Phone& phone) { return phone.Store<Calendar>(); }

Calendar::Calendar(Phone& phone) : phone_(phone), database_(phone.database()) {
  database_.Execute(kSchema);
}

bool Calendar::Has(BYTE store) const {
  return phone_.profile().Find(KeyPrefixOf(store) + "capacity").has_value();
}

size_t Calendar::Capacity(BYTE store) const {
  return phone_.profile().Word(KeyPrefixOf(store) + "capacity");
}

size_t Calendar::Count(BYTE store) {
  return static_cast<size_t>(
      *database_.Integer("SELECT COUNT(*) FROM calendar_entries WHERE store = ?", store));
}

std::vector<DWORD> Calendar::Ids(BYTE store) {
  std::vector<DWORD> ids;
  for (Rows rows =
           database_.Query("SELECT id FROM calendar_entries WHERE store = ? ORDER BY added", store);
       rows.Next();) {
    ids.push_back(rows.Word(0));
  }
  return ids;
}

std::optional<CalendarEntry> Calendar::Find(DWORD id) {
  const auto lock = phone_.Lock();
  const std::optional<int64_t> store =
      database_.Integer("SELECT store FROM calendar_entries WHERE id = ?", id);
  if (!store) return std::nullopt;
  CalendarEntry entry{.id = id, .store = static_cast<BYTE>(*store)};
  for (Rows rows = database_.Query(
           "SELECT id, number, text, year, month, day, hour, minute, second, zone_offset, "
           "period_offset FROM calendar_fields WHERE entry = ? ORDER BY rank",
           id);
       rows.Next();) {
    entry.fields.push_back(FieldOf(rows));
  }
  return entry;
}

// Ids count up from the highest below bit 31, so that ids seeded above it stay apart.
DWORD Calendar::NewId() {
  constexpr int64_t kHighestCounted = 0x7FFFFFFF;
  const int64_t highest =
      database_.Integer("SELECT MAX(id) FROM calendar_entries WHERE id < ?", kHighestCounted)
          .value_or(0);
  if (highest + 1 >= kHighestCounted) Refuse(RUQ_CAL_STATUS_FULL);
  return static_cast<DWORD>(highest + 1);
}

// The phone takes no text longer than the limit that it tells for that text; it tells none for
// some texts, and takes them at any length.
void Calendar::CheckTexts(const CalendarEntry& entry) const {
  const Description described = Describe();
  const std::vector<TextLimit>& limits =
      entry.store == RUQ_CAL_STORE_NOTES   ? described.note_text_limits
      : entry.store == RUQ_CAL_STORE_TODOS ? described.todo_text_limits
                                           : described.text_limits;
  for (const CalendarField& field : entry.fields) {
    if (CalendarValueOf(field.id) != CalendarValue::kText || !field.text) continue;
    const std::optional<DWORD> limit = LimitOf(limits, entry, field.id);
    if (limit && field.text->size() > *limit) Refuse(RUQ_CAL_STATUS_BAD_TEXT);
  }
}

DWORD Calendar::Put(CalendarEntry entry) {
  if (!Has(entry.store)) Refuse(RUQ_CAL_STATUS_NO_STORE);
  if (entry.fields.size() > kMostFields) Refuse(RUQ_CAL_STATUS_BAD_REQUEST);
  CheckTexts(entry);
  Transaction transaction(database_);
  const std::optional<int64_t> added =
      database_.Integer("SELECT added FROM calendar_entries WHERE id = ?", entry.id);
  if (!added && Count(entry.store) >= Capacity(entry.store)) Refuse(RUQ_CAL_STATUS_FULL);
  if (entry.id == 0) entry.id = NewId();
  database_.Run("DELETE FROM calendar_entries WHERE id = ?", entry.id);
  const int64_t order =
      added.value_or(database_.Integer("SELECT MAX(added) FROM calendar_entries").value_or(0) + 1);
  database_.Run("INSERT INTO calendar_entries VALUES (?, ?, ?)", entry.id, entry.store, order);
  size_t rank = 0;
  for (const CalendarField& field : entry.fields) InsertField(database_, entry.id, rank++, field);
  transaction.Commit();
  return entry.id;
}

bool Calendar::Delete(DWORD id) {
  return database_.Run("DELETE FROM calendar_entries WHERE id = ?", id) != 0;
}

Calendar::Description Calendar::Describe() const {
  const Profile profile = phone_.profile();
  Description described{
      .version = profile.Word("calendar.version"),
      .entry_types = profile.Words("calendar.entry_types"),
      .text_limits = LimitsOf(profile, "calendar.text_limits"),
      .meeting_value = profile.Word("calendar.meeting_value"),
      .todo_text_limits = LimitsOf(profile, "calendar.todo_text_limits"),
      .todo_value = profile.Word("calendar.todo_value"),
      .note_text_limits = LimitsOf(profile, "calendar.note_text_limits"),
      .recurrences = profile.Words("calendar.recurrences"),
  };
  if (Has(RUQ_CAL_STORE_TODOS)) described.todos = {RUQ_CAL_STORE_TODOS};
  if (Has(RUQ_CAL_STORE_NOTES)) {
    described.notes = {RUQ_CAL_STORE_NOTES};
    described.max_notes = static_cast<DWORD>(Capacity(RUQ_CAL_STORE_NOTES));
  }
  return described;
}

}  // namespace qvsim
