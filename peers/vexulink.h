// VexuLink.DLL, the connectivity library: which phones are connected, and their file systems.
//
// Its strings are BSTRs and its buffers are blocks of the process heap. The Free functions pass
// over null members and leave them null. Listeners and callbacks run on a thread of the library,
// and none is called once its removal has returned.
#pragma once

#include <qvapi/file_info.h>
#include <qvapi/results.h>

#include "platform/layout.h"

// ---- Devices ----------------------------------------------------------------------------------

using VEXU_MANAGER = struct VexuManager*;

// From this version of the library on, the contacts of feature phones can be reached as those of
// smartphones are.
inline constexpr DWORD VEXU_VERSION_NEW_ACCESS = 40;

// Versions of device management.
inline constexpr DWORD VEXU_MANAGEMENT_VERSION_30 = 30;
inline constexpr DWORD VEXU_MANAGEMENT_VERSION_40 = 40;

// Device types: the feature phones, and four generations of smartphones.
inline constexpr DWORD VEXU_DEVICE_KEL = 0x1000001;
inline constexpr DWORD VEXU_DEVICE_MAV_LIST = 0x2000010;
inline constexpr DWORD VEXU_DEVICE_MAV_SECURE = 0x2000020;
inline constexpr DWORD VEXU_DEVICE_MAV_KEYBOARD = 0x2000100;
inline constexpr DWORD VEXU_DEVICE_MAV_PEN = 0x2001000;

struct VEXUAPI_CONNECTION {
  DWORD id;     // Names this phone on this medium to the sibling libraries.
  DWORD media;  // One QV_MEDIA_ value.
  BSTR name;
  BSTR address;
  DWORD state;
};
QV_ASSERT_SIZE(VEXUAPI_CONNECTION, 20);

struct VEXUAPI_DEVICE {
  BSTR device_id;
  BSTR friendly_name;
  BSTR type_code;  // The model's type designator.
  BSTR manufacturer;
  DWORD connection_count;
  VEXUAPI_CONNECTION* connections;
};
QV_ASSERT_SIZE(VEXUAPI_DEVICE, 24);

// What VEXUGetDeviceInfo is asked for, and the record that it fills.
inline constexpr DWORD VEXU_INFO_IDENTIFICATION = 0x10000;  // VEXUAPI_IDENTIFICATION
inline constexpr DWORD VEXU_INFO_PLATFORM = 0x300000;       // VEXUAPI_PLATFORM
inline constexpr DWORD VEXU_INFO_PROPERTIES = 0x1000000;    // VEXUAPI_PROPERTY_REQUEST

inline constexpr DWORD VEXU_FEATURE_FILE_SYSTEM = 0x1;  // The phone's memories can be reached.

struct VEXUAPI_IDENTIFICATION {
  DWORD size;
  DWORD device_type;
  BSTR product_name;
  BSTR software_version;
  BSTR language;
  DWORD features;
  DWORD reserved;
};
QV_ASSERT_SIZE(VEXUAPI_IDENTIFICATION, 28);

struct VEXUAPI_PLATFORM {
  DWORD size;
  DWORD device_type;
  DWORD platform_value;
};
QV_ASSERT_SIZE(VEXUAPI_PLATFORM, 12);

// Kinds of properties.
inline constexpr DWORD VEXU_PROPERTY_TEXT = 1;
inline constexpr DWORD VEXU_PROPERTY_FOLDER = 0x507004;    // Like "C:\predefmessages\".
inline constexpr DWORD VEXU_PROPERTY_NUMBERED = 0x106004;  // Asked for without a name.
inline constexpr DWORD VEXU_PROPERTY_SERVICE = 0x108004;
inline constexpr DWORD VEXU_PROPERTY_SERVICE_VALUE = 0x308004;
inline constexpr DWORD VEXU_PROPERTY_SERVICE_LIST = 0x808004;

struct VEXUAPI_PROPERTY {
  DWORD size;
  DWORD kind;
  const WCHAR* name;
  DWORD status;  // Out: 0 when the phone has answered.
  BSTR value;    // Out.
};
QV_ASSERT_SIZE(VEXUAPI_PROPERTY, 20);

struct VEXUAPI_PROPERTY_REQUEST {
  DWORD size;
  DWORD count;
  VEXUAPI_PROPERTY* properties;  // Ended by one of size 0, which is not counted.
};
QV_ASSERT_SIZE(VEXUAPI_PROPERTY_REQUEST, 12);

// ---- File system ------------------------------------------------------------------------------
//
// The root is two backslashes, and its folders are the memories: "\\C:\Data\a.txt". Names compare
// without regard to case. A folder argument may lack or double its backslashes, and null is the
// session's current folder. A name may have folders in front. Without a folder it may also be a
// whole path, when it begins at the root or with a drive; within a folder such a name is refused.
// A folder path that is handed out begins with two backslashes and ends with one.

using VEXU_SESSION = struct VexuSession*;
using VEXU_FIND = struct VexuFind*;

// Added to the media word to open a session for backup requests.
inline constexpr DWORD VEXU_MEDIA_BACKUP_SESSION = 0x1000000;

inline constexpr DWORD VEXU_CALLBACK_ON = 0;
inline constexpr DWORD VEXU_CALLBACK_OFF = 1;
inline constexpr DWORD VEXU_REGISTER = 16;
inline constexpr DWORD VEXU_UNREGISTER = 32;

inline constexpr DWORD VEXU_FIND_FRESH = 0;
inline constexpr DWORD VEXU_FIND_CACHED = 0x80;

inline constexpr DWORD VEXU_DELETE_WITH_FILES = 1;

inline constexpr DWORD VEXU_COPY_TO_PC = 0x02;
inline constexpr DWORD VEXU_COPY_TO_PHONE = 0x04;
inline constexpr DWORD VEXU_COPY_OVERWRITE = 0x10;
inline constexpr DWORD VEXU_COPY_PC_PATH_IS_FILE = 0x20;

inline constexpr DWORD VEXU_LIST_SUB_FOLDERS = 2;  // The direct ones, without files.
inline constexpr DWORD VEXU_LIST_TREE = 4;
inline constexpr DWORD VEXU_LIST_FILES = 10;  // The folder's own.
inline constexpr DWORD VEXU_LIST_TREE_WITH_FILES = 12;

// The operations that report progress.
inline constexpr DWORD VEXU_OPERATION_MOVE = 0x100;
inline constexpr DWORD VEXU_OPERATION_COPY = 0x200;
inline constexpr DWORD VEXU_OPERATION_READ = 0x800;
inline constexpr DWORD VEXU_OPERATION_WRITE = 0x1000;
inline constexpr DWORD VEXU_OPERATION_LISTING = 0x10000;
inline constexpr DWORD VEXU_PROGRESS_DONE = 257;  // In place of a percentage.

inline constexpr ULONGLONG VEXU_BYTES_UNKNOWN = ~ULONGLONG{0};

// A folder as a find gives it.
struct VEXUAPI_FOLDER_INFO {
  BSTR name;
  DWORD attributes;
  FILETIME modified;
  DWORD reserved;
  BSTR memory_type;
};
QV_ASSERT_SIZE(VEXUAPI_FOLDER_INFO, 24);
QV_ASSERT_OFFSET(VEXUAPI_FOLDER_INFO, memory_type, 20);

// A folder as a listing gives it.
struct VEXUAPI_FOLDER_DETAILS {
  DWORD size;
  BSTR name;
  BSTR location;  // The path of the folder that contains it.
  DWORD attributes;
  FILETIME modified;
  DWORD reserved1;
  BSTR memory_type;  // "DEV", "MMC" and the like; null where the phone names none.
  DWORD reserved2[8];
  DWORD tree_file_count;
  DWORD reserved3;
  ULONGLONG tree_bytes;
};
QV_ASSERT_OFFSET(VEXUAPI_FOLDER_DETAILS, modified, 16);
QV_ASSERT_OFFSET(VEXUAPI_FOLDER_DETAILS, memory_type, 28);
QV_ASSERT_OFFSET(VEXUAPI_FOLDER_DETAILS, tree_file_count, 64);
QV_ASSERT_OFFSET(VEXUAPI_FOLDER_DETAILS, tree_bytes, 72);

struct VEXUAPI_FOLDER_CONTENT {
  DWORD size;
  VEXUAPI_FOLDER_DETAILS* folder;
  BSTR path;  // Of the folder itself.
  DWORD file_count;
  VEXUAPI_FILE_INFO* files;
  DWORD sub_folder_count;
  VEXUAPI_FOLDER_CONTENT* sub_folders;
  VEXUAPI_FOLDER_CONTENT* parent;
  DWORD reserved;
};
QV_ASSERT_SIZE(VEXUAPI_FOLDER_CONTENT, 36);
QV_ASSERT_OFFSET(VEXUAPI_FOLDER_CONTENT, parent, 28);

QV_ASSERT_SIZE(VEXUAPI_FILE_INFO, 24);
QV_ASSERT_OFFSET(VEXUAPI_FILE_INFO, size, 16);

// Answers 0, or QV_ERR_CANCELLED to end the running call.
using VEXU_PROGRESS_CALLBACK = DWORD(QVCALL*)(DWORD operation, DWORD percent, DWORD, DWORD);

class CVEXUDeviceNotify;
class CVEXUFSNotify;
class IFSAPINotify;

extern "C" {

DWORD QVCALL VEXUGetAPIVersion();
QVRESULT QVCALL VEXUInitialize(DWORD version, DWORD parameter, DWORD reserved);
QVRESULT QVCALL VEXUUninitialize(DWORD reserved);

// Both allocations answer null when memory is short.
BSTR QVCALL VEXUAllocString(const WCHAR* text);
QVRESULT QVCALL VEXUFreeString(BSTR text);
BYTE* QVCALL VEXUAllocMemory(DWORD bytes);
QVRESULT QVCALL VEXUFreeMemory(BYTE* buffer);

QVRESULT QVCALL VEXUInitDeviceManagement(DWORD version, DWORD reserved);
QVRESULT QVCALL VEXUUninitDeviceManagement(DWORD reserved);
QVRESULT QVCALL VEXUOpenDeviceManager(VEXU_MANAGER* manager);
QVRESULT QVCALL VEXUCloseDeviceManager(VEXU_MANAGER manager);
QVRESULT QVCALL VEXUGetDevice(VEXU_MANAGER manager, const WCHAR* device_id, VEXUAPI_DEVICE* device);
QVRESULT QVCALL VEXUFreeDevices(DWORD count, VEXUAPI_DEVICE* devices);

// The caller presets the record's size word.
QVRESULT QVCALL VEXUGetDeviceInfo(VEXU_MANAGER manager, const WCHAR* device_id, DWORD kind,
                                  void* record);
QVRESULT QVCALL VEXUFreeDeviceInfo(DWORD kind, void* record);
QVRESULT QVCALL VEXURegisterDeviceListener(DWORD state, CVEXUDeviceNotify* listener);

// QV_MEDIA_ANY in `media` is replaced by the medium chosen.
QVRESULT QVCALL VEXUOpenFileSystem(const WCHAR* device_id, DWORD* media, VEXU_SESSION* session,
                                   DWORD* connection_id);
QVRESULT QVCALL VEXUCloseFileSystem(VEXU_SESSION session);
QVRESULT QVCALL VEXURefreshFileSystem(VEXU_SESSION session);

// Ends the session's running call with QV_ERR_CANCELLED. Any thread may call it.
QVRESULT QVCALL VEXUCancel(VEXU_SESSION session);

QVRESULT QVCALL VEXURegisterFSCallback(VEXU_SESSION session, DWORD on_or_off,
                                       VEXU_PROGRESS_CALLBACK callback);
QVRESULT QVCALL VEXURegisterFSNotifyIF(VEXU_SESSION session, DWORD state, IFSAPINotify* notify);
QVRESULT QVCALL VEXURegisterFSListener(VEXU_SESSION session, DWORD state, CVEXUFSNotify* listener);

// The types are separated by commas. A null type is the first memory.
QVRESULT QVCALL VEXUGetMemoryTypes(VEXU_SESSION session, BSTR* types);
QVRESULT QVCALL VEXUGetMemoryValues(VEXU_SESSION session, const WCHAR* type, ULONGLONG* free_bytes,
                                    ULONGLONG* total_bytes, ULONGLONG* used_bytes);

QVRESULT QVCALL VEXUSetCurrentFolder(VEXU_SESSION session, const WCHAR* folder);
QVRESULT QVCALL VEXUGetCurrentFolder(VEXU_SESSION session, BSTR* folder);

// Files and folders have a cursor each, which ends with QV_ERR_NO_MORE_ITEMS.
QVRESULT QVCALL VEXUFindBegin(VEXU_SESSION session, DWORD options, VEXU_FIND* find,
                              const WCHAR* folder);
QVRESULT QVCALL VEXUFindNextFolder(VEXU_FIND find, VEXUAPI_FOLDER_INFO* info);
QVRESULT QVCALL VEXUFindNextFile(VEXU_FIND find, VEXUAPI_FILE_INFO* info);
QVRESULT QVCALL VEXUFindEnd(VEXU_FIND find);
QVRESULT QVCALL VEXUFreeFolderInfo(VEXUAPI_FOLDER_INFO* info);
QVRESULT QVCALL VEXUFreeFileInfo(VEXUAPI_FILE_INFO* info);

// A null folder is the root here. The caller presets the size word, and does not move the record.
QVRESULT QVCALL VEXUGetFolderListing(VEXU_SESSION session, DWORD options, DWORD reserved1,
                                     const WCHAR* folder, VEXUAPI_FOLDER_CONTENT* listing,
                                     DWORD reserved2);
QVRESULT QVCALL VEXUFreeFolderListing(VEXUAPI_FOLDER_CONTENT* listing);

// Creates one level. A folder that has sub-folders is never deleted (QV_ERR_FOLDER_REFUSED).
QVRESULT QVCALL VEXUCreateFolder(VEXU_SESSION session, const WCHAR* name, const WCHAR* parent);
QVRESULT QVCALL VEXUDeleteFolder(VEXU_SESSION session, const WCHAR* name, DWORD options,
                                 const WCHAR* parent);
QVRESULT QVCALL VEXURenameFolder(VEXU_SESSION session, const WCHAR* name, const WCHAR* new_name,
                                 const WCHAR* parent);

QVRESULT QVCALL VEXUGetFileInfo(VEXU_SESSION session, const WCHAR* name, VEXUAPI_FILE_INFO* info,
                                const WCHAR* folder);
QVRESULT QVCALL VEXUDeleteFile(VEXU_SESSION session, const WCHAR* name, const WCHAR* folder);

// One of `source` and `target` is a phone folder. The other is a PC folder when it ends with a
// backslash or exists as one, and otherwise the PC file. The copy keeps the modification time.
QVRESULT QVCALL VEXUCopyFile(VEXU_SESSION session, DWORD flags, const WCHAR* name,
                             const WCHAR* source, const WCHAR* target);

// A read takes the name from `info` and fills in the rest. A write overwrites, and takes the time
// as local time, or 0 as now.
//
// Without a folder, and with the MIME type of one of the phone's services, both go to that service.
// Such a read may bring a request of `info->size` bytes in `*buffer`, which the reply replaces.
QVRESULT QVCALL VEXUReadFile(VEXU_SESSION session, VEXUAPI_FILE_INFO* info, BYTE** buffer,
                             DWORD reserved, const WCHAR* folder);
QVRESULT QVCALL VEXUWriteFile(VEXU_SESSION session, const VEXUAPI_FILE_INFO* info, const BYTE* data,
                              const WCHAR* folder);

}  // extern "C"

// ---- Listeners. The order of their virtual functions is part of the binary interface. ----------

// Hears of every phone.
class CVEXUDeviceNotify {
 public:
  virtual void DeviceNotify0(const WCHAR* /*device_id*/, DWORD /*status*/) {}
  virtual void DeviceNotify1(const WCHAR* /*device_id*/, DWORD /*status*/) {}
  virtual void DeviceRemoved(const WCHAR* device_id, DWORD status) = 0;
  virtual void DeviceNotify3(const WCHAR* /*device_id*/, DWORD /*status*/) {}

  QVRESULT StartListening() { return VEXURegisterDeviceListener(VEXU_REGISTER, this); }
  QVRESULT StopListening() { return VEXURegisterDeviceListener(VEXU_UNREGISTER, this); }

 protected:
  ~CVEXUDeviceNotify() = default;
};

// Hears of one session's transfers and of its connection.
class CVEXUFSNotify {
 public:
  // Answers 0, or QV_ERR_CANCELLED to end the running call.
  virtual DWORD OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) = 0;

  // The status lies between QV_ERR_DEVICE_DISCONNECTED and QV_ERR_CONNECTION_RESUMED.
  virtual DWORD OnFileEvent(DWORD /*status*/) { return 0; }

  QVRESULT StartListening(VEXU_SESSION session) {
    return VEXURegisterFSListener(session, VEXU_REGISTER, this);
  }
  QVRESULT StopListening(VEXU_SESSION session) {
    return VEXURegisterFSListener(session, VEXU_UNREGISTER, this);
  }

 protected:
  ~CVEXUFSNotify() = default;
};

// Hears that one session has lost its phone.
class IFSAPINotify {
 public:
  virtual DWORD FSNotify0(DWORD, DWORD, DWORD, DWORD) { return 0; }
  virtual DWORD ConnectionLost(DWORD status) = 0;
  virtual DWORD FSNotify2(DWORD, DWORD, DWORD, DWORD) { return 0; }

 protected:
  ~IFSAPINotify() = default;
};
