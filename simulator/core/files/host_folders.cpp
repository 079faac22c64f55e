#include "simulator/core/files/host_folders.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qvsim {

namespace fs = std::filesystem;
using qvapi::ToLower;

namespace {

constexpr int64_t kLatest = 0xFFFFFFFF;  // A phone's clock runs from 1970 to 2106.

#ifdef _WIN32
// The C runtime keeps file times in a time_t, which ends in 2038 on 32-bit Windows; the system's
// own calls do not.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksBefore1970 = 11'644'473'600 * kTicksPerSecond;

[[noreturn]] void ThrowLastError(const char* what, const fs::path& entry) {
  const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
  throw fs::filesystem_error(what, entry, error);
}

// The last write, in ticks of 100 ns from 1601.
int64_t Stamp(const fs::path& entry) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(entry.c_str(), GetFileExInfoStandard, &data)) {
    ThrowLastError("cannot read the time of", entry);
  }
  const FILETIME& time = data.ftLastWriteTime;
  return static_cast<int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

#else
int64_t Stamp(const fs::path& entry) {
  return fs::last_write_time(entry).time_since_epoch().count();
}
#endif

}  // namespace

std::optional<String> HostFolders::Find(const fs::path& folder, StringView name) {
  const auto known = indexes_.find(folder);
  const bool current = known != indexes_.end() && known->second.stamp == Stamp(folder);
  Index* index = current ? &known->second : &Read(folder);

  // A folder's time is too coarse to show every change that others make.
  const String key = ToLower(name);
  auto found = index->names.find(key);
  const bool listed = found != index->names.end();
  if (listed != fs::exists(folder / ToHostPath(listed ? found->second : name))) {
    index = &Read(folder);
    found = index->names.find(key);
  }
  if (found == index->names.end()) return std::nullopt;
  return found->second;
}

void HostFolders::Added(const fs::path& entry) {
  const auto known = indexes_.find(entry.parent_path());
  if (known == indexes_.end()) return;
  const String name = FromHostPath(entry.filename());
  known->second.names[ToLower(name)] = name;
  known->second.stamp = Stamp(known->first);
}

void HostFolders::Removed(const fs::path& entry) {
  indexes_.erase(entry);
  const auto known = indexes_.find(entry.parent_path());
  if (known == indexes_.end()) return;
  known->second.names.erase(ToLower(FromHostPath(entry.filename())));
  known->second.stamp = Stamp(known->first);
}

HostFolders::Index& HostFolders::Read(const fs::path& folder) {
  Index index{.stamp = Stamp(folder)};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const String name = FromHostPath(entry.path().filename());
    index.names.emplace(ToLower(name), name);
  }
  return indexes_[folder] = std::move(index);
}

#ifdef _WIN32
int64_t HostTime(const fs::path& entry) {
  const int64_t ticks = Stamp(entry) - kTicksBefore1970;
  return ticks / kTicksPerSecond - (ticks % kTicksPerSecond < 0);
}

void SetHostTime(const fs::path& file, int64_t seconds) {
  const int64_t ticks =
      std::clamp<int64_t>(seconds, 0, kLatest) * kTicksPerSecond + kTicksBefore1970;
  const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError("cannot open", file);
  const FILETIME time{.dwLowDateTime = static_cast<DWORD>(ticks),
                      .dwHighDateTime = static_cast<DWORD>(ticks >> 32)};
  const bool set = SetFileTime(handle, nullptr, nullptr, &time);
  CloseHandle(handle);
  if (!set) ThrowLastError("cannot set the time of", file);
}
#else
int64_t HostTime(const fs::path& entry) {
  const auto time = std::chrono::file_clock::to_sys(fs::last_write_time(entry));
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

void SetHostTime(const fs::path& file, int64_t seconds) {
  const std::chrono::sys_seconds time(
      std::chrono::seconds(std::clamp<int64_t>(seconds, 0, kLatest)));
  fs::last_write_time(file, std::chrono::file_clock::from_sys(time));
}
#endif

uint64_t BytesBelow(const fs::path& folder) {
  uint64_t bytes = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

}  // namespace qvsim
