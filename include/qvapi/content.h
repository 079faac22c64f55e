/* Content access: a phone's contacts, calendar, notes, messages, bookmarks, caller groups and
 * synchronised files.
 *
 *   CAAPI_Initialize
 *     QVOpenCA                                 one content of one phone
 *       CAGetFolderInfo2, CAGetIDList          folders first, then their items
 *       CABeginOperation
 *         CAReadItem, CAFreeItemData           reads happen at once
 *         CAWriteItem, CADeleteItem, ...       changes are buffered
 *         CACommitOperations                   and made here
 *       CAEndOperation
 *     QVCloseCA
 *   CAAPI_Terminate
 *
 * Besides what <qvapi/core.h> says of all functions: a wrong option, format or size word gives
 * QV_ERR_INVALID_PARAMETER, and whatever reaches the phone can answer the phone's own failure. Use
 * one connection, with its operations and searches, from one thread at a time. A call on an
 * operation (a read, a buffering call or a commit) while another thread's call on an operation of
 * the same connection runs does not wait: it answers QV_ERR_BUSY and changes nothing, since that
 * other thread may be waiting for the listener that makes it.
 *
 * "The database" is the PC's copy of a phone's content, which the phone-database service keeps.
 * Listings from the phone bring it up to date; searches and the change log read only it. */
#ifndef QVAPI_CONTENT_H_
#define QVAPI_CONTENT_H_

#include <qvapi/content_items.h>
#include <qvapi/content_records.h>
#include <qvapi/results.h>

#define CAAPI_VERSION 43

typedef void* CAHANDLE;
typedef void* CAOPERATIONHANDLE;
typedef void* CAFINDHANDLE;
typedef void* CACHANGELOGHANDLE;

/* ---- Options. */

/* QVOpenCA: a CA_CONTENT_ value, to which this may be added to ask for the newer access paths of a
 * feature phone. If they fail, the older ones are tried. */
#define CA_OPEN_NEW_ACCESS 0x80000000u
#define CA_OPEN_TARGET_MASK 0xFFu

/* Listings of folders and items take one of these. */
#define CA_LIST_DEFAULT 0u        /* From the phone. */
#define CA_LIST_DATABASE_FIRST 1u /* From the phone when the database has nothing. */
#define CA_LIST_PHONE 2u
#define CA_LIST_DATABASE_ONLY 4u /* When the database has nothing, succeeds with nothing. */
#define CA_LIST_FULL_REFRESH 0xFFFF0010u
/* CAGetFolderInfo2 on synchronised files: these may be added to choose what the phone refreshes. */
#define CA_LIST_FILE_REFRESH_MASK 0x1F00u

/* CAReadItem takes one of these. */
#define CA_READ_DEFAULT 0u /* As CA_READ_DATABASE_FIRST. */
#define CA_READ_DATABASE_FIRST 1u
#define CA_READ_PHONE 2u /* Also marks an unread message as read. */
#define CA_READ_DATABASE_ONLY 4u
#define CA_READ_MARK_ONLY 8u        /* As CA_READ_PHONE, but hands no data out. */
#define CA_READ_WITHOUT_DETAILS 16u /* Of a synchronised file. */

/* CAWriteItem takes one of these. They matter only to an SMS. */
#define CA_WRITE_DEFAULT 0u
#define CA_WRITE_STATUS_REPORT 1u   /* Asks for a delivery report. */
#define CA_WRITE_RESERVED 2u        /* Accepted, and without effect. */
#define CA_WRITE_STRICT_ALPHABET 4u /* Rather UCS-2 than a substitute from the GSM alphabet. */

/* CAFindBegin takes one of these; adding 1 changes nothing. They say how a stored number must
 * hold the number looked for, which first loses its country code or its leading 0. */
#define CA_FIND_NUMBER_ENDS_WITH 0u
#define CA_FIND_NUMBER_CONTAINS 10u
#define CA_FIND_NUMBER_EQUALS 16u

/* CAGetFolderDetails takes this. */
#define CA_FOLDER_DETAILS_ALL 1u

/* ---- Listeners. They run on a thread of the library, and stay the caller's own. */

#define CA_REGISTER 0x10u
#define CA_UNREGISTER 0x20u
/* As CA_REGISTER. For SMS and MMS on a smartphone, both have the messaging service report messages
 * as they arrive, and with this one CARegisterNotifyIF answers a failure to reach that service. */
#define CA_REGISTER_WITH_DETAILS 0x40u

/* What a connection reports. Of reports that come faster than the listeners return, only the
 * newest is delivered, except that CA_NOTIFY_CONNECTION_LOST always is. */
#define CA_NOTIFY_PROGRESS 1u /* An item was listed, or `value` percent are done. */
#define CA_NOTIFY_ITEM_CHANGED 2u
#define CA_NOTIFY_STORE_CHANGED 3u
#define CA_NOTIFY_STORE_EVENT_5 5u /* Two further changes that a smartphone's store reports. */
#define CA_NOTIFY_STORE_EVENT_6 6u
#define CA_NOTIFY_CONNECTION_LOST 7u /* The last report. */
#define CA_NOTIFY_STATUS_REPORT 8u   /* Of a message that was sent. */

/* `item` may be null, and is valid during the call only. Answering QV_ERR_CANCELLED cancels the
 * listing under way, and silences the connection until its next listing. `reserved` is null. */
typedef QVRESULT(QVCALL* CANotifyCallback)(void* reserved, DWORD type, DWORD value,
                                           CA_ID_LIST_ENTRY* item);

/* What a commit reports: on a feature phone each operation with its position, on a smartphone
 * CA_OPERATION_PROGRESS. Reports still on their way when the commit ends are dropped. */
#define CA_OPERATION_WRITE_ITEM 2u
#define CA_OPERATION_DELETE_ITEM 3u
#define CA_OPERATION_WRITE_FIELD 4u
#define CA_OPERATION_DELETE_FIELD 5u
#define CA_OPERATION_CREATE_FOLDER 6u
#define CA_OPERATION_DELETE_FOLDER 7u
#define CA_OPERATION_RENAME_FOLDER 8u
#define CA_OPERATION_PROGRESS 9u

/* `percent` never falls during a commit. Answering QV_ERR_CANCELLED cancels the operations that
 * have not begun. */
typedef QVRESULT(QVCALL* CAOperationCallback)(CAOPERATIONHANDLE operation, DWORD kind,
                                              DWORD position, DWORD count, DWORD percent,
                                              DWORD reserved);

#ifdef __cplusplus

/* The same two listeners as interfaces. Neither has a virtual destructor. */
struct ICANotify {
  virtual QVRESULT QVCALL Notify(DWORD type, DWORD value, CA_ID_LIST_ENTRY* item) = 0;

 protected:
  ~ICANotify() {}
};

struct ICAOperationNotify {
  virtual QVRESULT QVCALL OperationState(DWORD kind, DWORD position, DWORD count, DWORD percent,
                                         DWORD reserved) = 0;

 protected:
  ~ICAOperationNotify() {}
};

#else
typedef struct ICANotify ICANotify;
typedef struct ICAOperationNotify ICAOperationNotify;
#endif

QV_BEGIN_DECLS

/* ---- The family. */

/* Takes a use of the family. `version`, from 30 to CAAPI_VERSION, is the one that the caller was
 * written for; the latest call's holds for the whole process.
 *
 * Answers the number of uses, or QV_ERR_BAD_VERSION. */
QVRESULT QVCALL CAAPI_Initialize(DWORD version, DWORD reserved);

/* Gives a use back, and answers the number left. The last one closes the connections, operations
 * and searches that are still open. */
QVRESULT QVCALL CAAPI_Terminate(DWORD reserved);

/* Answers CAAPI_VERSION. */
DWORD QVCALL CAGetAPIVersion(void);

/* ---- Connections. */

/* Opens the content that `options` names. `media` points to a QV_MEDIA_ value. After a failure
 * `*connection` is null.
 *
 * Answers QV_ERR_INVALID_PARAMETER for an unknown content, QV_ERR_DEVICE_NOT_SUPPORTED for one that
 * the phone does not serve, QV_ERR_DEVICE_NOT_FOUND, QV_ERR_DEVICE_BLOCKED while another process
 * holds the phone, or QV_ERR_INIT_FAILED. While the phone services are not installed (for the
 * simulated phones, until `qvsim register` has run) it answers the system's REGDB_E_CLASSNOTREG,
 * 0x80040154. */
QVRESULT QVCALL QVOpenCA(const WCHAR* device_id, DWORD* media, DWORD options, CAHANDLE* connection);

/* Closes the connection and ends its operations; what they had buffered is dropped. Its searches
 * answer QV_ERR_NOT_INITIALIZED from now on, and must still be ended. Answers QV_OK. */
QVRESULT QVCALL QVCloseCA(CAHANDLE connection);

/* Adds or removes a listener; `state` is CA_REGISTER, CA_REGISTER_WITH_DETAILS or CA_UNREGISTER.
 * A connection has places for three callbacks and three interfaces, and a fourth replaces the
 * third. Interfaces are called first. A report that is being delivered may still reach a listener
 * that was just removed.
 *
 * Answers QV_OK, or QV_ERR_INVALID_PARAMETER for another state.
 *
 * With CA_REGISTER_WITH_DETAILS, CARegisterNotifyIF answers the failure to get those details. The
 * interface is registered all the same, and hears of changes. */
QVRESULT QVCALL CARegisterNotifyCallback(CAHANDLE connection, DWORD state,
                                         CANotifyCallback callback);
QVRESULT QVCALL CARegisterNotifyIF(CAHANDLE connection, DWORD state, ICANotify* listener);

/* ---- Folders and ID lists.
 *
 * The first five answer QV_ERR_DEVICE_DISCONNECTED once the phone has gone, QV_ERR_DEVICE_BLOCKED
 * while another process holds it, and QV_ERR_CANCELLED when a listener cancels. */

/* Fills in the folder tree and gives out the folders' local ids. `root` has either size, and is
 * untouched after a failure. `options` is a CA_LIST_ value. */
QVRESULT QVCALL CAGetFolderInfo(CAHANDLE connection, CA_FOLDER_INFO* root);
QVRESULT QVCALL CAGetFolderInfo2(CAHANDLE connection, DWORD options, CA_FOLDER_INFO* root);

/* Fills in what a folder, named by its identifier or its local id, keeps besides its name: its
 * colour and its owner. `options` is CA_FOLDER_DETAILS_ALL. A content that keeps no details fills
 * in nothing, or answers QV_ERR_DEVICE_NOT_SUPPORTED. */
QVRESULT QVCALL CAGetFolderDetails(CAHANDLE connection, CA_ITEM_ID folder, DWORD folder_id,
                                   DWORD options, CA_FOLDER_DETAILS* details);

/* Lists a folder of the latest tree, named by its local id or its identifier, and gives out the
 * items' local ids anew. `options` is a CA_LIST_ value. Free the list after a failure too: it is
 * filled when only the database could not be updated.
 *
 * Answers QV_ERR_INVALID_PARAMETER for an unknown folder, and QV_ERR_NOT_SUPPORTED for
 * CA_LIST_DATABASE_ONLY on a content without it. */
QVRESULT QVCALL CAGetIDList(CAHANDLE connection, DWORD folder_id, DWORD options, CA_ID_LIST* list);
QVRESULT QVCALL CAGetIDList2(CAHANDLE connection, CA_ITEM_ID folder, DWORD options,
                             CA_ID_LIST* list);

/* Hands out a folder's path, which the caller frees with SysFreeString.
 *
 * Answers QV_ERR_NOT_FOUND, or QV_ERR_NOT_SUPPORTED for a content without folders of its own. */
QVRESULT QVCALL CAGetFolderPath(CAHANDLE connection, DWORD folder_id, BSTR* path);

/* Each releases what the record points to and empties it, keeping its size. Harmless when
 * repeated. */
QVRESULT QVCALL CAFreeFolderInfoStructure(CA_FOLDER_INFO* root);
QVRESULT QVCALL CAFreeFolderDetailsStructure(CA_FOLDER_DETAILS* details);
QVRESULT QVCALL CAFreeIdListStructure(CA_ID_LIST* list);

/* ---- Operations.
 *
 * Beginning, reading, buffering and committing answer QV_ERR_DEVICE_DISCONNECTED once the phone has
 * gone. The buffering functions check and copy what they are given, so the caller may reuse it at
 * once; after a failure nothing is buffered. */

/* Begins an operation: a buffer of changes that a commit makes on the phone. `options` is 0. A
 * connection can have several operations. Answers QV_OK or QV_ERR_DEVICE_DISCONNECTED. */
QVRESULT QVCALL CABeginOperation(CAHANDLE connection, DWORD options, CAOPERATIONHANDLE* operation);

/* Ends the operation and drops what is still buffered. Answers QV_OK. */
QVRESULT QVCALL CAEndOperation(CAOPERATIONHANDLE operation);

/* Adds or removes a listener to the operation's commits; `state` is CA_REGISTER or CA_UNREGISTER.
 * Callbacks are called first. It waits for a report that is being delivered.
 *
 * Answers QV_OK, or QV_ERR_INVALID_PARAMETER for another state. */
QVRESULT QVCALL CARegisterOperationCallback(CAOPERATIONHANDLE operation, DWORD state,
                                            CAOperationCallback callback);
QVRESULT QVCALL CARegisterOperationNotifyIF(CAOPERATIONHANDLE operation, DWORD state,
                                            ICAOperationNotify* listener);

/* Reads an item into `data`, an empty record of the CA_DATA_FORMAT_ `format`. `options` is a
 * CA_READ_ value. Release the record with CAFreeItemData.
 *
 * Answers QV_ERR_NOT_FOUND for an item that is not there. */
QVRESULT QVCALL CAReadItem(CAOPERATIONHANDLE operation, const CA_ID_LIST_ENTRY* item, DWORD options,
                           DWORD format, void* data);

/* Releases what CAReadItem or CAFindNext put into `data`, a record of the CA_DATA_FORMAT_
 * `format`. It takes the connection, not the operation. */
QVRESULT QVCALL CAFreeItemData(CAHANDLE connection, DWORD format, void* data);

/* Buffers a write into the folder `item->folder_id`. Unless the latest listing gave out
 * `item->item_id`, that field receives a temporary id, and the item is a new one if it has no
 * identifier either. `options` is a CA_WRITE_ value.
 *
 * Answers QV_ERR_INVALID_PARAMETER for data that the content refuses, and QV_ERR_INVALID_POINTER
 * for a count or length that its pointer does not hold. */
QVRESULT QVCALL CAWriteItem(CAOPERATIONHANDLE operation, CA_ID_LIST_ENTRY* item, DWORD options,
                            DWORD format, void* data);

/* Buffers a deletion. QV_ERR_INVALID_PARAMETER for an unknown local id without an identifier. */
QVRESULT QVCALL CADeleteItem(CAOPERATIONHANDLE operation, const CA_ID_LIST_ENTRY* item,
                             DWORD reserved);

/* Buffer a change to one field of a contact. `options` is 0. A feature phone's contacts can delete
 * a field; the rest answers QV_ERR_NOT_SUPPORTED. */
QVRESULT QVCALL CAWriteField(CAOPERATIONHANDLE operation, CA_ID_LIST_ENTRY* item, DWORD options,
                             const CA_FIELD_DATA* field);
QVRESULT QVCALL CADeleteField(CAOPERATIONHANDLE operation, const CA_ID_LIST_ENTRY* item,
                              DWORD options, const CA_FIELD_DATA* field);

/* Buffers a new folder. `folder->item_id` receives its temporary id, which can serve as the
 * `folder_id` of writes in the same commit. For messages, `path` is "predefuserfolders", a
 * backslash and a name.
 *
 * A path has at most 260 characters. It neither begins with a blank or a full stop nor ends with a
 * blank, has no part "." or "..", and holds none of / : * ? " < > | or the codes 7 to 13.
 *
 * Answers QV_ERR_NOT_SUPPORTED for a content without folders of its own, and
 * QV_ERR_FOLDER_NAME_RESERVED for a nested bookmark folder on a smartphone that is not under
 * "Web Feeds". QV_ERR_FOLDER_EXISTS comes at the commit. */
QVRESULT QVCALL CACreateFolder(CAOPERATIONHANDLE operation, CA_ID_LIST_ENTRY* folder,
                               const WCHAR* path);

/* Buffer a change to the folder `folder->folder_id`. A new name follows the rule for paths, and
 * holds no backslash. QV_ERR_INVALID_PARAMETER for an unknown folder. */
QVRESULT QVCALL CADeleteFolder(CAOPERATIONHANDLE operation, const CA_ID_LIST_ENTRY* folder);
QVRESULT QVCALL CARenameFolder(CAOPERATIONHANDLE operation, const CA_ID_LIST_ENTRY* folder,
                               const WCHAR* name);

/* Performs the buffered operations in order and empties the buffer. `results` may be null, but
 * only its entries tell what became of each operation: the commit can succeed although some or all
 * of them failed, were cancelled, or were skipped because the phone was full or gone. A commit that
 * cannot begin, as with QV_ERR_DEVICE_BLOCKED, leaves the operations buffered. */
QVRESULT QVCALL CACommitOperations(CAOPERATIONHANDLE operation, CA_COMMIT_OPTIONS* results);

/* ---- Search. */

/* Looks in the database for the contacts that have every text of `criteria->general` and one of
 * the numbers of `criteria->numbers`. "%" in a text, or at either end of a number, stands for any
 * run of characters. A number is looked for among those of its own sub-type, or with sub-type 0
 * among all. `options` is a CA_FIND_ value.
 *
 * A connection runs one search at a time: end it before beginning the next.
 *
 * Answers QV_ERR_NOT_SUPPORTED for other contents and QV_ERR_NOT_FOUND for a number that is none.
 * When the database fails, `*search` is handed out all the same: end it whenever it is not null. */
QVRESULT QVCALL CAFindBegin(CAHANDLE connection, DWORD options, const CA_FIND_CRITERIA* criteria,
                            CAFINDHANDLE* search);

/* Fills in the next hit as CAReadItem does, or answers QV_ERR_NO_MORE_ITEMS. */
QVRESULT QVCALL CAFindNext(CAFINDHANDLE search, DWORD format, void* data);

/* Ends the search. The handle is invalid afterwards, whatever the answer. */
QVRESULT QVCALL CAFindEnd(CAFINDHANDLE search);

/* ---- The change log. */

/* Fetches the changes made after `since` (UTC). `reserved` is 0.
 *
 * Answers QV_ERR_NO_MORE_ITEMS, and hands out no reader, when there are none. */
QVRESULT QVCALL CAChangeLogReadBegin(CAHANDLE connection, DWORD reserved, FILETIME since,
                                     CACHANGELOGHANDLE* reader);

/* Fills in the next change, oldest first, or answers QV_ERR_NO_MORE_ITEMS. */
QVRESULT QVCALL CAChangeLogReadNext(CACHANGELOGHANDLE reader, CA_CHANGE_LOG_ITEM* item);

/* Drops the changes and hands out the `since` for the next time. The handle stays valid. */
QVRESULT QVCALL CAChangeLogReadEnd(CACHANGELOGHANDLE reader, FILETIME* next_since);

/* Empties the record, keeping its size. Answers QV_OK. */
QVRESULT QVCALL CAFreeChangeLogItem(CACHANGELOGHANDLE reader, CA_CHANGE_LOG_ITEM* item);

/* ---- Capabilities. */

/* Hands out the XML document that says what a content accepts: fields, lengths and values.
 * `record` is of the CA_CAPABILITY_KIND_ `kind`, and `target` is 0. The document comes from a cache
 * on the PC, from the phone or, for contacts and the calendar, from the product's defaults.
 *
 * From API version 43, `connection` may be null with CA_CAPABILITY_KIND_DOCUMENT; the record then
 * names the phone and the content. Earlier versions get QV_ERR_BAD_VERSION. Without a connection,
 * `target` goes to the content that is opened for the request: CA_CONTENT_PHONEBOOK asks a
 * smartphone's contacts for the document of the combined phonebook.
 *
 * Answers QV_ERR_NOT_SUPPORTED for a content without a document. */
QVRESULT QVCALL CAGetContentCapability(CAHANDLE connection, DWORD target, DWORD kind, void* record);

/* Releases the document. A CA_CAPABILITY_TEXT loses its size too. For
 * CA_CAPABILITY_KIND_DOCUMENT, `connection` is not examined. */
QVRESULT QVCALL CAFreeContentCapability(CAHANDLE connection, DWORD kind, void* record);

QV_END_DECLS

#endif /* QVAPI_CONTENT_H_ */
