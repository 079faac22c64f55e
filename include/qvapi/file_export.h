/* File export: finds files in a phone folder, and fetches or moves them to the PC.
 *
 * Open a session and begin a find. For each file that IEFindFileNext gives, write the target folder
 * into the record, call IEFetchFile, and free the record. IEFindFileEnd writes the transfer logs.
 *
 * Notifications arrive on a thread of the session, and nothing waits for them. To use the export
 * settings, the calling thread must have entered COM. <qvapi/core.h> has the rules that hold for
 * every function, but no size word is checked here. */
#ifndef QVAPI_FILE_EXPORT_H_
#define QVAPI_FILE_EXPORT_H_

#include <qvapi/file_info.h>
#include <qvapi/notify.h>
#include <qvapi/results.h>
#include <qvapi/types.h>

#define IEAPI_VERSION 30

typedef void* IEHANDLE; /* A session or a find. */

#define IE_REGISTER 16u
#define IE_UNREGISTER 32u

/* Flags of IE_OPTIONS. The first, second and fourth need the PC log path. */
#define IE_OPT_PC_LOG 0x1u           /* Keep the transfer log on the PC. */
#define IE_OPT_DEVICE_LOG 0x2u       /* Write one onto each memory that files came from. */
#define IE_OPT_KEEP_PREVIOUS 0x4u    /* The PC log also lists this find's local files. */
#define IE_OPT_SKIP_UNCHANGED 0x100u /* Leave out what the PC log has, with that size and time. */
#define IE_OPT_NAME_ENDINGS 0x200u
#define IE_OPT_MIME_PREFIXES 0x400u
#define IE_OPT_DATE 0x800u
#define IE_OPT_RECURSIVE 0x10000u

/* How a file's time must stand to the reference time. Any other value means "at or after". */
#define IE_OPT_DATE_RELATION 0x700000u
#define IE_DATE_AT_OR_AFTER 0x000000u
#define IE_DATE_AT 0x200000u
#define IE_DATE_AT_OR_BEFORE 0x300000u
#define IE_DATE_AFTER 0x500000u
#define IE_DATE_BEFORE 0x700000u

/* Flags of IEFetchFile. */
#define IE_FETCH_TO_FOLDER 0x1u /* Keep the phone's name, and overwrite a file of that name. */
#define IE_FETCH_MOVE 0x10u     /* Delete the phone's file once the copy is whole. */

/* A notification is a code ORed with a state. Its text is the local path of the running fetch. */
#define IE_NOTIFY_OTHER 0x000u
#define IE_NOTIFY_LISTING 0x100u
#define IE_NOTIFY_TRANSFER 0x200u
#define IE_STATE_UNKNOWN 0u
#define IE_STATE_BEGIN 1u
#define IE_STATE_PROGRESS 2u /* The value is a percentage. */
#define IE_STATE_END 3u      /* Also after a failure. */
#define IE_STATE_CANCELLED 4u
#define IE_STATE_CONNECTION_LOST 5u
#define IE_STATE_CONNECTION_RESUMED 7u

/* Answers of a filter. */
#define IE_FILTER_KEEP 0u
#define IE_FILTER_SKIP 1u

typedef struct IE_OPTIONS {
  DWORD size;
  DWORD flags;
  const WCHAR* pc_log_path;
  const WCHAR* name_endings;  /* Separated by ':', as in ".jpg:.png". Case is ignored. */
  const WCHAR* mime_prefixes; /* Likewise. An empty entry passes every file. */
  FILETIME reference_time;    /* UTC. With 0, IE_OPT_DATE passes no file. */
} IE_OPTIONS;

#define IE_FILE_INFO_KIND 4u

typedef struct IE_FILE_INFO {
  DWORD kind;
  BSTR phone_folder;
  WCHAR target_folder[260]; /* In: an existing PC folder. */
  WCHAR local_name[256];    /* In: empty for the phone's name. Out: the name that was used. */
  BSTR name;
  DWORD attributes;
  FILETIME modified;
  DWORD file_size;
  BSTR mime_type; /* May be null. */
} IE_FILE_INFO;

#define IE_OPTIONS_SIZE ((DWORD)sizeof(IE_OPTIONS))

/* `options` is always null. */
typedef DWORD(QVCALL* IEFindFileFilterCallback)(IEHANDLE find, const WCHAR* folder,
                                                const VEXUAPI_FILE_INFO* file,
                                                const IE_OPTIONS* options);

/* Answering QV_ERR_CANCELLED cancels the find's listing or transfer. The find may have ended
 * meanwhile. */
typedef DWORD(QVCALL* IENotificationCallback)(IEHANDLE find, DWORD state, DWORD value,
                                              const WCHAR* text);

#ifdef __cplusplus
struct IIENotify {
  virtual DWORD QVCALL OperationState(DWORD state, DWORD value, const WCHAR* text) = 0;
};
#else
typedef struct IIENotify IIENotify;
#endif

QV_BEGIN_DECLS

/* Takes a use of the family and answers the new use count, or QV_ERR_BAD_VERSION unless `version`
 * is from 1 to IEAPI_VERSION. */
QVRESULT QVCALL IEAPI_Initialize(DWORD version, DWORD reserved);

/* Gives a use back and answers the use count. At 0 it closes every session and find. */
QVRESULT QVCALL IEAPI_Terminate(DWORD reserved);

/* Answers IEAPI_VERSION. */
DWORD QVCALL IEAPI_GetAPIVersion(void);

/* `media` holds a QV_MEDIA_ value and receives the medium chosen. The logs record
 * `application_name`. `reserved` may be null.
 *
 * Answers QV_ERR_INIT_FAILED, QV_ERR_INVALID_PARAMETER for an unknown medium,
 * QV_ERR_DEVICE_NOT_FOUND, QV_ERR_DEVICE_NOT_SUPPORTED, or the connectivity library's code. */
QVRESULT QVCALL QVOpenIE(const WCHAR* device_id, DWORD* media, const WCHAR* application_name,
                         IEHANDLE* session, void* reserved);

/* Ends the session's finds without writing their logs, and drops what notifications are still
 * queued. Answers the result of closing the phone's file system; the session is gone either way. */
QVRESULT QVCALL QVCloseIE(IEHANDLE session);

/* Lists a phone folder such as "\\C:\Data\Images\". Folders that the export settings exclude are
 * left out, and so is one that holds this computer's folder-synchronisation log. A PC log that is
 * missing or does not parse is replaced by a fresh one.
 *
 * Answers QV_ERR_INVALID_HANDLE for a null `find`, QV_ERR_INVALID_PARAMETER for an empty folder or
 * a missing log path, QV_ERR_CANCELLED for a PC log of another version, QV_ERR_FAILED when a fresh
 * one cannot be saved, or the code of the listing. */
QVRESULT QVCALL IEFindFileBegin(IEHANDLE session, const WCHAR* folder, const IE_OPTIONS* options,
                                IEHANDLE* find);

/* Adds a filter that IEFindFileNext asks. CIEFilter objects are asked after these.
 * Answers QV_OK. */
QVRESULT QVCALL IESetFindFileFilter(IEHANDLE find, IEFindFileFilterCallback filter);

/* Overwrites the whole record with the next file, to be freed with IEFreeIEFileInfoStructure. At
 * the end it answers QV_ERR_NO_MORE_ITEMS and leaves the record alone. */
QVRESULT QVCALL IEFindFileNext(IEHANDLE find, IE_FILE_INFO* info);

/* Goes back to before the first file. The phone is not listed again. Answers QV_OK. */
QVRESULT QVCALL IEFindFileRestart(IEHANDLE find);

/* Writes the logs, ends the find and sets `*find` to null. It does all that even when it answers
 * that the PC log could not be loaded (QV_ERR_FILE_NOT_FOUND) or saved (QV_ERR_FAILED). */
QVRESULT QVCALL IEFindFileEnd(IEHANDLE* find);

/* Copies the file that IEFindFileNext gave last. A name that is taken gets a number: "a(1).txt".
 *
 *   QV_ERR_PATH_NOT_FOUND     the target folder does not exist
 *   QV_ERR_FAILED             the find stands on no file
 *   QV_ERR_INVALID_PARAMETER  the record describes another file
 *   QV_ERR_BAD_FILE_NAME      the name is unsafe or too long, or 999 numbers are taken
 * or the code of the copy, or of the deletion, after whose failure the copy stays. */
QVRESULT QVCALL IEFetchFile(IEHANDLE find, IE_FILE_INFO* info, DWORD flags);

/* Ends the running transfer of the find's session, from another thread. Answers what the phone's
 * file system answers to the cancel. */
QVRESULT QVCALL IECancelOperation(IEHANDLE find);

/* Frees the record's three texts and sets them to null. `info` may be null. Answers QV_OK. */
QVRESULT QVCALL IEFreeIEFileInfoStructure(IEHANDLE handle, IE_FILE_INFO* info);

/* Only listeners of a session are ever called: callbacks first, then CIENotify objects, then
 * interfaces. A registration waits for a delivery that is under way. An unknown state gives
 * QV_ERR_INVALID_PARAMETER; for a callback, 0 also registers and 1 unregisters. */
QVRESULT QVCALL IERegisterNotificationCallback(IEHANDLE handle, IENotificationCallback callback,
                                               DWORD state);
QVRESULT QVCALL IERegisterNotificationIF(IEHANDLE handle, DWORD state, IIENotify* listener);

QV_END_DECLS

#endif /* QVAPI_FILE_EXPORT_H_ */
