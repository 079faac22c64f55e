// The phonebook messages of the message library: contacts and caller groups.
#pragma once

#include "peers/ruqapi.h"
#include "platform/com.h"
#include "platform/layout.h"

// Each with its record. An answer that points to something is marked "freed".
inline constexpr DWORD RUQ_MSG_PB_SESSION_BEGIN = 0x301;       // RUQ_PB_SESSION
inline constexpr DWORD RUQ_MSG_PB_SESSION_END = 0x302;         // RUQ_PB_SESSION
inline constexpr DWORD RUQ_MSG_PB_READ_ENTRY = 0x303;          // RUQ_PB_READ_ENTRY, freed
inline constexpr DWORD RUQ_MSG_PB_WRITE_ENTRY = 0x304;         // RUQ_PB_WRITE_ENTRY
inline constexpr DWORD RUQ_MSG_PB_ADD_FIELD = 0x306;           // RUQ_PB_WRITE_ENTRY
inline constexpr DWORD RUQ_MSG_PB_DELETE_FIELD = 0x307;        // RUQ_PB_DELETE
inline constexpr DWORD RUQ_MSG_PB_DELETE_ENTRY = 0x308;        // RUQ_PB_DELETE
inline constexpr DWORD RUQ_MSG_PB_GET_MEMORY_STATUS = 0x309;   // RUQ_PB_MEMORY_STATUS, freed
inline constexpr DWORD RUQ_MSG_PB_READ_GROUP = 0x30C;          // RUQ_PB_GROUP, freed
inline constexpr DWORD RUQ_MSG_PB_WRITE_GROUP = 0x30D;         // RUQ_PB_GROUP
inline constexpr DWORD RUQ_MSG_PB_GET_ENTRY_COUNT = 0x30E;     // RUQ_PB_ENTRY_COUNT
inline constexpr DWORD RUQ_MSG_PB_MARK_FIELD = 0x30F;          // RUQ_PB_MARK_FIELD
inline constexpr DWORD RUQ_MSG_PB_LIST_GROUP_MEMBERS = 0x310;  // RUQ_PB_GROUP_MEMBERS, freed
inline constexpr DWORD RUQ_MSG_PB_GET_ENTRY_FILE = 0x6D01;     // RUQ_PB_ENTRY_FILE, freed
inline constexpr DWORD RUQ_NTF_PB_CHANGED = 0x31E;             // RUQ_PB_CHANGE

// The phone's statuses whose meaning is known.
inline constexpr QVRESULT RUQ_PB_STATUS_BUSY = 801;
inline constexpr QVRESULT RUQ_PB_STATUS_NO_MEMORY = 809;  // The phone has no such memory.
inline constexpr QVRESULT RUQ_PB_STATUS_FULL = 815;
inline constexpr QVRESULT RUQ_PB_STATUS_NO_ENTRY = 816;
inline constexpr QVRESULT RUQ_PB_STATUS_BAD_FIELD = 817;
inline constexpr QVRESULT RUQ_PB_STATUS_GROUPS_FULL = 818;
inline constexpr QVRESULT RUQ_PB_STATUS_BAD_REQUEST = 819;
inline constexpr QVRESULT RUQ_PB_STATUS_END_OF_LIST = 820;
inline constexpr QVRESULT RUQ_PB_STATUS_EMPTY = 827;

// Statuses whose meaning is known only as far as a feature phone's own backup takes them: the
// phone not ready, a value refused, an entry refused (810 to 814). 837 is the highest status of
// the family.
inline constexpr QVRESULT RUQ_PB_STATUS_NOT_READY = 803;
inline constexpr QVRESULT RUQ_PB_STATUS_REFUSED_VALUE = 808;
inline constexpr QVRESULT RUQ_PB_STATUS_REFUSED_FIRST = 810;
inline constexpr QVRESULT RUQ_PB_STATUS_REFUSED_LAST = 814;
inline constexpr QVRESULT RUQ_PB_STATUS_LAST = 837;

inline constexpr BYTE RUQ_PB_MEMORY_PHONE = 5;
inline constexpr BYTE RUQ_PB_MEMORY_SIM = 6;
inline constexpr BYTE RUQ_PB_MEMORY_GROUPS = 0x23;  // A group's location is its number.

// With it, the unique id names the entry, and the unique id 0 a new one.
inline constexpr WORD RUQ_PB_NO_LOCATION = 0xFFFF;

// As the unique id of a deletion: every entry of the memory.
inline constexpr DWORD RUQ_PB_ALL_ENTRIES = 0xFFFF;

// ---- Fields. A value is `text` unless noted.

inline constexpr BYTE RUQ_PB_FIELD_NAME = 0x07;
inline constexpr BYTE RUQ_PB_FIELD_EMAIL = 0x08;
inline constexpr BYTE RUQ_PB_FIELD_POSTAL_TEXT = 0x09;
inline constexpr BYTE RUQ_PB_FIELD_NOTE = 0x0A;
inline constexpr BYTE RUQ_PB_FIELD_NUMBER = 0x0B;  // With a `number_kind`.
inline constexpr BYTE RUQ_PB_FIELD_WEB = 0x2C;
inline constexpr BYTE RUQ_PB_FIELD_PICTURE = 0x33;     // `number`, for RUQ_PB_ENTRY_FILE.
inline constexpr BYTE RUQ_PB_FIELD_ATTACHMENT = 0x37;  // `number`, likewise.
inline constexpr BYTE RUQ_PB_FIELD_WIRELESS_VILLAGE = 0x38;
inline constexpr BYTE RUQ_PB_FIELD_PTT = 0x3F;
inline constexpr BYTE RUQ_PB_FIELD_GROUP = 0x43;  // `number`: a caller group of the contact.
inline constexpr BYTE RUQ_PB_FIELD_FIRST_NAME = 0x46;
inline constexpr BYTE RUQ_PB_FIELD_LAST_NAME = 0x47;
inline constexpr BYTE RUQ_PB_FIELD_POSTAL = 0x4A;  // `postal`
inline constexpr BYTE RUQ_PB_FIELD_FORMAL_NAME = 0x52;
inline constexpr BYTE RUQ_PB_FIELD_SIP = 0x53;
inline constexpr BYTE RUQ_PB_FIELD_JOB_TITLE = 0x54;
inline constexpr BYTE RUQ_PB_FIELD_COMPANY = 0x55;
inline constexpr BYTE RUQ_PB_FIELD_NICKNAME = 0x56;
inline constexpr BYTE RUQ_PB_FIELD_BIRTHDAY = 0x57;  // `date`

inline constexpr BYTE RUQ_PB_NUMBER_PLAIN = 1;
inline constexpr BYTE RUQ_PB_NUMBER_HOME = 2;
inline constexpr BYTE RUQ_PB_NUMBER_MOBILE = 3;
inline constexpr BYTE RUQ_PB_NUMBER_FAX = 4;
inline constexpr BYTE RUQ_PB_NUMBER_WORK = 6;
inline constexpr BYTE RUQ_PB_NUMBER_OFFICE = 7;
inline constexpr BYTE RUQ_PB_NUMBER_PAGER = 8;
inline constexpr BYTE RUQ_PB_NUMBER_GENERAL = 10;
inline constexpr BYTE RUQ_PB_NUMBER_VIDEO = 12;
inline constexpr BYTE RUQ_PB_NUMBER_VOIP = 0x70;

struct RUQ_PB_DATE {
  WORD year;
  BYTE month;
  BYTE day;
  BYTE hour;
  BYTE minute;

  bool operator==(const RUQ_PB_DATE&) const = default;
};

enum RUQ_PB_POSTAL_PART {
  RUQ_PB_POSTAL_COUNTRY,
  RUQ_PB_POSTAL_EXTENSION,
  RUQ_PB_POSTAL_CITY,
  RUQ_PB_POSTAL_STATE,
  RUQ_PB_POSTAL_STREET,
  RUQ_PB_POSTAL_CODE,
  RUQ_PB_POSTAL_PART_COUNT,
};

struct RUQ_PB_POSTAL {
  DWORD size;
  WCHAR* parts[RUQ_PB_POSTAL_PART_COUNT];
};
QV_ASSERT_SIZE(RUQ_PB_POSTAL, 28);

union RUQ_PB_VALUE {
  RUQ_PB_POSTAL postal;  // First, so that an empty initialiser clears all of the union.
  WCHAR* text;
  DWORD number;
  RUQ_PB_DATE date;
};

struct RUQ_PB_FIELD {
  DWORD size;     // Or 0.
  BYTE position;  // Unique within the entry. The phone replaces one that is 0 or taken.
  WORD reserved;
  BYTE number_kind;
  BYTE code;
  RUQ_PB_VALUE value;
};
QV_ASSERT_SIZE(RUQ_PB_FIELD, 40);
QV_ASSERT_OFFSET(RUQ_PB_FIELD, number_kind, 8);
QV_ASSERT_OFFSET(RUQ_PB_FIELD, value, 12);

// ---- Memories.

struct RUQ_PB_SESSION {
  DWORD size;
  BYTE memory;
};
QV_ASSERT_SIZE(RUQ_PB_SESSION, 8);

inline constexpr BYTE RUQ_PB_DESCRIBES_FIELD = 0x1D;
inline constexpr BYTE RUQ_PB_DESCRIBES_NUMBERS = 0x32;

struct RUQ_PB_DESCRIPTOR {
  DWORD size;
  BYTE kind;  // RUQ_PB_DESCRIBES_
  BYTE code;
  WORD reserved;
  WORD max_bytes;
  BYTE number_kind_count;
  BYTE* number_kinds;
};
QV_ASSERT_SIZE(RUQ_PB_DESCRIPTOR, 16);
QV_ASSERT_OFFSET(RUQ_PB_DESCRIPTOR, max_bytes, 8);

struct RUQ_PB_MEMORY_STATUS {
  DWORD size;
  BYTE memory;
  BYTE descriptor_count;           // Answer.
  RUQ_PB_DESCRIPTOR* descriptors;  // Answer: the fields that the memory takes.
};
QV_ASSERT_SIZE(RUQ_PB_MEMORY_STATUS, 12);

struct RUQ_PB_ENTRY_COUNT {
  DWORD size;
  BYTE memory;
  WORD reserved1[4];
  WORD used;  // Answer.
  DWORD reserved2;
};
QV_ASSERT_SIZE(RUQ_PB_ENTRY_COUNT, 20);
QV_ASSERT_OFFSET(RUQ_PB_ENTRY_COUNT, used, 14);

// ---- Entries.

inline constexpr BYTE RUQ_PB_READ_ADDRESSED = 1;
inline constexpr BYTE RUQ_PB_READ_FIRST = 2;
inline constexpr BYTE RUQ_PB_READ_LAST = 3;
inline constexpr BYTE RUQ_PB_READ_NEXT = 4;  // After the last contact comes the first again.

inline constexpr BYTE RUQ_PB_BY_LOCATION = 1;
inline constexpr BYTE RUQ_PB_BY_ORDER = 2;
inline constexpr BYTE RUQ_PB_BY_UNIQUE_ID = 6;

// The answer names the entry both ways, and adds its fields.
struct RUQ_PB_READ_ENTRY {
  DWORD size;
  BYTE mode;        // RUQ_PB_READ_
  BYTE addressing;  // RUQ_PB_BY_
  BYTE listing;     // 1 while the memory is being listed.
  BYTE memory;
  WORD location;
  DWORD unique_id;
  BYTE field_count;
  RUQ_PB_FIELD* fields;
};
QV_ASSERT_SIZE(RUQ_PB_READ_ENTRY, 24);
QV_ASSERT_OFFSET(RUQ_PB_READ_ENTRY, unique_id, 12);

// The answer names the stored entry both ways. A rewritten entry keeps its picture and its groups.
struct RUQ_PB_WRITE_ENTRY {
  DWORD size;
  BYTE memory;
  WORD location;
  BYTE field_count;
  RUQ_PB_FIELD* fields;
  DWORD unique_id;
};
QV_ASSERT_SIZE(RUQ_PB_WRITE_ENTRY, 20);
QV_ASSERT_OFFSET(RUQ_PB_WRITE_ENTRY, unique_id, 16);

inline constexpr BYTE RUQ_PB_WHOLE_ENTRY = 0xFF;  // The position in the deletion of a contact.

struct RUQ_PB_DELETE {
  DWORD size;
  WORD location;
  BYTE memory;
  BYTE position;
  BYTE code;
  DWORD unique_id;
};
QV_ASSERT_SIZE(RUQ_PB_DELETE, 16);
QV_ASSERT_OFFSET(RUQ_PB_DELETE, code, 8);

// Makes a number or an e-mail address the entry's preferred one.
struct RUQ_PB_MARK_FIELD {
  DWORD size;
  DWORD reserved1;
  BYTE reserved2;
  BYTE memory;
  WORD location;  // With 0, the unique id names the entry.
  DWORD unique_id;
  BYTE code;
  BYTE position;
};
QV_ASSERT_SIZE(RUQ_PB_MARK_FIELD, 20);
QV_ASSERT_OFFSET(RUQ_PB_MARK_FIELD, code, 16);

struct RUQ_PB_ENTRY_FILE {
  DWORD size;
  DWORD value;
  BSTR path;  // Answer. SysFreeString frees it as well as RuqFreeMessage does.
};
QV_ASSERT_SIZE(RUQ_PB_ENTRY_FILE, 12);

inline constexpr BYTE RUQ_PB_CHANGED_ON_PHONE = 1;

struct RUQ_PB_CHANGE {
  DWORD size;
  BYTE reserved[10];
  BYTE origin;
};
QV_ASSERT_OFFSET(RUQ_PB_CHANGE, origin, 14);

// ---- Caller groups. Their members are the contacts whose RUQ_PB_FIELD_GROUP names them.

// A write replaces all fields, and with the number 0 makes a new group. Both answer the number.
struct RUQ_PB_GROUP {
  DWORD size;
  BYTE mode;  // RUQ_PB_READ_; 0 or 1 in a write.
  WORD number;
  BYTE field_count;
  RUQ_PB_FIELD* fields;
};
QV_ASSERT_SIZE(RUQ_PB_GROUP, 16);

struct RUQ_PB_MEMBER {
  DWORD size;
  WORD location;
  DWORD unique_id;
  BYTE position;  // Of the contact's field for this group.
};
QV_ASSERT_SIZE(RUQ_PB_MEMBER, 16);

struct RUQ_PB_GROUP_MEMBERS {
  DWORD size;
  DWORD number;
  DWORD member_count;      // Answer.
  RUQ_PB_MEMBER* members;  // Answer.
};
QV_ASSERT_SIZE(RUQ_PB_GROUP_MEMBERS, 16);
