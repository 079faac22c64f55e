/* Backing a phone up into one file, and restoring it from there.
 *
 * Call QVInitialize and DEAPI_Initialize, open a session with QVOpenDE, register a receiver for its
 * notifications, and run DEBackup or DERestore. <qvapi/core.h> says what holds for every function.
 *
 * A backup or restore goes on when single files or contents fail, and then still answers QV_OK.
 * Those failures arrive as DE_NOTIFY_FAILURE notifications: listen to them. */
#ifndef QVAPI_BACKUP_H_
#define QVAPI_BACKUP_H_

#include <qvapi/notify.h>
#include <qvapi/results.h>
#include <qvapi/types.h>

#define DEAPI_VERSION 42

typedef void* DEHANDLE;
typedef void* DEFINDHANDLE;

/* ---- Options. A platform backup goes through the phone's own facilities and fits only its model.
 * A content-type backup is made content by content and fits any phone. */

#define DE_PLATFORM_BACKUP 0x1u
#define DE_PLATFORM_RESTORE 0x2u
#define DE_CONTENT_BACKUP 0x4u
#define DE_CONTENT_RESTORE 0x8u

/* ---- Content bits. */

#define DE_CONTENT_CONTACTS 0x1u
#define DE_CONTENT_CALENDAR 0x2u
#define DE_CONTENT_SETTINGS 0x4u /* In platform masks only. */
#define DE_CONTENT_MESSAGES 0x8u
#define DE_CONTENT_BOOKMARKS 0x10u
#define DE_CONTENT_APPLICATIONS 0x20u /* In platform masks, for phones with a backup server. */
#define DE_CONTENT_USER_FILES 0x1000u
#define DE_CONTENT_DEVICE_IMAGE 0x1000000u /* In platform masks only. */

/* ---- Sub-bits, which refine messages, the calendar and user files. */

#define DE_SUB_SMS 0x80u
#define DE_SUB_MMS 0x100u
#define DE_SUB_NOTES 0x400u
#define DE_SUB_CALENDAR_ENTRIES 0x800u
/* A content-type backup and restore name these parts of contacts in their notifications. */
#define DE_SUB_CONTACTS 0x1000u
#define DE_SUB_CALLER_GROUPS 0x8u

/* All phone memories. Clients up to version 40 are told this bit in place of the last two. */
#define DE_MEMORY_ALL_PHONE 0x100000u
#define DE_MEMORY_CARD 0x200000u
#define DE_MEMORY_MASS 0x400000u
#define DE_MEMORY_PHONE 0x800000u
#define DE_MEMORY_SECOND_PHONE 0x1000000u

/* ---- Notifications. A code is one of these classes plus the option bits of the operation. */

#define DE_NOTIFY_CLASS(code) ((code)&0xFF00u)

/* A content, a part of it or a file begins. Value 1 is its sub-bit, or 0 for a whole content, and
 * value 2 the number of its parts, if known. */
#define DE_NOTIFY_BEGIN 0x100u
#define DE_NOTIFY_PROGRESS 0x200u /* Value 2 is the percent. */
#define DE_NOTIFY_END 0x300u      /* With or without success. */
#define DE_NOTIFY_FILE_SYSTEM_EVENT 0x500u
#define DE_NOTIFY_FAILURE 0x600u /* Value 2 is the result code. */
#define DE_NOTIFY_START 0x800u   /* The first of an operation. Value 2 is its number of steps. */
/* While one of these three is the latest, it is repeated every five seconds with a count. */
#define DE_NOTIFY_PHONE_BUSY 0x1000u
#define DE_NOTIFY_PHONE_WAITING 0x1100u
#define DE_NOTIFY_OPENING 0x1300u
#define DE_NOTIFY_RESTORE_NOTICE 0x1200u
#define DE_NOTIFY_OPENED 0x1400u
#define DE_NOTIFY_CLOSING 0x1500u
#define DE_NOTIFY_CLOSED 0x1600u
#define DE_NOTIFY_RESTORE_SETTLED 0x1700u
#define DE_NOTIFY_TRANSFER_DONE 0x1800u
/* The stages of converting an older content file. Value 2 is the percent. */
#define DE_NOTIFY_CONVERSION_BEGIN 0x1900u
#define DE_NOTIFY_CONVERSION_PROGRESS 0x1A00u
#define DE_NOTIFY_CONVERSION_END 0x1B00u

/* Added to the memory bit in value 1 when a notification is about one file, which the text names.
 * Clients above version 40 get the second for a file that goes to the PC for lack of room. */
#define DE_VALUE_FILE 0x4u
#define DE_VALUE_FILE_TO_PC 0x2000000u

/* Registration states. A callback may also be added with 0 and removed with 1. */
#define DE_REGISTER 16u
#define DE_UNREGISTER 32u

/* Receivers run on a thread of the session: first callbacks, then CDENotify objects, then
 * interfaces. The text may be null and lasts for the call. The answer is ignored. */
typedef DWORD(QVCALL* DENotifyCallback)(DEHANDLE session, DWORD code, DWORD content, DWORD value1,
                                        DWORD value2, WCHAR* text);

#ifdef __cplusplus
struct IDENotify {
  virtual DWORD QVCALL DENotify(DWORD code, DWORD content, DWORD value1, DWORD value2,
                                WCHAR* text) = 0;
};
#else
typedef struct IDENotify IDENotify;
#endif

/* ---- Records. */

/* What to back up or restore. User files are chosen by both pairs of masks together. */
typedef struct DE_BACKUP_OPTIONS {
  DWORD size; /* Either size below. Clients of versions 10 and 20 may give 0 for the full one. */
  DWORD platform_content;
  DWORD platform_sub;
  DWORD ct_content;
  DWORD ct_sub;
  DWORD clear_first; /* When not 0, a restore clears a content on the phone before writing it. */
} DE_BACKUP_OPTIONS;
#define DE_BACKUP_OPTIONS_SIZE ((DWORD)sizeof(DE_BACKUP_OPTIONS))
#define DE_BACKUP_OPTIONS_SIZE_V1 ((DWORD)offsetof(DE_BACKUP_OPTIONS, clear_first))

#define DE_KIND_OTHER 0u
#define DE_KIND_PLATFORM 1u
#define DE_KIND_CONTENT_TYPE 4u
#define DE_KIND_USER_FILES 5u

/* A section of a backup file, or a memory of a phone. */
typedef struct DE_FILE_SECTION_INFO {
  DWORD size;
  DWORD kind; /* DE_KIND_CONTENT_TYPE for a memory. */
  DWORD content;
  DWORD sub;
  DWORD flags; /* For user files, their number. */
  DWORD reserved;
  ULONGLONG used_bytes;  /* Both are the size of a section. A memory that does not tell */
  ULONGLONG total_bytes; /* its use has 0 and its free bytes. */
} DE_FILE_SECTION_INFO;
#define DE_FILE_SECTION_INFO_SIZE ((DWORD)sizeof(DE_FILE_SECTION_INFO))

typedef struct DE_DEVICE_INFO {
  DWORD size;
  BSTR type_designator; /* The model code. */
  BSTR name;
  BSTR software_version;
  BSTR language;
  DWORD device_type;
  DWORD reserved1;
  DWORD platform_content; /* What the phone offers. */
  DWORD platform_sub;
  DWORD ct_content;
  DWORD ct_sub;
  DWORD reserved2;
  DWORD memory_count;
  DE_FILE_SECTION_INFO* memories;
} DE_DEVICE_INFO;
#define DE_DEVICE_INFO_SIZE ((DWORD)sizeof(DE_DEVICE_INFO))

typedef struct DE_FILE_INFO {
  DWORD size;
  BSTR type_designator; /* The four texts of the phone that was backed up; null when empty. */
  BSTR name;
  BSTR software_version;
  BSTR language;
  FILETIME time; /* UTC. */
  DWORD device_type;
  DWORD reserved1;
  DWORD platform_content; /* What the file holds. */
  DWORD platform_sub;
  DWORD ct_content;
  DWORD ct_sub;
  DWORD reserved2;
  DWORD section_count;
  DE_FILE_SECTION_INFO* sections;
} DE_FILE_INFO;
#define DE_FILE_INFO_SIZE ((DWORD)sizeof(DE_FILE_INFO))

/* How the restore of one content went. */
typedef struct DE_OPERATION_RESULT_ITEM {
  DWORD size;
  DWORD kind; /* The option bit of the restore. */
  DWORD content;
  DWORD sub;
  DWORD handled;
  DWORD restored;
  BSTR text;
  DWORD reserved;
  void* data;
} DE_OPERATION_RESULT_ITEM;
#define DE_OPERATION_RESULT_ITEM_SIZE ((DWORD)sizeof(DE_OPERATION_RESULT_ITEM))

typedef struct DE_OPERATION_RESULT {
  DWORD size;
  DWORD count;
  DE_OPERATION_RESULT_ITEM* items; /* Null on entry. */
} DE_OPERATION_RESULT;
#define DE_OPERATION_RESULT_SIZE ((DWORD)sizeof(DE_OPERATION_RESULT))

/* An item in a backup file. Clients up to version 40 use the shorter size. A user file of any
 * phone memory has the part (`sub`) DE_MEMORY_ALL_PHONE; `memory_name` tells which memory. */
typedef struct DE_ITEM_INFO {
  DWORD size;
  DWORD content;
  DWORD sub;
  DWORD index;
  ULONGLONG length;
  BSTR name;
  BSTR location;
  FILETIME time;
  BSTR memory_name;
} DE_ITEM_INFO;
#define DE_ITEM_INFO_SIZE ((DWORD)sizeof(DE_ITEM_INFO))
#define DE_ITEM_INFO_SIZE_V1 ((DWORD)offsetof(DE_ITEM_INFO, memory_name))

typedef struct DE_ITEM_DATA {
  DWORD size;
  DWORD reserved;
  ULONGLONG length;
  BYTE* data;
} DE_ITEM_DATA;
#define DE_ITEM_DATA_SIZE ((DWORD)sizeof(DE_ITEM_DATA))

/* No function hands out the remaining records any more; they can only be freed. */

typedef struct DE_FILE_STORAGE {
  DWORD size;
  DWORD reserved;
  BSTR path;
  DWORD file_size;
  BSTR memory_name;
  BYTE read_only;
  struct DE_FILE_STORAGE* next;
} DE_FILE_STORAGE;
#define DE_FILE_STORAGE_SIZE ((DWORD)sizeof(DE_FILE_STORAGE))

typedef struct DE_LOCATION_PAIR {
  DWORD size;
  DWORD reserved;
  BSTR stored_path;
  BSTR phone_folder;
  struct DE_LOCATION_PAIR* next;
} DE_LOCATION_PAIR;
#define DE_LOCATION_PAIR_SIZE ((DWORD)sizeof(DE_LOCATION_PAIR))

typedef struct DE_UF_MAP {
  DWORD size;
  DWORD file_count;
  DE_FILE_STORAGE* files;
  DWORD reserved1[2];
  BSTR reserved_texts1[2];
  DWORD reserved2[2];
  BSTR reserved_texts2[2];
  DWORD reserved3[3];
  BSTR reserved_text3;
  DWORD child_count;
  struct DE_UF_MAP* children;
  DWORD reserved4;
} DE_UF_MAP;
#define DE_UF_MAP_SIZE ((DWORD)sizeof(DE_UF_MAP))

QV_BEGIN_DECLS

/* ---- The family. */

/* Takes a use of the family and sets the client version, from 1 to DEAPI_VERSION.
 *
 * Answers the new use count, or QV_ERR_BAD_VERSION. */
QVRESULT QVCALL DEAPI_Initialize(DWORD version, DWORD reserved);

/* Gives a use back and answers the new count. The last one closes the sessions left open. */
QVRESULT QVCALL DEAPI_Terminate(DWORD reserved);

/* Answers DEAPI_VERSION. */
DWORD QVCALL DEGetAPIVersion(void);

/* ---- Sessions. Pass null for a `reserved` pointer: one that can be read gives
 * QV_ERR_INVALID_PARAMETER. */

/* Opens a session with a phone. `*media` is one of QV_MEDIA_*, and `*session` null on entry.
 *
 * Answers QV_OK, QV_ERR_INVALID_PARAMETER, QV_ERR_DEVICE_NOT_FOUND or
 * QV_ERR_DEVICE_NOT_SUPPORTED. */
QVRESULT QVCALL QVOpenDE(const WCHAR* device_id, DWORD* media, const void* reserved,
                         DEHANDLE* session);

/* Cancels a running operation, waits for it, and closes the session. Answers QV_OK. */
QVRESULT QVCALL QVCloseDE(DEHANDLE session);

/* Reads what the phone is and what it offers. Free the record afterwards, also after a failure.
 *
 * Answers QV_OK, QV_ERR_INVALID_PARAMETER for a wrong size, or the failure of the connection. */
QVRESULT QVCALL DEGetDeviceInfo(DEHANDLE session, DE_DEVICE_INFO* info);

/* Adds or removes a receiver. For another state the first does nothing, and the second answers
 * QV_ERR_INVALID_PARAMETER. */
QVRESULT QVCALL DERegisterNotifyCallback(DEHANDLE session, DWORD state, DENotifyCallback callback);
QVRESULT QVCALL DERegisterNotifyIF(DEHANDLE session, DWORD state, IDENotify* receiver);

/* Backs the phone up into a new file, whose path must name its folder. `options` holds one or both
 * of the backup bits. When `what` selects nothing, no file is made.
 *
 * Answers QV_OK; QV_ERR_INVALID_PARAMETER; QV_ERR_CANCELLED; QV_ERR_BUSY while the session runs
 * another operation; QV_ERR_DEVICE_BLOCKED, QV_ERR_DEVICE_DISCONNECTED or QV_ERR_DEVICE_MEMORY_LOW
 * for the phone; QV_ERR_OUT_OF_MEMORY for a full disk; QV_ERR_BAD_FILE_NAME, QV_ERR_PATH_NOT_FOUND,
 * QV_ERR_ACCESS_DENIED or another failure of the file. */
QVRESULT QVCALL DEBackup(DEHANDLE session, DWORD options, const DE_BACKUP_OPTIONS* what,
                         const WCHAR* path);

/* Restores from a backup file. `options` holds exactly one of the restore bits. User files for
 * which the phone has no room go into a folder beside the file. The checksum is not tested: call
 * DECheckFileIntegrity first.
 *
 * Answers as DEBackup and DEGetFileInfo do, and QV_ERR_DEVICE_NOT_SUPPORTED for a platform restore
 * onto another model. */
QVRESULT QVCALL DERestore(DEHANDLE session, DWORD options, const DE_BACKUP_OPTIONS* what,
                          const WCHAR* path);

/* The same, with user files chosen by extension, as in "jpg;png". With "*" in `extensions`, every
 * file is chosen but for those of `excluded`. Without `extensions`, no user file is. `what` must
 * have the full size. A choice that fits no file is notified as a failure of the user files with
 * QV_ERR_NOT_FOUND, and one that names no extension to take (";"), or on an early smartphone no
 * memory, with QV_ERR_INVALID_PARAMETER; the other contents are backed up all the same. */
QVRESULT QVCALL DEBackupUFByExt(DEHANDLE session, DWORD options, const DE_BACKUP_OPTIONS* what,
                                const WCHAR* path, const WCHAR* extensions, const WCHAR* excluded,
                                const void* unused);
QVRESULT QVCALL DERestoreUFByExt(DEHANDLE session, DWORD options, const DE_BACKUP_OPTIONS* what,
                                 const WCHAR* path, const WCHAR* extensions, const WCHAR* excluded);

/* Makes the running operation end with QV_ERR_CANCELLED, and does not wait for that.
 *
 * Answers QV_OK or QV_ERR_NO_OPERATION. */
QVRESULT QVCALL DECancel(DEHANDLE session);

/* Tells how each content of the latest restore went.
 *
 * Answers QV_OK, QV_ERR_INVALID_PARAMETER, or QV_ERR_NOT_FOUND when there is nothing to tell. */
QVRESULT QVCALL DEGetOperationResult(DEHANDLE session, DE_OPERATION_RESULT* result);

/* ---- Backup files. These need no session. Pass null for a `reserved` pointer: one that can be
 * read gives QV_ERR_INVALID_PARAMETER.
 *
 * A file that cannot be opened gives QV_ERR_FILE_NOT_FOUND, QV_ERR_PATH_NOT_FOUND,
 * QV_ERR_BAD_FILE_NAME, QV_ERR_ACCESS_DENIED, QV_ERR_BAD_FILE_FORMAT, or QV_ERR_FILE_OLD_FORMAT for
 * an older content file. */

/* Reads what a backup file holds, and of which phone. Free the record with
 * DEFreeFileInfoStructure.
 *
 * Answers QV_OK, QV_ERR_INVALID_PARAMETER for a wrong size, or a failure of the file. */
QVRESULT QVCALL DEGetFileInfo(DEHANDLE unused, const WCHAR* path, DE_FILE_INFO* info);

/* The id of the phone that was backed up. `*imei` is null on entry; free it with SysFreeString.
 *
 * Answers QV_OK, QV_ERR_INVALID_PARAMETER when `*imei` is set, or a failure of the file. */
QVRESULT QVCALL DEGetFileDevIMEI(DEHANDLE unused, const WCHAR* path, BSTR* imei);

/* Tests a backup file against its checksum.
 *
 * Answers QV_OK, QV_ERR_FILE_CORRUPT, or QV_ERR_FILE_OLD_FORMAT for a file without a checksum. */
QVRESULT QVCALL DECheckFileIntegrity(const WCHAR* path, const void* reserved);

/* Lists the items that a backup file holds of one content: contacts, calendar, messages, bookmarks
 * or user files. `*find` is null on entry and `*count` gets the number of items, which are numbered
 * from 0. A find needs no session and no phone; end it with DEItemFindEnd.
 *
 * DEItemFindBegin answers QV_OK, QV_ERR_INVALID_PARAMETER for another content,
 * QV_ERR_INVALID_HANDLE when `*find` is set, QV_ERR_NOT_FOUND when the file holds no such item, or
 * the file's own failure (QV_ERR_FILE_CORRUPT, QV_ERR_FILE_READ, ...).
 * DEItemFindGetInfo fills `info` (DE_ITEM_INFO_SIZE or DE_ITEM_INFO_SIZE_V1), to be released with
 * DEFreeItemInfoStructure. It answers QV_ERR_NOT_FOUND for a number beyond the count.
 * DEItemFindGetItem gives the item's stored bytes, to be released with DEFreeItemDataStructure; an
 * item without data answers QV_ERR_FILE_READ.
 * All three others answer QV_ERR_INVALID_HANDLE for a find that is not open. */
QVRESULT QVCALL DEItemFindBegin(const WCHAR* path, DWORD content, const void* reserved,
                                DWORD* count, DEFINDHANDLE* find);
QVRESULT QVCALL DEItemFindGetInfo(DEFINDHANDLE find, DWORD index, DE_ITEM_INFO* info);
QVRESULT QVCALL DEItemFindGetItem(DEFINDHANDLE find, DWORD index, DE_ITEM_DATA* data);
QVRESULT QVCALL DEItemFindEnd(DEFINDHANDLE find);

/* ---- Releasing what the library put into a record. The record is zeroed, its size too. Each
 * answers QV_OK. */

QVRESULT QVCALL DEFreeDeviceInfoStructure(DE_DEVICE_INFO* info);
QVRESULT QVCALL DEFreeFileInfoStructure(DE_FILE_INFO* info);
QVRESULT QVCALL DEFreeItemInfoStructure(DE_ITEM_INFO* info);
QVRESULT QVCALL DEFreeItemDataStructure(DE_ITEM_DATA* data);

/* Leaves a record without items unchanged. */
QVRESULT QVCALL DEFreeOperationResultStructure(DE_OPERATION_RESULT* result);

/* These two release the list itself, which is one block. */
QVRESULT QVCALL DEFreeFileStorageStructure(DE_FILE_STORAGE* first);
QVRESULT QVCALL DEFreeLocationPairStructure(DE_LOCATION_PAIR* first);

/* Answers QV_ERR_INVALID_PARAMETER for a wrong size. */
QVRESULT QVCALL DEFreeDEUFMapStructure(DE_UF_MAP* map);

/* ---- Withdrawn. Each ignores its arguments and answers QV_ERR_NOT_SUPPORTED. */

QVRESULT QVCALL DEBackupUFSpec(void*, void*, void*, void*, void*, void*);
QVRESULT QVCALL DERestoreUFSpec(void*, void*, void*, void*, void*, void*, void*);
QVRESULT QVCALL DEGetFileUFContent(void*, void*, void*);
QVRESULT QVCALL DEGetDeviceFolderStructure(void*, void*, void*);
QVRESULT QVCALL DEAllocMemLocationPairStructure(void*, void*);
QVRESULT QVCALL DEAllocMemFileStorageStructure(void*, void*);

QV_END_DECLS

#endif /* QVAPI_BACKUP_H_ */
