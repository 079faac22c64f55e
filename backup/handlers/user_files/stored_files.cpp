#include "backup/handlers/user_files/stored_files.h"

namespace qvapi {
namespace {

String KeyOf(StringView path) {
  return ToLower(path.substr(std::min(path.find_first_not_of('\\'), path.size())));
}

}  // namespace

void StoredFiles::Add(UFFileList entries) {
  for (UFFileEntry& entry : entries) {
    stamps_.insert(StampOf(entry.name, entry.size, entry.time));
    String key = KeyOf(entry.path());
    by_path_.try_emplace(std::move(key), std::move(entry));
  }
}

const UFFileEntry* StoredFiles::Find(StringView path) const {
  const auto found = by_path_.find(KeyOf(path));
  return found == by_path_.end() ? nullptr : &found->second;
}

}  // namespace qvapi
