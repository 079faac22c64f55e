// The user files that a backup file holds, found by what makes two files the same one.
#pragma once

#include <map>
#include <set>
#include <tuple>

#include "backup/core/file/user_file_index.h"
#include "frame/date_time.h"

namespace qvapi {

// What makes two files the same one, short of reading them: name, size and time.
using FileStamp = std::tuple<String, DWORD, uint64_t>;

inline FileStamp StampOf(StringView name, DWORD size, FILETIME time) {
  return {String(name), size, FileTimeToUInt64(time)};
}

// The user files that a backup file holds, for looking up.
class StoredFiles {
 public:
  void Add(UFFileList entries);

  bool Contains(const FileStamp& stamp) const { return stamps_.contains(stamp); }

  // The first that was added with this path, whatever its letter case and leading backslashes.
  const UFFileEntry* Find(StringView path) const;

 private:
  std::map<String, UFFileEntry> by_path_;
  std::set<FileStamp> stamps_;
};

}  // namespace qvapi
