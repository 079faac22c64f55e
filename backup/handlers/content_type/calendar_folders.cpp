#include "backup/handlers/content_type/calendar_folders.h"

#include <algorithm>
#include <optional>

namespace qvapi {
namespace {

String Lower(StringView text) {
  String lower(text);
  for (WCHAR& unit : lower) {
    if (unit < 0x80) unit = static_cast<WCHAR>(std::tolower(unit));
  }
  return lower;
}

void Assign(PhoneFolder& phone, const BackupFolder& stored) { phone.mapped.push_back(stored.id); }

std::optional<size_t> DefaultOf(const std::vector<PhoneFolder>& phone) {
  const auto found = std::ranges::find_if(phone, &PhoneFolder::is_default);
  if (found == phone.end()) return std::nullopt;
  return static_cast<size_t>(found - phone.begin());
}

}  // namespace

void MapBackupFolders(PhoneFolder& phone, bool flat, std::vector<const BackupFolder*>& left) {
  if (flat) {
    for (const BackupFolder* stored : left) Assign(phone, *stored);
    left.clear();
    return;
  }
  const String name = Lower(phone.name);
  auto taken = std::ranges::find_if(
      left, [&](const BackupFolder* stored) { return Lower(stored->name) == name; });
  if (taken == left.end() && phone.is_default) {
    taken = std::ranges::find_if(left, &BackupFolder::is_default);
  }
  if (taken == left.end()) return;
  Assign(phone, **taken);
  left.erase(taken);
}

QVRESULT CreateMissingFolders(FolderMaker& maker, std::vector<const BackupFolder*>& left,
                              std::vector<PhoneFolder>& phone) {
  const std::optional<size_t> fallback = DefaultOf(phone);
  const auto to_default = [&](const BackupFolder& stored) {
    if (fallback) Assign(phone[*fallback], stored);
  };
  std::vector<const BackupFolder*> creating;
  for (const BackupFolder* stored : left) {
    if (stored->is_default) continue;  // No default folder of the phone took it.
    if (Failed(maker.Create(stored->name))) {
      to_default(*stored);
    } else {
      creating.push_back(stored);
    }
  }
  left.clear();
  if (creating.empty()) return QV_OK;

  std::vector<FolderMaker::Made> made;
  const QVRESULT result = maker.Commit(made);
  for (size_t i = 0; i < creating.size(); ++i) {
    const BackupFolder& stored = *creating[i];
    if (Failed(result) || i >= made.size() || Failed(made[i].result)) {
      to_default(stored);
      continue;
    }
    phone.push_back({.id = made[i].folder_id, .name = stored.name, .mapped = {stored.id}});
  }
  return result;
}

}  // namespace qvapi
