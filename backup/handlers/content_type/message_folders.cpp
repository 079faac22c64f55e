#include "backup/handlers/content_type/message_folders.h"

namespace qvapi {

MessageTargets::MessageTargets(const Folder& root) {
  for (const Folder& folder : root.subfolders) {
    top_level_.insert(folder.id);
    if (folder.id != CA_MESSAGE_FOLDER_USER_FOLDERS || !user_folders_.empty()) continue;
    for (const Folder& user : folder.subfolders) user_folders_.emplace_back(user.name, user.id);
  }
}

std::optional<DWORD> MessageTargets::FindUserFolder(StringView name) const {
  for (const auto& [folder_name, id] : user_folders_) {
    if (folder_name == name) return id;
  }
  return std::nullopt;
}

std::optional<DWORD> MessageTargets::Fallback(DWORD first) const {
  const DWORD second =
      first == CA_MESSAGE_FOLDER_ARCHIVE ? CA_MESSAGE_FOLDER_DRAFTS : CA_MESSAGE_FOLDER_ARCHIVE;
  if (Has(first)) return first;
  if (Has(second)) return second;
  return std::nullopt;
}

std::optional<DWORD> MessageTargets::TargetOf(DWORD stored_id, StringView name) const {
  if (stored_id == CA_MESSAGE_FOLDER_USER_FOLDERS && Has(stored_id)) {
    return Fallback().value_or(stored_id);
  }
  if (Has(stored_id)) return stored_id;
  if (IsUserFolderId(stored_id)) {
    if (const std::optional<DWORD> found = FindUserFolder(name)) return found;
    return Fallback();
  }
  if (stored_id == CA_MESSAGE_FOLDER_ARCHIVE || stored_id == CA_MESSAGE_FOLDER_USER_FOLDERS) {
    return Fallback();
  }
  if (stored_id == CA_MESSAGE_FOLDER_DRAFTS) return Fallback(CA_MESSAGE_FOLDER_DRAFTS);
  return std::nullopt;
}

}  // namespace qvapi
