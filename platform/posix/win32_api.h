// The part of Win32 that QVAPI uses, for Linux. Include "platform/win32.h", not this file.
//
// Each call behaves as Windows documents it, and any thread may make it. Comments here name only
// the differences. A parameter without a name is ignored.
#pragma once

#include <qvapi/types.h>

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define TRUE 1
#define FALSE 0

using UINT = unsigned int;
using ULONG = uint32_t;
using SIZE_T = size_t;
using ULONG_PTR = uintptr_t;
using LPVOID = void*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using HANDLE = void*;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(intptr_t{-1}))

struct LARGE_INTEGER {
  LONGLONG QuadPart;
};

extern "C" {

// ---- Errors -----------------------------------------------------------------------------------

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
inline constexpr LONG ERROR_NO_MORE_FILES = 18;
inline constexpr LONG ERROR_WRITE_PROTECT = 19;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_READ_FAULT = 30;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_HANDLE_EOF = 38;
inline constexpr LONG ERROR_HANDLE_DISK_FULL = 39;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr LONG ERROR_INVALID_NAME = 123;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_NEGATIVE_SEEK = 131;
inline constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_DIRECTORY = 267;
inline constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Memory -----------------------------------------------------------------------------------

inline constexpr DWORD HEAP_ZERO_MEMORY = 0x08;

// A block that the heap does not hold is refused by every call, and is never touched.
HANDLE GetProcessHeap();
HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T);
BOOL HeapDestroy(HANDLE heap);
void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD, void* block);
SIZE_T HeapSize(HANDLE heap, DWORD, const void* block);
BOOL HeapValidate(HANDLE heap, DWORD, const void* block);
void* LocalFree(void* block);

using FARPROC = intptr_t (*)();

// Each costs a system call for every page of the range.
BOOL IsBadReadPtr(const void* address, SIZE_T bytes);
BOOL IsBadWritePtr(void* address, SIZE_T bytes);
BOOL IsBadCodePtr(FARPROC address);

// ---- Debugging --------------------------------------------------------------------------------

// No debugger attaches here: a test listens instead (posix::ListenAsDebugger), and while one does,
// IsDebuggerPresent answers TRUE and OutputDebugStringW hands it the text.
BOOL IsDebuggerPresent();
void OutputDebugStringW(const WCHAR* text);

// ---- Events, threads and waits ----------------------------------------------------------------

using PSECURITY_DESCRIPTOR = void*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

inline constexpr DWORD SDDL_REVISION_1 = 1;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// The descriptor is released with LocalFree. Nothing enforces it: named events are one user's.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(const WCHAR* text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          ULONG* size);

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL signalled, const WCHAR* name);
HANDLE OpenEventW(DWORD, BOOL, const WCHAR* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

using LPTHREAD_START_ROUTINE = DWORD (*)(void*);

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE routine, void* argument,
                    DWORD, DWORD* thread_id);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);

// Unnamed, with a single relative due time and no routine.
using PTIMERAPCROUTINE = void (*)(void* argument, DWORD low, DWORD high);
HANDLE CreateWaitableTimerW(SECURITY_ATTRIBUTES*, BOOL manual_reset, const WCHAR* name);
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE routine,
                      void* argument, BOOL resume);

// Events, timers and threads can be waited for. `wait_all` must be FALSE.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// ---- Registry ---------------------------------------------------------------------------------

using HKEY = struct OpaqueKey*;
using LSTATUS = LONG;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t{0x80000000}))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t{0x80000001}))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t{0x80000002}))

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LSTATUS RegOpenKeyExW(HKEY parent, const WCHAR* path, DWORD, REGSAM access, HKEY* key);
LSTATUS RegCreateKeyExW(HKEY parent, const WCHAR* path, DWORD, WCHAR*, DWORD, REGSAM access,
                        SECURITY_ATTRIBUTES*, HKEY* key, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegDeleteTreeW(HKEY parent, const WCHAR* path);
LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size);
LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name);

// ---- Modules and resources --------------------------------------------------------------------

using HMODULE = struct OpaqueModule*;
using HINSTANCE = HMODULE;
using HRSRC = struct OpaqueResource*;
using HGLOBAL = void*;

#define MAKEINTRESOURCEW(id) (reinterpret_cast<WCHAR*>(uintptr_t{static_cast<WORD>(id)}))

inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x02;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x02;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x04;

// "X.dll" stands for libX.so. A name without a folder is looked for beside this layer.
HMODULE LoadLibraryW(const WCHAR* name);
HMODULE LoadLibraryA(const char* name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);  // Not by ordinal.
HMODULE GetModuleHandleW(const WCHAR* name);
BOOL GetModuleHandleExW(DWORD flags, const WCHAR* name_or_address, HMODULE* module);
DWORD GetModuleFileNameW(HMODULE module, WCHAR* path, DWORD capacity);

// For the files that qv_add_resource_file makes (cmake/resources.cmake).
HRSRC FindResourceW(HMODULE module, const WCHAR* name, const WCHAR* type);
HGLOBAL LoadResource(HMODULE, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE, HRSRC resource);

// ---- Files and folders ------------------------------------------------------------------------

inline constexpr int MAX_PATH = 260;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x0020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x0100;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x0400;  // A symbolic link.
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

// Only what tells one file from another.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

struct WIN32_FIND_DATAW : WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwReserved0;  // The reparse tag of a reparse point.
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
};

inline constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;

// Whether the tag names a link to another file or folder.
constexpr bool IsReparseTagNameSurrogate(DWORD tag) { return (tag & 0x20000000) != 0; }

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*,
                   DWORD disposition, DWORD flags_and_attributes, HANDLE);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* bytes_read, std::nullptr_t);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* bytes_written, std::nullptr_t);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD origin);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* accessed, const FILETIME* written);

DWORD GetFileAttributesW(const WCHAR* path);
BOOL GetFileAttributesExW(const WCHAR* path, GET_FILEEX_INFO_LEVELS, void* attribute_data);
BOOL SetFileAttributesW(const WCHAR* path, DWORD attributes);
BOOL DeleteFileW(const WCHAR* path);
BOOL CopyFileW(const WCHAR* source, const WCHAR* target, BOOL fail_if_exists);
BOOL MoveFileW(const WCHAR* source, const WCHAR* target);
BOOL MoveFileExW(const WCHAR* source, const WCHAR* target, DWORD flags);
BOOL CreateDirectoryW(const WCHAR* path, SECURITY_ATTRIBUTES*);
BOOL RemoveDirectoryW(const WCHAR* path);

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE find);

DWORD GetTempPathW(DWORD capacity, WCHAR* path);
UINT GetTempFileNameW(const WCHAR* folder, const WCHAR* prefix, UINT unique, WCHAR* path);

// ---- Time -------------------------------------------------------------------------------------

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

void GetSystemTimeAsFileTime(FILETIME* now);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* file_time);
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* time);
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone);

// As on Windows, these two apply the bias that holds now, whatever the date they are given.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                     SYSTEMTIME* local);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                     SYSTEMTIME* utc);

// ---- Text -------------------------------------------------------------------------------------

// The code pages are UTF-8, 28591 to 28599, 932, 10002 and 1252, which is the default one.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* bytes, int byte_count, WCHAR* text,
                        int capacity);
int WideCharToMultiByte(UINT code_page, DWORD, const WCHAR* text, int length, char* bytes,
                        int capacity, const char* default_char, BOOL* used_default_char);
DWORD CharLowerBuffW(WCHAR* text, DWORD length);
DWORD CharUpperBuffW(WCHAR* text, DWORD length);

// ---- Environment ------------------------------------------------------------------------------

inline constexpr int MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

DWORD GetEnvironmentVariableW(const WCHAR* name, WCHAR* value, DWORD capacity);
BOOL SetEnvironmentVariableW(const WCHAR* name, const WCHAR* value);
BOOL GetComputerNameW(WCHAR* name, DWORD* size);
HRESULT SHGetFolderPathW(void*, int folder, HANDLE, DWORD, WCHAR* path);

}  // extern "C"
