#include "simulator/core/files/host_folders.h"

#include <algorithm>

namespace qvsim {

namespace fs = std::filesystem;
using qvapi::ToLower;

std::optional<String> HostFolders::Find(const fs::path& folder, StringView name) {
  const auto known = indexes_.find(folder);
  const bool current =
      known != indexes_.end() && known->second.stamp == fs::last_write_time(folder);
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
  known->second.stamp = fs::last_write_time(known->first);
}

void HostFolders::Removed(const fs::path& entry) {
  indexes_.erase(entry);
  const auto known = indexes_.find(entry.parent_path());
  if (known == indexes_.end()) return;
  known->second.names.erase(ToLower(FromHostPath(entry.filename())));
  known->second.stamp = fs::last_write_time(known->first);
}

HostFolders::Index& HostFolders::Read(const fs::path& folder) {
  Index index{.stamp = fs::last_write_time(folder)};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const String name = FromHostPath(entry.path().filename());
    index.names.emplace(ToLower(name), name);
  }
  return indexes_[folder] = std::move(index);
}

int64_t HostTime(const fs::path& entry) {
  const auto time = std::chrono::file_clock::to_sys(fs::last_write_time(entry));
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

void SetHostTime(const fs::path& file, int64_t seconds) {
  constexpr int64_t kLatest = 0xFFFFFFFF;  // A phone's clock runs from 1970 to 2106.
  const std::chrono::sys_seconds time(
      std::chrono::seconds(std::clamp<int64_t>(seconds, 0, kLatest)));
  fs::last_write_time(file, std::chrono::file_clock::from_sys(time));
}

uint64_t BytesBelow(const fs::path& folder) {
  uint64_t bytes = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

}  // namespace qvsim
