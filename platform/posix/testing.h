// What tests can make the Linux layer do. The library never includes this file.
//
// Every setting is process-wide and holds until Reset, which qvtest::Sandbox calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/win32.h"

namespace qvapi::posix {

void Reset();

// Hears what the library tells a debugger, on the thread that tells it; an empty function stops
// listening. Unlike the settings below, it holds until it is replaced.
void ListenAsDebugger(std::function<void(std::u16string_view)> listener);

void SetTimeZone(const TIME_ZONE_INFORMATION& zone);

// With an empty name, GetComputerNameW fails.
void SetComputerName(std::u16string_view name);

inline constexpr unsigned kAlways = ~0u;

// Which of the matching calls fail: `times` of them, once `after` have succeeded.
struct Occasions {
  unsigned after = 0;
  unsigned times = kAlways;
};

enum class Call {
  kOpenKey,     // RegOpenKeyExW and RegCreateKeyExW.
  kWriteValue,  // RegSetValueExW and RegDeleteValueW.
  kCreateEvent,
  kCreateTimer,  // CreateWaitableTimerW.
  kCreateThread,
  kGetTimeZone,
  kGetTempPath,
  kGetShellFolder,

  // File calls. A copy also opens, reads and writes.
  kOpenFile,
  kReadFile,
  kWriteFile,  // WriteFile and SetEndOfFile.
  kFlushFile,
  kSetFileTime,
  kGetAttributes,
  kExamineFile,  // GetFileSizeEx and GetFileInformationByHandle, on the path that was opened.
  kSetAttributes,
  kDeleteFile,
  kCopyFile,  // Matches on either path, as does a move.
  kMoveFile,
  kCreateFolder,
  kRemoveFolder,
  kFind,  // Matches on the folder.
};

// The call fails with ERROR_ACCESS_DENIED.
void Refuse(Call call, Occasions occasions = {});

// The file call fails with `error` for each path that ends with `path_end`, in any case and with
// either separator. An empty `path_end` matches every path.
void FailFileCall(Call call, std::u16string_view path_end, DWORD error, Occasions occasions = {});

// Calls `action` with the call's paths (the second one empty for a call of one path) before each
// matching file call, as FailFileCall matches them, on the caller's thread: as a user or another
// program would act at that moment. The action may call the layer.
using FileCallAction = std::function<void(std::u16string_view path, std::u16string_view other)>;
void RunBeforeFileCall(Call call, std::u16string_view path_end, FileCallAction action,
                       Occasions occasions = {.times = 1});

// How many calls the faults of Refuse and FailFileCall have failed since ClearFaults: a sweep that
// fails the n-th call of a kind is done once a run no longer meets its fault.
unsigned FailedCallCount();

// Files can grow by this many bytes in all. The write that needs more stores what fits and fails
// with ERROR_DISK_FULL.
void FillDiskAfter(uint64_t bytes);

// A find describes each file whose path ends with `path_end` as written at `written`, as the record
// of a folder that lags behind its file can do on Windows.
void LagFindRecords(std::u16string_view path_end, FILETIME written);

// Ends what the five functions above began, and keeps the zone and the name.
void ClearFaults();

// Events, threads, keys, files and finds: LeakSanitizer cannot see a handle that was left open.
size_t OpenHandleCount();

}  // namespace qvapi::posix
