/* Folder synchronisation: makes a PC folder and a phone folder, or two PC folders, agree.
 *
 * Open a session, create an item for each folder, and call FolderSyncSynchronize as often as you
 * like. Each run leaves a listing log, "<computer name>_foldersync.xml", in both folders. From it
 * the next run tells a file that was deleted on one side from one that is new on the other; without
 * a usable log nothing is deleted. A deletion beats an edit: a file deleted on one side is deleted
 * on the other even if it was changed there.
 *
 * Filters, resolvers and pre-delete call-outs run on the synchronising thread. Notifications arrive
 * on a thread of the session, and may still arrive after the run has returned. The entries that a
 * call-out is given are valid during that call only. <qvapi/core.h> has the rules that hold for
 * every function. */
#ifndef QVAPI_FOLDER_SYNC_H_
#define QVAPI_FOLDER_SYNC_H_

#include <qvapi/results.h>
#include <qvapi/types.h>

#define FSYNCAPI_VERSION 10

typedef void* FOLDERSYNC_HANDLE;
typedef void* FOLDERSYNC_ITEM;

/* The state argument of the registration functions. */
#define FOLDERSYNC_REGISTER 16u
#define FOLDERSYNC_UNREGISTER 32u

/* Item types. */
#define FOLDERSYNC_ITEM_COMPUTER 1u
#define FOLDERSYNC_ITEM_DEVICE 2u

/* Flags of a run. */
#define FOLDERSYNC_IGNORE_LOG 0x1u   /* Plan as if the folders had never been synchronised. */
#define FOLDERSYNC_ONE_WAY 0x2u      /* From item 1 to item 2. */
#define FOLDERSYNC_NO_LOG 0x4u       /* Leave the listing log as it is. */
#define FOLDERSYNC_COMPARE_ONLY 0x8u /* Fill the statistics and change nothing. */

/* Notification codes. These carry a percentage and no data; planning and execution each count from
 * 0 to 100, and (FOLDERSYNC_NOTIFY_WRITING_LOG, 100) ends a run whose execution completed. */
#define FOLDERSYNC_NOTIFY_READING_LOG 256u
#define FOLDERSYNC_NOTIFY_LISTING_ITEM_1 2u
#define FOLDERSYNC_NOTIFY_LISTING_ITEM_2 4u
#define FOLDERSYNC_NOTIFY_PLANNING 8u
#define FOLDERSYNC_NOTIFY_WRITING_LOG 128u
/* These announce an action, with a percentage and a FOLDERSYNC_ACTION_INFO. */
#define FOLDERSYNC_NOTIFY_DELETE 16u
#define FOLDERSYNC_NOTIFY_UPDATE 32u
#define FOLDERSYNC_NOTIFY_CREATE 64u
/* These report an action that failed, with the absolute path as a BSTR. The run goes on. A file
 * that changed since it was listed, and is therefore neither overwritten nor deleted, is reported
 * so too, by its own path. */
#define FOLDERSYNC_NOTIFY_FILE_FAILED 0x80000001u
#define FOLDERSYNC_NOTIFY_FOLDER_FAILED 0x80000002u
/* These carry nothing. */
#define FOLDERSYNC_NOTIFY_CANCELLING 1u
#define FOLDERSYNC_NOTIFY_DELETE_CANCELLED 0x80000003u

/* Answers of a filter. Callbacks are asked first, and interfaces only if their last answer is 0.
 * FOLDERSYNC_LEAVE_OUT ends the asking; otherwise the last answer counts, and all but 0 leave the
 * entry out. An entry left out on one side only counts as missing there. */
#define FOLDERSYNC_KEEP 0u
#define FOLDERSYNC_LEAVE_OUT 1u

/* Sides: whose state is carried to the other item. They are also a resolver's answers, where the
 * first that is not 0 counts. A conflict that stays unresolved leaves both files as they are. */
#define FOLDERSYNC_SIDE_NONE 0u
#define FOLDERSYNC_SIDE_ITEM_1 1u
#define FOLDERSYNC_SIDE_ITEM_2 2u

/* Answers of a pre-delete call-out. What is not deleted is copied back by the next run. */
#define FOLDERSYNC_DELETE 0u
#define FOLDERSYNC_SKIP 1u
#define FOLDERSYNC_CANCEL_RUN 0x80000001u
#define FOLDERSYNC_SKIP_AND_REPORT 0x80000002u /* For files; a folder is deleted all the same. */

#define FOLDERSYNC_KIND_FILE 1u
#define FOLDERSYNC_KIND_FOLDER 2u

typedef struct FOLDERSYNC_FOLDER_ENTRY FOLDERSYNC_FOLDER_ENTRY;

typedef struct FOLDERSYNC_FILE_ENTRY {
  DWORD size;
  FOLDERSYNC_FOLDER_ENTRY* parent;
  BSTR name;
  DWORD attributes; /* Those of Windows, or of the phone; 0 in the listing log. */
  FILETIME modified;
  ULONGLONG file_size;
} FOLDERSYNC_FILE_ENTRY;

struct FOLDERSYNC_FOLDER_ENTRY {
  DWORD size;
  FOLDERSYNC_FOLDER_ENTRY* parent; /* Null for the root, and in the listing log. */
  BSTR name;                       /* Null for the root. */
  DWORD attributes;
  FILETIME modified;
  BSTR parent_path; /* Relative to the root, with a backslash at both ends. */
  void* owner;      /* The item that listed it. */
  DWORD sub_folder_count;
  FOLDERSYNC_FOLDER_ENTRY* sub_folders;
  DWORD file_count;
  FOLDERSYNC_FILE_ENTRY* files;
};

typedef struct FOLDERSYNC_ACTION_INFO {
  DWORD size;
  DWORD side; /* The source side, whose file or folder the action takes; FOLDERSYNC_SIDE_NONE for
               * an update of a one-way run. */
  DWORD kind;
  BSTR path; /* Relative to the root. A folder's ends with a backslash. */
  DWORD attributes;
  FILETIME modified;
  DWORD reserved;
  ULONGLONG file_size;
} FOLDERSYNC_ACTION_INFO;

/* What a run has planned. The root counts as a folder, and an entry that is gone from both sides
 * as a deletion. */
typedef struct FOLDERSYNC_STATISTICS {
  DWORD size; /* Set by the library. */
  DWORD unchanged_files;
  DWORD new_files;
  DWORD updated_files;
  DWORD conflicts;
  DWORD deleted_files;
  DWORD unchanged_folders;
  DWORD created_folders;
  DWORD reserved[2];
  DWORD deleted_folders;
} FOLDERSYNC_STATISTICS;

#define FOLDERSYNC_FILE_ENTRY_SIZE ((DWORD)sizeof(FOLDERSYNC_FILE_ENTRY))
#define FOLDERSYNC_FOLDER_ENTRY_SIZE ((DWORD)sizeof(FOLDERSYNC_FOLDER_ENTRY))
#define FOLDERSYNC_ACTION_INFO_SIZE ((DWORD)sizeof(FOLDERSYNC_ACTION_INFO))
#define FOLDERSYNC_STATISTICS_SIZE ((DWORD)sizeof(FOLDERSYNC_STATISTICS))

/* Answering QV_ERR_CANCELLED cancels the run. */
typedef DWORD(QVCALL* FolderSyncNotifyCallback)(FOLDERSYNC_HANDLE session, DWORD code, DWORD value,
                                                void* data);

/* `entry` is a file entry or a folder entry, as registered. `reserved` is not for the caller. */
typedef DWORD(QVCALL* FolderSyncFilterCallback)(void* reserved, void* entry);
typedef DWORD(QVCALL* FolderSyncPreDeleteCallback)(FOLDERSYNC_ITEM item, void* entry);
typedef DWORD(QVCALL* FolderSyncConflictCallback)(void* reserved, FOLDERSYNC_FILE_ENTRY* in_item_1,
                                                  FOLDERSYNC_FILE_ENTRY* in_item_2);

/* The same as objects. They have no virtual destructor; that is part of the binary interface. */
#ifdef __cplusplus
struct IFolderSyncNotify {
  virtual DWORD QVCALL OnNotify(DWORD code, DWORD value, void* data) = 0;
};
struct IFolderSyncFileFilter {
  virtual DWORD QVCALL Filter(FOLDERSYNC_FILE_ENTRY* file) = 0;
  virtual DWORD QVCALL FilterFolder(FOLDERSYNC_FOLDER_ENTRY* folder) = 0;
};
struct IFolderSyncConflictResolver {
  virtual DWORD QVCALL Resolve(FOLDERSYNC_FILE_ENTRY* in_item_1,
                               FOLDERSYNC_FILE_ENTRY* in_item_2) = 0;
};
struct IFolderSyncPreDelete {
  virtual DWORD QVCALL FilePreDelete(FOLDERSYNC_FILE_ENTRY* file) = 0;
  virtual DWORD QVCALL FolderPreDelete(FOLDERSYNC_FOLDER_ENTRY* folder) = 0;
};
#else
typedef struct IFolderSyncNotify IFolderSyncNotify;
typedef struct IFolderSyncFileFilter IFolderSyncFileFilter;
typedef struct IFolderSyncConflictResolver IFolderSyncConflictResolver;
typedef struct IFolderSyncPreDelete IFolderSyncPreDelete;
#endif

QV_BEGIN_DECLS

/* Takes a use of the family and answers the new use count, or QV_ERR_BAD_VERSION unless `version`
 * is from 1 to FSYNCAPI_VERSION. */
QVRESULT QVCALL FSyncAPI_Initialize(DWORD version, DWORD reserved);

/* Gives a use back and answers the use count. At 0 it closes every session, but no item. */
QVRESULT QVCALL FSyncAPI_Terminate(DWORD reserved);

/* Answers FSYNCAPI_VERSION. */
DWORD QVCALL FSyncAPI_GetAPIVersion(void);

/* Answers 0; kept for old programs. */
DWORD QVCALL QVGetFolderSyncAPIVersion(void);

/* Answers QV_OK, QV_ERR_INIT_FAILED, or QV_ERR_FAILED when the computer's name cannot be read. */
QVRESULT QVCALL QVOpenFolderSync(DWORD reserved, FOLDERSYNC_HANDLE* session);

/* Closes the session, and drops the notifications that are still queued. The session's items can
 * then only be closed. Answers QV_OK. */
QVRESULT QVCALL QVCloseFolderSync(FOLDERSYNC_HANDLE session);

/* Registrations on a session. Each answers QV_OK, or QV_ERR_INVALID_PARAMETER for an unknown state.
 * FolderSyncRegisterNotificationIF and FolderSyncRegisterConflictResolverIF answer
 * QV_ERR_NOT_INITIALIZED while the family has no use. A folder that is left out takes everything
 * below it along. */
QVRESULT QVCALL FolderSyncRegisterNotificationCallback(FOLDERSYNC_HANDLE session, DWORD state,
                                                       FolderSyncNotifyCallback callback);
QVRESULT QVCALL FolderSyncRegisterNotificationIF(FOLDERSYNC_HANDLE session, DWORD state,
                                                 IFolderSyncNotify* listener);
QVRESULT QVCALL FolderSyncRegisterFileFilter(FOLDERSYNC_HANDLE session, DWORD state,
                                             FolderSyncFilterCallback callback);
QVRESULT QVCALL FolderSyncRegisterFileFilterIF(FOLDERSYNC_HANDLE session, DWORD state,
                                               IFolderSyncFileFilter* filter);
QVRESULT QVCALL FolderSyncRegisterFolderFilter(FOLDERSYNC_HANDLE session, DWORD state,
                                               FolderSyncFilterCallback callback);
QVRESULT QVCALL FolderSyncRegisterFolderFilterIF(FOLDERSYNC_HANDLE session, DWORD state,
                                                 IFolderSyncFileFilter* filter);
QVRESULT QVCALL FolderSyncRegisterConflictResolver(FOLDERSYNC_HANDLE session, DWORD state,
                                                   FolderSyncConflictCallback callback);
QVRESULT QVCALL FolderSyncRegisterConflictResolverIF(FOLDERSYNC_HANDLE session, DWORD state,
                                                     IFolderSyncConflictResolver* resolver);

/* One run. Hidden and system files of the PC take no part. `statistics` may be null; it is filled
 * before anything is changed.
 *
 * An action that fails is reported by a notification only, and the run still answers QV_OK. What
 * ends a run:
 *   QV_ERR_INVALID_POINTER       an item is not open, or is given twice
 *   QV_ERR_INVALID_PARAMETER     an unknown flag, or the same folder twice
 *   QV_ERR_BUSY                  the session or an item is in another run
 *   QV_ERR_CANCELLED             the listing logs stay as they were
 *   QV_ERR_FOLDER_PROTECTED      a PC root is there but may not be both read and written, which
 *                                is asked before anything is listed, or a PC folder below it may
 *                                not be listed; nothing was changed
 *   QV_ERR_ACCESS_DENIED         a PC listing log is there but may not be read; nothing was
 *                                changed
 *   QV_ERR_ALREADY_EXISTS        two names on the phone differ only in case; nothing was changed
 *   QV_ERR_PATH_NOT_FOUND        with a usable listing log, a PC root is missing or was replaced
 *                                during the listing; nothing was changed
 *   QV_ERR_FOLDER_CREATE_FAILED  a PC folder could not be created, or a file has its name
 *   QV_ERR_FAILED                a PC folder could not be listed, a PC-to-PC copy failed, or a
 *                                new file would replace a hidden or system file of the PC
 * and the code of a failure to read a listing log that is there, to list the phone or to write
 * the listing log. */
QVRESULT QVCALL FolderSyncSynchronize(FOLDERSYNC_HANDLE session, FOLDERSYNC_ITEM item_1,
                                      FOLDERSYNC_ITEM item_2, DWORD flags, DWORD reserved,
                                      FOLDERSYNC_STATISTICS* statistics);

/* Ends the session's run, from another thread or a call-out. Answers QV_OK. */
QVRESULT QVCALL FolderSyncCancelOperation(FOLDERSYNC_HANDLE session);

/* An item for a folder: a PC path, or a phone path such as "C:\Data" with the phone's id. A PC
 * folder that does not exist counts as empty.
 *
 * Answers QV_ERR_INVALID_PARAMETER for an empty root or an unknown type, but QV_ERR_OUT_OF_MEMORY
 * for the reserved type 3. */
QVRESULT QVCALL FolderSyncItemCreate(FOLDERSYNC_HANDLE session, DWORD type, const WCHAR* device_id,
                                     const WCHAR* root, FOLDERSYNC_ITEM* item);

/* Closes the item, also after its session. Answers QV_OK. */
QVRESULT QVCALL FolderSyncItemClose(FOLDERSYNC_ITEM item);

/* Gives the item's FOLDERSYNC_ITEM_ type. Answers QV_OK. */
QVRESULT QVCALL FolderSyncItemGetItemType(FOLDERSYNC_ITEM item, DWORD* type);

/* Hands out the item's root folder. Release `path` with FolderSyncItemFreeBuffer.
 * Answers QV_OK. */
QVRESULT QVCALL FolderSyncItemGetRootFolderPath(FOLDERSYNC_ITEM item, BSTR* path);

/* Where a file or folder entry of either item lies, or would lie, in this item. Release `path` with
 * FolderSyncItemFreeBuffer. Answers QV_ERR_INVALID_PARAMETER for an unreadable entry, and
 * QV_ERR_INVALID_POINTER for one without a parent. */
QVRESULT QVCALL FolderSyncItemGetAbsolutePath(FOLDERSYNC_ITEM item, const void* entry, BSTR* path);

/* Frees the text and sets the pointer to null. Answers QV_OK. */
QVRESULT QVCALL FolderSyncItemFreeBuffer(BSTR* buffer);

/* Call-outs that are asked before a PC item deletes. An item holds one of each callback and one
 * interface, which serves files and folders and is asked in place of the callbacks.
 *
 * Answers QV_OK, QV_ERR_INVALID_PARAMETER for an unknown state, or QV_ERR_DEVICE_NOT_SUPPORTED for
 * a phone item. */
QVRESULT QVCALL FolderSyncItemRegisterFilePreDeleteCallback(FOLDERSYNC_ITEM item, DWORD state,
                                                            FolderSyncPreDeleteCallback callback);
QVRESULT QVCALL FolderSyncItemRegisterFolderPreDeleteCallback(FOLDERSYNC_ITEM item, DWORD state,
                                                              FolderSyncPreDeleteCallback callback);
QVRESULT QVCALL FolderSyncItemRegisterFilePreDeleteIF(FOLDERSYNC_ITEM item, DWORD state,
                                                      IFolderSyncPreDelete* call_out);
QVRESULT QVCALL FolderSyncItemRegisterFolderPreDeleteIF(FOLDERSYNC_ITEM item, DWORD state,
                                                        IFolderSyncPreDelete* call_out);

QV_END_DECLS

#endif /* QVAPI_FOLDER_SYNC_H_ */
