// The folders of messages and bookmarks as their sections hold them: one sub-section each.
#pragma once

#include <set>

#include "backup/handlers/content_type/records.h"
#include "content/core/folder_tree.h"

namespace qvapi {

// A folder sub-section of the file, read whole before the phone is touched.
template <class Record>
struct StoredFolder {
  DWORD id = 0;
  String name;  // Of a bookmark folder: its path.
  std::vector<Record> records;
};

// Whether a message folder id is one of the user's own.
constexpr bool IsUserFolderId(DWORD id) { return (id & 0xFF00) != 0; }

// The phone's message folders that a restore writes into.
class MessageTargets {
 public:
  explicit MessageTargets(const Folder& root);

  // The phone folder for a stored folder, or nothing.
  std::optional<DWORD> TargetOf(DWORD stored_id, StringView name) const;

  // The user folder of that name, compared exactly.
  std::optional<DWORD> FindUserFolder(StringView name) const;

  // Of the stored folders that a restore does not write into, the outbox: writing would send.
  static bool IsSkipped(DWORD stored_id) { return stored_id == CA_MESSAGE_FOLDER_OUTBOX; }

  // The archive, else the drafts, else nothing.
  std::optional<DWORD> Fallback(DWORD first = CA_MESSAGE_FOLDER_ARCHIVE) const;

 private:
  bool Has(DWORD id) const { return top_level_.count(id) != 0; }

  std::set<DWORD> top_level_;
  std::vector<std::pair<String, DWORD>> user_folders_;
};

}  // namespace qvapi
