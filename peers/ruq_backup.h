// The messages of the message library that only a feature phone's own backup uses.
#pragma once

#include "peers/ruq_calendar.h"
#include "platform/layout.h"

// Without a record: the phone reads its message store anew from the files that were written back.
inline constexpr DWORD RUQ_MSG_FT_RELOAD_STORE = 0xAA05;

// Deletes every entry of one calendar store.
inline constexpr DWORD RUQ_MSG_CAL_CLEAR_STORE = 0x1305;  // RUQ_CAL_CLEAR_STORE

struct RUQ_CAL_CLEAR_STORE {
  DWORD size;
  BYTE store;  // RUQ_CAL_STORE_
};
QV_ASSERT_SIZE(RUQ_CAL_CLEAR_STORE, 8);

// ---- Bookmarks, as the phones without bookmark files keep them.

inline constexpr DWORD RUQ_MSG_BM_SESSION_BEGIN = 0x3F01;  // RUQ_BM_SESSION
inline constexpr DWORD RUQ_MSG_BM_SESSION_END = 0x3F02;    // Without a record.
inline constexpr DWORD RUQ_MSG_BM_READ = 0x3F03;           // RUQ_BM_ENTRY, freed
inline constexpr DWORD RUQ_MSG_BM_WRITE = 0x3F04;          // RUQ_BM_ENTRY
inline constexpr DWORD RUQ_MSG_BM_DELETE = 0x3F05;         // RUQ_BM_DELETE

// A read past the last bookmark, and a delete of one that does not exist.
inline constexpr QVRESULT RUQ_BM_STATUS_NO_MORE = 0x3F02;

// Statuses whose meaning is known only as far as a feature phone's own backup takes them. Those
// from RUQ_BM_STATUS_UNREADABLE_FIRST to RUQ_BM_STATUS_UNREADABLE_LAST tell of a bookmark that
// cannot be read or written.
inline constexpr QVRESULT RUQ_BM_STATUS_NOT_READY = 0x3F00;
inline constexpr QVRESULT RUQ_BM_STATUS_BUSY = 0x3F01;
inline constexpr QVRESULT RUQ_BM_STATUS_FULL = 0x3F04;
inline constexpr QVRESULT RUQ_BM_STATUS_UNREADABLE_FIRST = 0x3F05;
inline constexpr QVRESULT RUQ_BM_STATUS_UNREADABLE_LAST = 0x3F08;
inline constexpr QVRESULT RUQ_BM_STATUS_NO_ROOM = 0x3F09;

// With it, a write adds a bookmark.
inline constexpr WORD RUQ_BM_NEW = 0xFFFF;

struct RUQ_BM_SESSION {
  DWORD size;
  BYTE reserved;
};
QV_ASSERT_SIZE(RUQ_BM_SESSION, 8);

struct RUQ_BM_BOOKMARK {
  DWORD size;
  WORD value;  // Names the bookmark in a delete.
  BYTE kind;
  BYTE flag;  // 0 or 1.
  WCHAR* title;
  WCHAR* address;
};
QV_ASSERT_SIZE(RUQ_BM_BOOKMARK, 16);

struct RUQ_BM_ENTRY {
  DWORD size;
  WORD index;  // Of a read; 0 in a write.
  RUQ_BM_BOOKMARK* bookmark;
};
QV_ASSERT_SIZE(RUQ_BM_ENTRY, 12);

struct RUQ_BM_DELETE {
  DWORD size;
  WORD value;
};
QV_ASSERT_SIZE(RUQ_BM_DELETE, 8);

// ---- Setting sets: a list that the phone reads and writes whole.

inline constexpr DWORD RUQ_MSG_CFG_READ = 0x2201;   // RUQ_CFG_SETS, freed
inline constexpr DWORD RUQ_MSG_CFG_WRITE = 0x2202;  // RUQ_CFG_SETS
inline constexpr DWORD RUQ_MSG_CFG_RESET = 0x2203;  // RUQ_CFG_RESET

// Statuses whose meaning is known only as far as a feature phone's own backup takes them.
inline constexpr QVRESULT RUQ_CFG_STATUS_NOT_SUPPORTED = 0x2202;
inline constexpr QVRESULT RUQ_CFG_STATUS_FULL = 0x2204;
inline constexpr QVRESULT RUQ_CFG_STATUS_REFUSED_VALUE = 0x2207;
inline constexpr QVRESULT RUQ_CFG_STATUS_BUSY = 0x220B;

// What the words and runs of bytes mean is the phone's: a backup copies them as they are.
struct RUQ_CFG_BLOCK_A {
  DWORD size;
  WORD reserved1;
  WORD reserved2;
  BYTE reserved3;
  BYTE reserved_bytes1_count;
  BYTE* reserved_bytes1;
  BYTE reserved_bytes2_count;
  BYTE* reserved_bytes2;
};
QV_ASSERT_SIZE(RUQ_CFG_BLOCK_A, 24);
QV_ASSERT_OFFSET(RUQ_CFG_BLOCK_A, reserved_bytes2_count, 16);

struct RUQ_CFG_BLOCK_B {
  DWORD size;
  BYTE value;
  BYTE text_length;  // Characters.
  WCHAR* text;
};
QV_ASSERT_SIZE(RUQ_CFG_BLOCK_B, 12);

struct RUQ_CFG_SET {
  DWORD size;
  DWORD reserved1;
  BYTE value;
  RUQ_CFG_BLOCK_A* block_a;
  RUQ_CFG_BLOCK_B* block_b;
  DWORD reserved2;
  WORD run_count;
  BYTE* run;
};
QV_ASSERT_SIZE(RUQ_CFG_SET, 32);
QV_ASSERT_OFFSET(RUQ_CFG_SET, run_count, 24);

struct RUQ_CFG_SETS {
  DWORD size;
  BYTE set_count;
  RUQ_CFG_SET* sets;
  DWORD reserved;
  BYTE trailer[3];
};
QV_ASSERT_SIZE(RUQ_CFG_SETS, 20);
QV_ASSERT_OFFSET(RUQ_CFG_SETS, trailer, 16);

struct RUQ_CFG_RESET {
  DWORD size;
  BYTE reserved;
};
QV_ASSERT_SIZE(RUQ_CFG_RESET, 8);

// ---- Item lists: lists of numbered item slots.

inline constexpr DWORD RUQ_MSG_ITEMLIST_READ = 0x3E01;        // RUQ_ITEMLISTS, freed
inline constexpr DWORD RUQ_MSG_ITEMLIST_WRITE = 0x3E02;       // RUQ_ITEMLIST_WRITE
inline constexpr DWORD RUQ_MSG_ITEMLIST_READ_ITEM = 0x3E03;   // RUQ_ITEMLIST_ITEM, freed
inline constexpr DWORD RUQ_MSG_ITEMLIST_WRITE_ITEM = 0x3E04;  // RUQ_ITEMLIST_ITEM
inline constexpr DWORD RUQ_MSG_ITEMLIST_CLEAR = 0x3E05;       // RUQ_ITEMLIST_CLEAR

inline constexpr QVRESULT RUQ_ITEMLIST_STATUS_EMPTY = 0x3E06;  // An item slot without an item.

// Statuses whose meaning is known only as far as a feature phone's own backup takes them: no room,
// and a request refused, from RUQ_ITEMLIST_STATUS_EMPTY to RUQ_ITEMLIST_STATUS_REFUSED_LAST and in
// a later run.
inline constexpr QVRESULT RUQ_ITEMLIST_STATUS_NO_ROOM = 0x3E03;
inline constexpr QVRESULT RUQ_ITEMLIST_STATUS_REFUSED_LAST = 0x3E0A;
inline constexpr QVRESULT RUQ_ITEMLIST_STATUS_LATER_REFUSED_FIRST = 0x3E0C;
inline constexpr QVRESULT RUQ_ITEMLIST_STATUS_LATER_REFUSED_LAST = 0x3E0E;
inline constexpr BYTE RUQ_ITEMLIST_EMPTY_SLOT = 0xFF;

inline constexpr BYTE RUQ_ITEMLIST_CLEAR_SLOT = 2;
inline constexpr BYTE RUQ_ITEMLIST_CLEAR_LIST = 3;

struct RUQ_ITEMLIST_ENTRY {
  DWORD size;
  BYTE flag;  // 0 for a list that the user keeps.
  WCHAR* name;
  BYTE item_count;
  BYTE* items;  // The item slots, or RUQ_ITEMLIST_EMPTY_SLOT.
};
QV_ASSERT_SIZE(RUQ_ITEMLIST_ENTRY, 20);

struct RUQ_ITEMLISTS {
  DWORD size;
  BYTE list_value;
  BYTE entry_count;
  RUQ_ITEMLIST_ENTRY* entries;
};
QV_ASSERT_SIZE(RUQ_ITEMLISTS, 12);

struct RUQ_ITEMLIST_WRITE {
  DWORD size;
  BYTE list_value;
  BYTE entry_count;  // 1
  RUQ_ITEMLIST_ENTRY* entry;
};
QV_ASSERT_SIZE(RUQ_ITEMLIST_WRITE, 12);

struct RUQ_ITEMLIST_ITEM {
  DWORD size;
  BYTE id;  // The slot; a read answers RUQ_ITEMLIST_EMPTY_SLOT for an empty one.
  DWORD kind;
  BYTE values[4];
  DWORD number;
  WCHAR* text;
  DWORD reserved[2];
};
QV_ASSERT_SIZE(RUQ_ITEMLIST_ITEM, 32);
QV_ASSERT_OFFSET(RUQ_ITEMLIST_ITEM, values, 12);
QV_ASSERT_OFFSET(RUQ_ITEMLIST_ITEM, text, 20);

struct RUQ_ITEMLIST_CLEAR {
  DWORD size;
  BYTE operation;  // RUQ_ITEMLIST_CLEAR_
  BYTE target;     // The slot, or the list's flag.
};
QV_ASSERT_SIZE(RUQ_ITEMLIST_CLEAR, 8);

// ---- Grouped settings: eight groups of numbered values, one of them active.

inline constexpr DWORD RUQ_MSG_GSET_READ_GROUP = 0x3901;   // RUQ_GSET_GROUP, freed
inline constexpr DWORD RUQ_MSG_GSET_WRITE_VALUE = 0x3902;  // RUQ_GSET_WRITE
inline constexpr DWORD RUQ_MSG_GSET_PREPARE = 0x3903;      // Without a record.
inline constexpr DWORD RUQ_MSG_GSET_GET_ACTIVE = 0x3904;   // RUQ_GSET_ACTIVE
inline constexpr DWORD RUQ_MSG_GSET_SET_ACTIVE = 0x3905;   // RUQ_GSET_ACTIVE

inline constexpr QVRESULT RUQ_GSET_STATUS_NO_GROUP = 0x3902;
// Statuses whose meaning is known only as far as a feature phone's own backup takes them.
inline constexpr QVRESULT RUQ_GSET_STATUS_REFUSED_GROUP = 0x3906;
inline constexpr QVRESULT RUQ_GSET_STATUS_REFUSED_VALUE = 0x3907;
inline constexpr QVRESULT RUQ_GSET_STATUS_FULL = 0x3909;
inline constexpr BYTE RUQ_GSET_GROUP_COUNT = 8;
inline constexpr BYTE RUQ_GSET_TEXT = 12;  // The kind of a value that is a text.
inline constexpr BYTE RUQ_GSET_FILE = 3;   // The kind of a value that names a file.
inline constexpr DWORD RUQ_GSET_PRESENT = 1;

struct RUQ_GSET_ACTIVE {
  DWORD size;
  BYTE group;
  BYTE is_default;
};
QV_ASSERT_SIZE(RUQ_GSET_ACTIVE, 8);

union RUQ_GSET_DATA {
  DWORD number;
  WCHAR* text;
};

// A backup keeps the id of a text and the reserved byte of a number, whose meaning is the phone's.
struct RUQ_GSET_VALUE {
  DWORD size;
  BYTE group;
  BYTE id;        // One of the ids that a read asks for.
  DWORD present;  // RUQ_GSET_PRESENT
  BYTE reserved;
  BYTE kind;
  RUQ_GSET_DATA data;
};
QV_ASSERT_SIZE(RUQ_GSET_VALUE, 20);
QV_ASSERT_OFFSET(RUQ_GSET_VALUE, kind, 13);

struct RUQ_GSET_GROUP {
  DWORD size;
  BYTE reserved;  // 1
  BYTE group;
  BYTE id_count;
  BYTE* ids;  // The values asked for.
  BYTE value_count;
  RUQ_GSET_VALUE* values;
};
QV_ASSERT_SIZE(RUQ_GSET_GROUP, 20);

struct RUQ_GSET_WRITE {
  DWORD size;
  BYTE reserved;  // 1
  RUQ_GSET_VALUE* value;
};
QV_ASSERT_SIZE(RUQ_GSET_WRITE, 12);
