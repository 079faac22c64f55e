// The calendar messages of the message library: a feature phone's calendar entries, to-dos and
// notes. The phone keeps each as a list of numbered fields, in three stores that share one space of
// 32-bit entry ids.
#pragma once

#include "peers/ruqapi.h"
#include "platform/layout.h"

// Each with its record. An answer that points to something is marked "freed".
inline constexpr DWORD RUQ_MSG_CAL_LIST_IDS = 0x1301;        // RUQ_CAL_ID_LIST, freed
inline constexpr DWORD RUQ_MSG_CAL_READ_ENTRY = 0x1302;      // RUQ_CAL_ENTRY, freed
inline constexpr DWORD RUQ_MSG_CAL_WRITE_ENTRY = 0x1303;     // RUQ_CAL_ENTRY
inline constexpr DWORD RUQ_MSG_CAL_DELETE_ENTRY = 0x1304;    // RUQ_CAL_DELETE
inline constexpr DWORD RUQ_MSG_CAL_GET_STORE_INFO = 0x1306;  // RUQ_CAL_STORE_INFO, freed

// The phone's statuses whose meaning is known. The others of 0x1301 to 0x130E mean a failure.
inline constexpr QVRESULT RUQ_CAL_STATUS_FULL = 0x1302;
inline constexpr QVRESULT RUQ_CAL_STATUS_BAD_REQUEST = 0x1305;
inline constexpr QVRESULT RUQ_CAL_STATUS_NO_ENTRY = 0x1306;
inline constexpr QVRESULT RUQ_CAL_STATUS_EMPTY = 0x1307;  // The store holds no entry.
inline constexpr QVRESULT RUQ_CAL_STATUS_NO_STORE = 0x1309;
inline constexpr QVRESULT RUQ_CAL_STATUS_FAILED = 0x130A;
inline constexpr QVRESULT RUQ_CAL_STATUS_NOT_CONFIGURED = 0x130B;
inline constexpr QVRESULT RUQ_CAL_STATUS_BAD_TEXT = 0x130C;

// Statuses whose meaning is known only by the codes that the library maps them to: no room for an
// entry, a value refused, an entry that cannot be read, one refused. 0x130E is the highest of the
// family.
inline constexpr QVRESULT RUQ_CAL_STATUS_NO_ROOM = 0x1303;
inline constexpr QVRESULT RUQ_CAL_STATUS_REFUSED_VALUE = 0x1304;
inline constexpr QVRESULT RUQ_CAL_STATUS_UNREADABLE = 0x1308;
inline constexpr QVRESULT RUQ_CAL_STATUS_REFUSED = 0x130E;

// The stores, which are also the entry kinds of RUQ_CAL_FIELD_KIND.
inline constexpr BYTE RUQ_CAL_STORE_ENTRIES = 1;
inline constexpr BYTE RUQ_CAL_STORE_TODOS = 2;
inline constexpr BYTE RUQ_CAL_STORE_NOTES = 3;

// ---- Fields. Each value is a `number` unless noted.

inline constexpr WORD RUQ_CAL_FIELD_ENTRY_ID = 0x101;    // First in a write.
inline constexpr WORD RUQ_CAL_FIELD_KIND = 0x102;        // RUQ_CAL_STORE_
inline constexpr WORD RUQ_CAL_FIELD_TYPE = 0x103;        // RUQ_CAL_TYPE_
inline constexpr WORD RUQ_CAL_FIELD_RECURRENCE = 0x104;  // RUQ_CAL_REPEAT_
inline constexpr WORD RUQ_CAL_FIELD_RECURRENCE_VALUE1 = 0x105;
inline constexpr WORD RUQ_CAL_FIELD_PRIORITY = 0x107;         // RUQ_CAL_PRIORITY_
inline constexpr WORD RUQ_CAL_FIELD_STATUS = 0x108;           // RUQ_CAL_TODO_
inline constexpr WORD RUQ_CAL_FIELD_OCCASION_NUMBER = 0x10B;  // Of a birthday or anniversary.
inline constexpr WORD RUQ_CAL_FIELD_RECURRENCE_VALUE2 = 0x116;
inline constexpr WORD RUQ_CAL_FIELD_RECURRENCE_VALUE3 = 0x11D;
inline constexpr WORD RUQ_CAL_FIELD_TEXT1 = 0x201;  // `text`, and so are the next three.
inline constexpr WORD RUQ_CAL_FIELD_TEXT2 = 0x202;
inline constexpr WORD RUQ_CAL_FIELD_TEXT3 = 0x203;
inline constexpr WORD RUQ_CAL_FIELD_TEXT4 = 0x204;
inline constexpr WORD RUQ_CAL_FIELD_START = 0x301;  // `date`, and so are the next five.
inline constexpr WORD RUQ_CAL_FIELD_END = 0x302;
inline constexpr WORD RUQ_CAL_FIELD_ALARM = 0x303;
inline constexpr WORD RUQ_CAL_FIELD_SILENT_ALARM = 0x304;
inline constexpr WORD RUQ_CAL_FIELD_REPEAT_UNTIL = 0x305;
inline constexpr WORD RUQ_CAL_FIELD_EXCEPTION = 0x306;  // Repeated, one for each date.
inline constexpr WORD RUQ_CAL_FIELD_EXTENSION1 = 0xFF01;
inline constexpr WORD RUQ_CAL_FIELD_EXTENSION2 = 0xFF02;
inline constexpr WORD RUQ_CAL_FIELD_EXTENSION3 = 0xFF03;

// The limits of RUQ_CAL_STORE_INFO name fields by these ids.
inline constexpr DWORD RUQ_CAL_LIMIT_TEXT1 = 0x111;
inline constexpr DWORD RUQ_CAL_LIMIT_TEXT2 = 0x112;
inline constexpr DWORD RUQ_CAL_LIMIT_LOCATION = 0x113;
inline constexpr DWORD RUQ_CAL_LIMIT_CALL_NUMBER = 0x114;

inline constexpr DWORD RUQ_CAL_TYPE_MEETING = 1;
inline constexpr DWORD RUQ_CAL_TYPE_CALL = 2;
inline constexpr DWORD RUQ_CAL_TYPE_BIRTHDAY = 3;
inline constexpr DWORD RUQ_CAL_TYPE_MEMO = 4;
inline constexpr DWORD RUQ_CAL_TYPE_REMINDER = 5;
inline constexpr DWORD RUQ_CAL_TYPE_ANNIVERSARY = 6;

inline constexpr DWORD RUQ_CAL_REPEAT_YEARLY = 1;
inline constexpr DWORD RUQ_CAL_REPEAT_MONTHLY = 2;
inline constexpr DWORD RUQ_CAL_REPEAT_WEEKLY = 3;
inline constexpr DWORD RUQ_CAL_REPEAT_DAILY = 4;

inline constexpr DWORD RUQ_CAL_RECURRENCE_LAST = 31;  // As recurrence value 3: the last.

inline constexpr DWORD RUQ_CAL_PRIORITY_HIGH = 1;
inline constexpr DWORD RUQ_CAL_PRIORITY_NORMAL = 3;
inline constexpr DWORD RUQ_CAL_PRIORITY_LOW = 5;

inline constexpr DWORD RUQ_CAL_TODO_OPEN = 1;
inline constexpr DWORD RUQ_CAL_TODO_DONE = 2;

// In both offsets of a date: the same time in every zone.
inline constexpr DWORD RUQ_CAL_FLOATING = 0xFFFF;

struct RUQ_CAL_DATE {
  WORD year;  // 0 for none.
  BYTE month;
  BYTE day;
  BYTE hour;
  BYTE minute;
  BYTE second;
  BYTE reserved;
  DWORD zone_offset;  // Those of CA_DATA_DATE.
  DWORD period_offset;
};
QV_ASSERT_SIZE(RUQ_CAL_DATE, 16);

union RUQ_CAL_VALUE {
  RUQ_CAL_DATE date;  // First, so that an empty initialiser clears all of the union.
  DWORD number;
  WCHAR* text;
};

struct RUQ_CAL_FIELD {
  DWORD size;  // Or 0.
  WORD id;     // RUQ_CAL_FIELD_
  WORD reserved;
  RUQ_CAL_VALUE value;
};
QV_ASSERT_SIZE(RUQ_CAL_FIELD, 24);
QV_ASSERT_OFFSET(RUQ_CAL_FIELD, value, 8);

// ---- Requests.

// An entry id, as the listing gives it.
struct RUQ_CAL_ENTRY_ID {
  WORD low;
  WORD high;
};
QV_ASSERT_SIZE(RUQ_CAL_ENTRY_ID, 4);

inline constexpr WORD RUQ_CAL_ANY_FOLDER = 0xFFFF;

struct RUQ_CAL_ID_LIST {
  DWORD size;
  WORD folder;  // RUQ_CAL_ANY_FOLDER
  BYTE store;   // RUQ_CAL_STORE_
  BYTE reserved;
  DWORD count;            // Answer.
  RUQ_CAL_ENTRY_ID* ids;  // Answer.
};
QV_ASSERT_SIZE(RUQ_CAL_ID_LIST, 16);

// A read answers the fields. A write with the entry id 0 adds an entry to the store that its
// RUQ_CAL_FIELD_KIND names, and both kinds of write answer the id of the entry written.
struct RUQ_CAL_ENTRY {
  DWORD size;  // Or 0.
  DWORD entry_id;
  BYTE field_count;
  RUQ_CAL_FIELD* fields;
};
QV_ASSERT_SIZE(RUQ_CAL_ENTRY, 16);
QV_ASSERT_OFFSET(RUQ_CAL_ENTRY, fields, 12);

struct RUQ_CAL_DELETE {
  DWORD size;
  DWORD entry_id;
};
QV_ASSERT_SIZE(RUQ_CAL_DELETE, 8);

// ---- What the stores take. Every part of it is an answer.

struct RUQ_CAL_TEXT_LIMIT {
  DWORD reserved;
  DWORD field_id;    // RUQ_CAL_LIMIT_
  DWORD max_length;  // In characters.
};
QV_ASSERT_SIZE(RUQ_CAL_TEXT_LIMIT, 12);

struct RUQ_CAL_STORE_INFO {
  DWORD size;
  DWORD version;  // The major number in the high byte of the low word, the minor in its low byte.
  DWORD reserved1;
  DWORD entry_type_count;
  DWORD* entry_types;  // RUQ_CAL_TYPE_
  DWORD text_limit_count;
  RUQ_CAL_TEXT_LIMIT* text_limits;
  DWORD meeting_value;
  DWORD reserved2[2];
  DWORD todo_count;  // Without to-dos, 0 and no list.
  DWORD* todos;
  DWORD todo_text_limit_count;
  RUQ_CAL_TEXT_LIMIT* todo_text_limits;
  DWORD todo_value;
  DWORD reserved3[2];
  DWORD note_count;  // Without notes, 0 and no list.
  DWORD* notes;
  DWORD note_text_limit_count;
  RUQ_CAL_TEXT_LIMIT* note_text_limits;
  DWORD max_notes;  // 0 when the phone tells none.
  DWORD reserved4;
  DWORD recurrence_count;
  DWORD* recurrences;  // The recurrence kinds that entries may have.
};
QV_ASSERT_SIZE(RUQ_CAL_STORE_INFO, 100);
QV_ASSERT_OFFSET(RUQ_CAL_STORE_INFO, todo_count, 40);
QV_ASSERT_OFFSET(RUQ_CAL_STORE_INFO, note_count, 68);
QV_ASSERT_OFFSET(RUQ_CAL_STORE_INFO, max_notes, 84);
QV_ASSERT_OFFSET(RUQ_CAL_STORE_INFO, recurrences, 96);
