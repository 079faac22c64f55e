/* Result codes.
 *
 * A failure has its top bit set. Besides the codes named here, a failure of a COM component can
 * reach the caller unchanged. The Initialize and Terminate functions of the families answer a use
 * count, so test results with QV_FAILED and not against QV_OK. */
#ifndef QVAPI_RESULTS_H_
#define QVAPI_RESULTS_H_

#include <qvapi/types.h>

#define QV_OK ((QVRESULT)0)
#define QV_FAILED(result) (((QVRESULT)(result) >> 31) != 0)
#define QV_SUCCEEDED(result) (!QV_FAILED(result))

/* ---- General: arguments, state and libraries. */

/* The connectivity library refused to start. */
#define QV_ERR_INIT_FAILED ((QVRESULT)0x80100000)
/* A COM object could not be created. */
#define QV_ERR_COM_CREATE_FAILED ((QVRESULT)0x80100002)
/* Something the call needs is not loaded or open. */
#define QV_ERR_NOT_INITIALIZED ((QVRESULT)0x80100004)
/* The API version is not accepted. */
#define QV_ERR_BAD_VERSION ((QVRESULT)0x80100005)
/* A failure without a code of its own. */
#define QV_ERR_FAILED ((QVRESULT)0x80100010)
/* A phone status without a code of its own. */
#define QV_ERR_UNKNOWN ((QVRESULT)0x80100011)
/* A pointer is null or unreadable. */
#define QV_ERR_INVALID_POINTER ((QVRESULT)0x80100012)
/* A value or a size word is wrong. */
#define QV_ERR_INVALID_PARAMETER ((QVRESULT)0x80100013)
/* The handle is not open. */
#define QV_ERR_INVALID_HANDLE ((QVRESULT)0x80100014)
/* Memory or disk space on the PC is short. */
#define QV_ERR_OUT_OF_MEMORY ((QVRESULT)0x80100015)
/* The device block is held already. */
#define QV_ERR_BLOCK_HELD ((QVRESULT)0x80100017)
/* Cancelled; a listener answers this to cancel. */
#define QV_ERR_CANCELLED ((QVRESULT)0x80100020)
/* No operation is running or has run. */
#define QV_ERR_NO_OPERATION ((QVRESULT)0x80100021)
/* The connectivity library is busy. */
#define QV_ERR_BUSY ((QVRESULT)0x80100022)
/* The phone does not serve this. */
#define QV_ERR_DEVICE_NOT_SUPPORTED ((QVRESULT)0x80100023)
/* The library does not serve this. */
#define QV_ERR_NOT_SUPPORTED ((QVRESULT)0x80100024)
/* No such item, record or resource. */
#define QV_ERR_NOT_FOUND ((QVRESULT)0x80100025)
/* The system, phone or database refused. */
#define QV_ERR_REQUEST_FAILED ((QVRESULT)0x80100026)
/* A setting that the call needs is missing. */
#define QV_ERR_NOT_CONFIGURED ((QVRESULT)0x80100028)
/* A sibling library could not be loaded. */
#define QV_ERR_LIBRARY_NOT_FOUND ((QVRESULT)0x80100100)
/* A sibling library lacks a procedure. */
#define QV_ERR_ENTRY_NOT_FOUND ((QVRESULT)0x80100101)

/* ---- Connection and device. */

/* A device id or other text is unusable. */
#define QV_ERR_INVALID_STRING ((QVRESULT)0x80200000)
/* No such phone on this medium. */
#define QV_ERR_DEVICE_NOT_FOUND ((QVRESULT)0x80200001)
/* The phone could not be reached. */
#define QV_ERR_CONNECTION_FAILED ((QVRESULT)0x80200002)
/* The phone turned the connection down. */
#define QV_ERR_CONNECTION_REFUSED ((QVRESULT)0x80200004)
/* The phone is busy or held by another process. */
#define QV_ERR_DEVICE_BLOCKED ((QVRESULT)0x80200005)
/* The phone went away. */
#define QV_ERR_DEVICE_DISCONNECTED ((QVRESULT)0x80200006)
/* The connection broke during a transfer. */
#define QV_ERR_CONNECTION_BROKEN ((QVRESULT)0x80200007)
/* The phone's files cannot be reached. */
#define QV_ERR_FILE_SYSTEM_UNAVAILABLE ((QVRESULT)0x80200008)
/* An event: the connection is back. */
#define QV_ERR_CONNECTION_RESUMED ((QVRESULT)0x80200009)
/* A caller group has that name already. */
#define QV_ERR_GROUP_EXISTS ((QVRESULT)0x8020000A)
/* The phone cannot serve the request now. */
#define QV_ERR_DEVICE_NOT_READY ((QVRESULT)0x8020000B)

/* ---- Content and phone memory. */

/* The end of a listing, search or log. */
#define QV_ERR_NO_MORE_ITEMS ((QVRESULT)0x80300000)
/* The phone's memory is full. */
#define QV_ERR_DEVICE_MEMORY_LOW ((QVRESULT)0x80300001)
/* The phone holds no more caller groups. */
#define QV_ERR_GROUP_LIMIT ((QVRESULT)0x80300002)
/* A message of several segments was refused part-way, and the phone keeps the part written: it
 * would not let it be removed. */
#define QV_ERR_PARTLY_WRITTEN ((QVRESULT)0x80300003)

/* ---- Files. */

/* The file name is unusable. */
#define QV_ERR_BAD_FILE_NAME ((QVRESULT)0x80400001)
/* The file name is too long. */
#define QV_ERR_FILE_NAME_TOO_LONG ((QVRESULT)0x80400002)
/* The file exists. */
#define QV_ERR_ALREADY_EXISTS ((QVRESULT)0x80400003)
/* No such file, or it is not well-formed XML. */
#define QV_ERR_FILE_NOT_FOUND ((QVRESULT)0x80400004)
/* The file may not be read or written. */
#define QV_ERR_ACCESS_DENIED ((QVRESULT)0x80400005)
/* The phone does not hand the file out. */
#define QV_ERR_FILE_PROTECTED ((QVRESULT)0x80400006)
/* The file is in use. */
#define QV_ERR_FILE_BUSY ((QVRESULT)0x80400007)
/* The file is too big. */
#define QV_ERR_FILE_TOO_BIG ((QVRESULT)0x80400008)
/* The data is not in the expected format. */
#define QV_ERR_BAD_FILE_FORMAT ((QVRESULT)0x80400009)
/* A PC file or folder operation failed. */
#define QV_ERR_FILE_OPERATION ((QVRESULT)0x8040000A)
/* The file could not be read. */
#define QV_ERR_FILE_READ ((QVRESULT)0x8040000C)
/* The data is in an older format. */
#define QV_ERR_FILE_OLD_FORMAT ((QVRESULT)0x8040000D)
/* The file is damaged. */
#define QV_ERR_FILE_CORRUPT ((QVRESULT)0x8040000E)
/* The file holds nothing. */
#define QV_ERR_FILE_EMPTY ((QVRESULT)0x8040000F)

/* ---- Paths and folders. */

/* The phone cannot read the message. */
#define QV_ERR_MESSAGE_UNREADABLE ((QVRESULT)0x80500000)
/* No such folder on the phone. */
#define QV_ERR_FOLDER_NOT_FOUND ((QVRESULT)0x80500001)
/* No folder may be made there. */
#define QV_ERR_FOLDER_NAME_RESERVED ((QVRESULT)0x80500002)
/* A PC folder could not be created. */
#define QV_ERR_FOLDER_CREATE_FAILED ((QVRESULT)0x80500003)
/* The folder exists. */
#define QV_ERR_FOLDER_EXISTS ((QVRESULT)0x80500004)
/* A folder of the path is missing. */
#define QV_ERR_PATH_NOT_FOUND ((QVRESULT)0x80500005)
/* The folder may not be changed. */
#define QV_ERR_FOLDER_PROTECTED ((QVRESULT)0x80500006)
/* The folder is not empty, or was refused. */
#define QV_ERR_FOLDER_REFUSED ((QVRESULT)0x80500007)
/* The folder is in use. */
#define QV_ERR_FOLDER_BUSY ((QVRESULT)0x80500008)

/* ---- The phone's content stores. */

/* The phone refused the entry's fields. */
#define QV_ERR_ENTRY_REFUSED ((QVRESULT)0x80700002)
/* The phone refused the message. */
#define QV_ERR_MESSAGE_REFUSED ((QVRESULT)0x80700003)
/* The store was busy, also when asked again. */
#define QV_ERR_STORE_BUSY ((QVRESULT)0x80700502)
/* The phone has no store for this content. */
#define QV_ERR_STORE_NOT_SUPPORTED ((QVRESULT)0x80700506)
/* The outcome is not decided yet. */
#define QV_ERR_STORE_PENDING ((QVRESULT)0x80700537)

/* ---- Answers of a feature phone's backup server. */

/* The server refused the request. */
#define QV_ERR_BACKUP_SERVER_REFUSED ((QVRESULT)0x80900000)
/* The server could not complete the request. */
#define QV_ERR_BACKUP_SERVER_FAILED ((QVRESULT)0x80900001)

#endif /* QVAPI_RESULTS_H_ */
