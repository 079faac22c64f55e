/* The records by which content access names items and folders. See <qvapi/content.h>.
 *
 * Texts in records are BSTRs, and an absent text is null. What the library fills in belongs to the
 * caller until the Free function named beside the record has released it. */
#ifndef QVAPI_CONTENT_RECORDS_H_
#define QVAPI_CONTENT_RECORDS_H_

#include <qvapi/types.h>

/* ---- Contents: the target of QVOpenCA, and the content type in an identifier. */

#define CA_CONTENT_CONTACTS 1u
#define CA_CONTENT_CALENDAR 2u
#define CA_CONTENT_NOTES 3u
#define CA_CONTENT_SMS 4u
#define CA_CONTENT_MMS 5u
#define CA_CONTENT_BOOKMARKS 6u
#define CA_CONTENT_EMAIL 7u /* No phone serves it. */
#define CA_CONTENT_CALLER_GROUPS 8u
#define CA_CONTENT_FILES 9u
/* Contacts, each with a CA_FIELD_SUB_TYPE_CONTACT_GROUP field for every caller group that it is
 * in. A target only: its items have the content type CA_CONTENT_CONTACTS. Its items are read and
 * written as records or Versit texts; CA_DATA_FORMAT_RAW gives QV_ERR_INVALID_PARAMETER. */
#define CA_CONTENT_PHONEBOOK 11u

/* ---- Items. */

/* Names an item or a folder of one phone, and stays valid from one connection to the next. */
typedef struct CA_ITEM_ID {
  DWORD device_key; /* A checksum of the device id; two phones can have the same. */
  WORD content_type;
  WORD reserved;
  BYTE uid[8]; /* Most significant byte first. */
} CA_ITEM_ID;

/* A buffered new item or folder gets a local id from here upwards. */
#define CA_FIRST_TEMPORARY_ID 0xFFFF0001u

/* A reference to an item or folder; also an entry of an ID list and of a commit's results.
 *
 * The identifier names the item when there is one, else the two local ids do. Local ids belong to
 * one connection, and each listing gives them out anew. A buffered reference without an identifier
 * is resolved at the commit, so a listing in between can make it name another item. */
typedef struct CA_ID_LIST_ENTRY {
  DWORD size;
  DWORD folder_id;
  DWORD item_id;   /* Receives the temporary id of a buffered new item or folder. */
  DWORD id_length; /* sizeof(CA_ITEM_ID), or 0 without an identifier. */
  CA_ITEM_ID* id;
  QVRESULT result; /* In a commit's results. */
} CA_ID_LIST_ENTRY;
#define CA_ID_LIST_ENTRY_SIZE ((DWORD)sizeof(CA_ID_LIST_ENTRY))

/* Released by CAFreeIdListStructure. */
typedef struct CA_ID_LIST {
  DWORD size;
  DWORD count;
  CA_ID_LIST_ENTRY* entries;
} CA_ID_LIST;
#define CA_ID_LIST_SIZE ((DWORD)sizeof(CA_ID_LIST))

/* Receives one entry for each operation of a commit, in the order of their buffering: the local
 * ids as they were buffered (a temporary id stays), the item's identifier where it is known, and
 * the operation's result. Without operations, `entries` is left as it was. Released by
 * CAFreeIdListStructure. */
typedef CA_ID_LIST CA_COMMIT_OPTIONS;
#define CA_COMMIT_OPTIONS_SIZE CA_ID_LIST_SIZE

/* ---- Dates. */

/* A moment in UTC. UTC plus both offsets is the PC's local time. An empty date is all zeros but
 * for its size, which it carries all the same: a date without its size is refused. */
typedef struct CA_DATA_DATE {
  DWORD size;
  WORD year; /* The year itself, such as 2008; 1900 at the earliest. */
  BYTE month;
  BYTE day;
  BYTE hour;
  BYTE minute;
  BYTE second;
  BYTE reserved;
  LONG zone_offset;   /* Minutes. */
  LONG period_offset; /* Minutes that the standard or daylight period adds. */
} CA_DATA_DATE;
#define CA_DATA_DATE_SIZE ((DWORD)sizeof(CA_DATA_DATE))

/* In both offsets: a time that is the same in every zone. */
#define CA_DATE_FLOATING 0xFFFF

/* ---- Folders. */

#define CA_FOLDER_HOLDS_ITEMS 0x001u
#define CA_FOLDER_HOLDS_FOLDERS 0x002u
#define CA_FOLDER_DELETABLE 0x004u
#define CA_FOLDER_SENDS 0x008u /* A message written here is sent. */
#define CA_FOLDER_ACCESS 0x700u

/* The local ids of the message folders. */
#define CA_MESSAGE_FOLDER_INBOX 1u
#define CA_MESSAGE_FOLDER_OUTBOX 2u
#define CA_MESSAGE_FOLDER_SENT 3u
#define CA_MESSAGE_FOLDER_ARCHIVE 4u
#define CA_MESSAGE_FOLDER_DRAFTS 5u
#define CA_MESSAGE_FOLDER_TEMPLATES 6u
#define CA_MESSAGE_FOLDER_USER_FOLDERS 16u /* Holds the user's own folders. */

/* A node of a folder tree. Every node has the size that the caller gave the root; in the short
 * form, `subfolders` is therefore an array of short nodes. Released by
 * CAFreeFolderInfoStructure. */
typedef struct CA_FOLDER_INFO {
  DWORD size;
  DWORD folder_id;
  DWORD attributes; /* CA_FOLDER_ bits. */
  BSTR name;
  BSTR path; /* Its parts are separated by backslashes. */
  DWORD subfolder_count;
  struct CA_FOLDER_INFO* subfolders;
  struct CA_FOLDER_INFO* parent; /* Null at the root. */
  CA_ITEM_ID id;                 /* Not in the short form. */
} CA_FOLDER_INFO;
#define CA_FOLDER_INFO_SIZE ((DWORD)sizeof(CA_FOLDER_INFO))
#define CA_FOLDER_INFO_SIZE_SHORT ((DWORD)offsetof(CA_FOLDER_INFO, id))

#define CA_FOLDER_DETAILS_DEFAULT_CALENDAR 0x8u

/* Released by CAFreeFolderDetailsStructure. */
typedef struct CA_FOLDER_DETAILS {
  DWORD size;
  BYTE guid[16];
  DWORD flags;
  BSTR colour;
  BSTR owner;
} CA_FOLDER_DETAILS;
#define CA_FOLDER_DETAILS_SIZE ((DWORD)sizeof(CA_FOLDER_DETAILS))

/* ---- The change log. */

#define CA_CHANGE_ADDED 1u
#define CA_CHANGE_UPDATED 2u
#define CA_CHANGE_DELETED 3u
#define CA_CHANGE_CLEARED 5u /* The whole content; both identifiers are zero. */

#define CA_CHANGE_UNFLAGGED 1u
#define CA_CHANGE_FLAGGED 2u

typedef struct CA_CHANGE_LOG_ITEM {
  DWORD size;
  CA_ITEM_ID item;
  DWORD reserved;
  DWORD operation;   /* CA_CHANGE_ADDED and so on, or QV_ERR_FAILED for a kind that is unknown. */
  DWORD flag;        /* Whether the phone's database flagged the entry. */
  CA_DATA_DATE time; /* Offsets of the first entry that has any, else its own. */
  CA_ITEM_ID folder;
} CA_CHANGE_LOG_ITEM;
#define CA_CHANGE_LOG_ITEM_SIZE ((DWORD)sizeof(CA_CHANGE_LOG_ITEM))

/* ---- Capability documents. All are released by CAFreeContentCapability. */

#define CA_CAPABILITY_KIND_VERSIT 2u   /* CA_DATA_VERSIT: a sample vCard. Contacts only. */
#define CA_CAPABILITY_KIND_TEXT 3u     /* CA_CAPABILITY_TEXT */
#define CA_CAPABILITY_KIND_DOCUMENT 4u /* CA_CONTENT_CAPABILITY */

typedef struct CA_CAPABILITY_TEXT {
  DWORD size;
  DWORD length; /* In bytes. */
  WCHAR* text;  /* Without a terminator. */
} CA_CAPABILITY_TEXT;
#define CA_CAPABILITY_TEXT_SIZE ((DWORD)sizeof(CA_CAPABILITY_TEXT))

typedef struct CA_CONTENT_CAPABILITY {
  DWORD size;
  DWORD target;           /* In, without a connection: a CA_CONTENT_ value in the low byte. */
  const WCHAR* device_id; /* In, without a connection. */
  BSTR document;
} CA_CONTENT_CAPABILITY;
#define CA_CONTENT_CAPABILITY_SIZE ((DWORD)sizeof(CA_CONTENT_CAPABILITY))

#endif /* QVAPI_CONTENT_RECORDS_H_ */
