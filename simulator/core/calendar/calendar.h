// A feature phone's calendar: its calendar entries, to-dos and notes, in three stores that share
// one space of 32-bit entry ids. An entry is a list of numbered fields, kept as they were written.
//
// Functions refuse with the statuses of peers/ruq_calendar.h, and a refusal changes nothing. Any
// thread may call them.
#pragma once

#include "peers/ruq_calendar.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

// The member of a field that holds its value, by the field's id.
enum class CalendarValue { kNumber, kText, kDate };
CalendarValue CalendarValueOf(WORD field_id);

struct CalendarField {
  WORD id = 0;
  DWORD number = 0;
  std::optional<String> text;  // Nothing for a null pointer.
  RUQ_CAL_DATE date{};
};

struct CalendarEntry {
  // The first field with that id, or null.
  const CalendarField* Field(WORD id) const;

  DWORD id = 0;
  BYTE store = RUQ_CAL_STORE_ENTRIES;
  std::vector<CalendarField> fields;
};

class Calendar {
 public:
  explicit Calendar(Phone& phone);

  bool Has(BYTE store) const;  // Refuses a store that no phone has.
  size_t Capacity(BYTE store) const;
  size_t Count(BYTE store);
  std::vector<DWORD> Ids(BYTE store);  // In the order of their adding.
  std::optional<CalendarEntry> Find(DWORD id);

  // Stores the entry in place of the one with its id, or with the id 0 as a new one, and answers
  // its id. A full store and a text over its store's limit are refused.
  DWORD Put(CalendarEntry entry);

  bool Delete(DWORD id);  // Whether there was such an entry.

  // What RUQ_MSG_CAL_GET_STORE_INFO tells, from the profile.
  struct TextLimit {
    DWORD field_id = 0;
    DWORD max_length = 0;
  };
  struct Description {
    DWORD version = 0;
    std::vector<DWORD> entry_types;
    std::vector<TextLimit> text_limits;
    DWORD meeting_value = 0;
    std::vector<DWORD> todos;  // Empty without to-dos.
    std::vector<TextLimit> todo_text_limits;
    DWORD todo_value = 0;
    std::vector<DWORD> notes;  // Empty without notes.
    std::vector<TextLimit> note_text_limits;
    DWORD max_notes = 0;
    std::vector<DWORD> recurrences;
  };
  Description Describe() const;

 private:
  DWORD NewId();
  void CheckTexts(const CalendarEntry& entry) const;

  Phone& phone_;
  Database& database_;
};

Calendar& CalendarOf(Phone& phone);

}  // namespace qvsim
