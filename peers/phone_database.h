// The commands of the phone-database service (IRQGenericService, peers/services.h), which keeps a
// PC-side copy of each content of each phone: items, folders and a log of changes.
//
// A request or an answer is an empty VARIANT, or a byte array that holds a record. A record is a
// run of tagged little-endian values in an order that the command fixes, followed by any number of
// zeros. A list is a count (u32) followed by the entries' values.
//
//   item         uid u64, folder u64, body bytes, text, stamp u64, name text, status u32
//   batch item   the same, with the body's length (u32) before the body
//   folder       uid u64, name text, parent u64, 0 u64, extra text
//   log entry    item u64, folder u64, kind u32, flag u32, time u64 (a FILETIME in UTC)
#pragma once

#include <qvapi/types.h>

inline constexpr BYTE DBTAG_UINT32 = 3;
inline constexpr BYTE DBTAG_UINT64 = 4;
inline constexpr BYTE DBTAG_BYTES = 5;  // A length (u32), then the bytes.
inline constexpr BYTE DBTAG_TEXT = 6;   // A length in bytes (u32), then UTF-16 without terminator.

// The arguments of OpenSession.
inline constexpr DWORD DBCMD_OPEN_SESSION = 0x21000000;
inline constexpr WCHAR DB_SERVICE_NAME[] = QVTEXT("Service");

// The commands of Execute, with request -> answer. Cursors end with QV_ERR_NO_MORE_ITEMS.
inline constexpr DWORD DBCMD_OPEN_DATABASE = 0x21000001;      // device id text, mode u32
inline constexpr DWORD DBCMD_CLOSE_DATABASE = 0x21000002;     //
inline constexpr DWORD DBCMD_READ_ITEM = 0x21000101;          // uid -> item
inline constexpr DWORD DBCMD_WRITE_ITEM = 0x21000102;         // item
inline constexpr DWORD DBCMD_DELETE_ITEM = 0x21000103;        // item, empty but for its uid
inline constexpr DWORD DBCMD_READ_ITEM2 = 0x21000104;         // uid -> item, whose body is not used
inline constexpr DWORD DBCMD_FIND_NEXT = 0x21000202;          // -> item
inline constexpr DWORD DBCMD_FIND_END = 0x21000203;           //
inline constexpr DWORD DBCMD_READ_FILE_DATA = 0x21100030;     // uid -> uid, length u32, bytes
inline constexpr DWORD DBCMD_CREATE_FOLDER = 0x21110001;      // folder
inline constexpr DWORD DBCMD_CHECK_FOLDER = 0x21110002;       // uid 0; fails while it has no folder
inline constexpr DWORD DBCMD_DELETE_FOLDER = 0x21110004;      // uid
inline constexpr DWORD DBCMD_FOLDER_ENUM_BEGIN = 0x21110005;  // the parent's uid
inline constexpr DWORD DBCMD_FOLDER_ENUM_NEXT = 0x21110006;   // -> folder
inline constexpr DWORD DBCMD_FOLDER_ENUM_END = 0x21110007;    //
inline constexpr DWORD DBCMD_WRITE_ITEMS = 0x2111001D;        // list of batch items
inline constexpr DWORD DBCMD_READ_CHANGE_LOG = 0x2111001E;    // 0 u64, since u64 -> list of entries
inline constexpr DWORD DBCMD_FIND_BEGIN = 0x2111001F;         // SQL text
inline constexpr DWORD DBCMD_GET_ID_LIST = 0x21110020;        // the folder's uid -> list of uids
inline constexpr DWORD DBCMD_GET_FOLDER_LIST = 0x21110021;    // empty list -> list of uids
inline constexpr DWORD DBCMD_DELETE_ITEMS = 0x21110022;       // list of uids
inline constexpr DWORD DBCMD_ADD_LOG_ITEM = 0x21110023;       // log entry

// A search selects uids from these tables:
//   contacts_data (uid)
//   string_data   (uid, text_data)                  one row for each general text field
//   number_data   (uid, number_full, number_type)   one row for each number, with its sub-type

// The mode chooses which of a phone's databases is opened.
inline constexpr DWORD DBMODE_SMARTPHONE_CONTACTS = 0x1;
inline constexpr DWORD DBMODE_CALENDAR = 0x2;
inline constexpr DWORD DBMODE_SMS = 0x4;
inline constexpr DWORD DBMODE_MMS = 0x8;
inline constexpr DWORD DBMODE_EMAIL = 0x10;
inline constexpr DWORD DBMODE_BOOKMARKS = 0x20;
inline constexpr DWORD DBMODE_NOTES = 0x40;
inline constexpr DWORD DBMODE_CALLER_GROUPS = 0x80;
inline constexpr DWORD DBMODE_FEATURE_PHONE_CONTACTS = 0x100;
inline constexpr DWORD DBMODE_FILES = 0x20000;

// The kinds of log entries.
inline constexpr DWORD DBLOG_ADDED = 1;
inline constexpr DWORD DBLOG_CHANGED = 2;
inline constexpr DWORD DBLOG_DELETED = 4;
inline constexpr DWORD DBLOG_CLEARED = 8;  // The whole content.

// The status of an MMS item.
inline constexpr DWORD DBSTATUS_UNREAD = 4;
inline constexpr DWORD DBSTATUS_READ = 5;

// The body of a synchronised file is untagged: a CA_FILE_KIND_ (u32), a word that is not read, the
// 32-bit size of the kind's record (u32), and that record's fields in their order. A text ends with
// a zero unit, bytes follow their length, and each playlist entry begins with its 32-bit size. An
// error body has a result code in place of the fields.
inline constexpr DWORD DBFILE_KIND_ERROR = 0xFFFFFFFF;
inline constexpr DWORD DBFILE_SIZE_KIND_16 = 96;
inline constexpr DWORD DBFILE_SIZE_KIND_32 = 280;
inline constexpr DWORD DBFILE_SIZE_KIND_48 = 80;
inline constexpr DWORD DBFILE_SIZE_PLAYLIST = 24;
inline constexpr DWORD DBFILE_SIZE_PLAYLIST_ENTRY = 16;

// The playlists in this folder are albums.
inline constexpr ULONGLONG DBFILE_ALBUM_FOLDER = 3;
