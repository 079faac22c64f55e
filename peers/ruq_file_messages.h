// The messages of the message library that steer the message store of a feature phone that keeps
// each message as a file (docs/feature-phones.md). The files themselves are reached through the
// connectivity library.
#pragma once

#include "peers/ruqapi.h"
#include "platform/com.h"
#include "platform/layout.h"

// Each with its record. An answer that points to something is marked "freed".
inline constexpr DWORD RUQ_MSG_FT_IMPORT_EXCHANGE = 0xAA01;     // RUQ_FT_IMPORT
inline constexpr DWORD RUQ_MSG_FT_LIST_FOLDERS = 0xAA02;        // RUQ_FT_FOLDER_LIST, freed
inline constexpr DWORD RUQ_MSG_FT_FOLDER_OPERATIONS = 0xAA03;   // For RuqMsgSupportQuery only.
inline constexpr DWORD RUQ_MSG_FT_DELETE_MESSAGE = 0xAA04;      // RUQ_FT_MESSAGE
inline constexpr DWORD RUQ_MSG_FT_SET_MESSAGE_STATUS = 0xAA07;  // RUQ_FT_MESSAGE_STATUS
inline constexpr DWORD RUQ_MSG_FT_GET_REFERENCE = 0xAA08;       // RUQ_FT_REFERENCE
inline constexpr DWORD RUQ_MSG_FT_CREATE_FOLDER = 0xAA09;       // RUQ_FT_FOLDER
inline constexpr DWORD RUQ_MSG_FT_DELETE_FOLDER = 0xAA0A;       // RUQ_FT_FOLDER_DELETION
inline constexpr DWORD RUQ_MSG_FT_RENAME_FOLDER = 0xAA0B;       // RUQ_FT_FOLDER
inline constexpr DWORD RUQ_MSG_FT_GET_FORMAT_INFO = 0x6602;     // RUQ_FT_FORMAT_QUERY, freed
inline constexpr DWORD RUQ_NTF_FT_FOLDER_EVENT = 0x6601;        // RUQ_FT_FOLDER_EVENT
inline constexpr DWORD RUQ_NTF_FT_MESSAGE_EVENT = 0xAA06;       // RUQ_FT_MESSAGE_EVENT

// The phone's statuses whose meaning is known. Any other is a refusal of no particular kind.
inline constexpr QVRESULT RUQ_FT_STATUS_NOT_SUPPORTED = 0xAA03;
inline constexpr QVRESULT RUQ_FT_STATUS_FULL = 0xAA04;
inline constexpr QVRESULT RUQ_FT_STATUS_FOLDER_REFUSED = 0xAA05;
inline constexpr QVRESULT RUQ_FT_STATUS_BAD_REQUEST = 0xAA0B;

// From this level of RUQ_MSG_FT_FOLDER_OPERATIONS, in byte 1 of the answer, the phone has user
// folders.
inline constexpr BYTE RUQ_FT_USER_FOLDER_LEVEL = 3;

// ---- Folders. The phone knows a folder by its code: 1 inbox, 2 outbox, 3 sent, 4 archive,
// 5 drafts, 6 templates, and any other a folder of the user's.

struct RUQ_FT_FOLDER_ENTRY {
  DWORD reserved;
  BYTE code;
  BYTE reserved2[3];
  BSTR name;
};
QV_ASSERT_SIZE(RUQ_FT_FOLDER_ENTRY, 12);

struct RUQ_FT_FOLDER_LIST {
  DWORD size;  // 0.
  BYTE folder_count;
  BYTE reserved[3];
  RUQ_FT_FOLDER_ENTRY* folders;  // Answer.
};
QV_ASSERT_SIZE(RUQ_FT_FOLDER_LIST, 12);

// RUQ_MSG_FT_CREATE_FOLDER and RUQ_MSG_FT_RENAME_FOLDER.
struct RUQ_FT_FOLDER {
  DWORD size;
  BYTE code;         // Answered by a creation.
  BYTE name_length;  // In characters.
  BYTE reserved[2];
  BSTR name;
};
QV_ASSERT_SIZE(RUQ_FT_FOLDER, 12);

struct RUQ_FT_FOLDER_DELETION {
  DWORD size;
  BYTE code;
  BYTE reserved[3];
  DWORD with_messages;  // 1.
};
QV_ASSERT_SIZE(RUQ_FT_FOLDER_DELETION, 12);

// The format of the phone's messages. Value 2 asks for status reports on every message sent.
inline constexpr WORD RUQ_FT_FORMAT_MESSAGES = 1;
inline constexpr WORD RUQ_FT_FORMAT_WITH_REPORTS = 2;

struct RUQ_FT_FORMAT_INFO {
  DWORD size;  // 20.
  WORD value;
  BYTE reserved[14];
};
QV_ASSERT_SIZE(RUQ_FT_FORMAT_INFO, 20);

struct RUQ_FT_FORMAT_QUERY {
  DWORD size;
  WORD kind;  // RUQ_FT_FORMAT_MESSAGES.
  WORD reserved;
  RUQ_FT_FORMAT_INFO* info;  // Answer.
};
QV_ASSERT_SIZE(RUQ_FT_FORMAT_QUERY, 12);

// ---- Messages. The phone knows a message by the id at the start of its file's name.

// Files every message file of the exchange folder into the folder that its name tells.
struct RUQ_FT_IMPORT {
  BYTE reserved;
};

// RUQ_MSG_FT_DELETE_MESSAGE. A long message goes with all its segments.
struct RUQ_FT_MESSAGE {
  DWORD size;  // 0.
  DWORD message_id;
  DWORD reserved;
};
QV_ASSERT_SIZE(RUQ_FT_MESSAGE, 12);

inline constexpr WORD RUQ_FT_MESSAGE_READ = 5;

struct RUQ_FT_MESSAGE_STATUS {
  DWORD size;
  DWORD message_id;
  WORD status;  // RUQ_FT_MESSAGE_READ.
  WORD reserved;
  WORD reserved2;  // 16.
  WORD reserved3;
};
QV_ASSERT_SIZE(RUQ_FT_MESSAGE_STATUS, 16);

// A concatenation reference that no stored message uses.
struct RUQ_FT_REFERENCE {
  DWORD size;
  DWORD reserved;
  DWORD reference;  // Answer, in its low byte.
};
QV_ASSERT_SIZE(RUQ_FT_REFERENCE, 12);

// ---- Notifications.

inline constexpr WORD RUQ_FT_STORE_MMS = 1;
inline constexpr WORD RUQ_FT_STORE_SMS = 2;

// The status report of a message that was sent.
inline constexpr BYTE RUQ_FT_EVENT_STATUS_REPORT = 3;

struct RUQ_FT_FOLDER_EVENT {
  DWORD size;
  WORD store;  // RUQ_FT_STORE_
  BYTE event;
  BYTE reserved;
  WORD first;  // A change of this message alone when these two differ and `partial` is set.
  WORD last;
  DWORD message_id;
  WORD partial;
  WORD reserved2;
};
QV_ASSERT_SIZE(RUQ_FT_FOLDER_EVENT, 20);

// The store has changed in a way that no message tells.
struct RUQ_FT_MESSAGE_EVENT {
  DWORD size;  // 32.
  BYTE reserved[28];
};
QV_ASSERT_SIZE(RUQ_FT_MESSAGE_EVENT, 32);
