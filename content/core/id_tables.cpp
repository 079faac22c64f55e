#include "content/core/id_tables.h"

#include "frame/failure.h"

namespace qvapi {
namespace {

template <class Record>
Record RequireKnown(std::optional<Record> record) {
  if (!record) ThrowError(QV_ERR_INVALID_PARAMETER);
  return std::move(*record);
}

}  // namespace

CFolderIDTable::IdentifierKey CFolderIDTable::KeyOf(const CA_ITEM_ID& item_id) {
  return {item_id.device_key, item_id.content_type, item_id.reserved, GetUidFromItemId(item_id)};
}

template <class Key>
std::optional<CFolderIDTable::Position> CFolderIDTable::First(const Index<Key>& index,
                                                              const Key& key) {
  const auto found = index.lower_bound({key, 0});
  if (found == index.end() || found->first != key) return std::nullopt;
  return found->second;
}

void CFolderIDTable::Clear() {
  const std::lock_guard lock(mutex_);
  folders_.clear();
  by_id_.clear();
  by_path_.clear();
  by_identifier_.clear();
}

void CFolderIDTable::AddFolder(CFolderIDData folder) {
  const std::lock_guard lock(mutex_);
  const Position position = next_position_++;
  const CFolderIDData& added = folders_[position] = std::move(folder);
  by_id_.emplace(added.id, position);
  by_path_.emplace(added.path, position);
  by_identifier_.emplace(KeyOf(added.item_id), position);
}

bool CFolderIDTable::Remove(DWORD id) {
  const std::lock_guard lock(mutex_);
  const std::optional<Position> position = First(by_id_, id);
  if (!position) return false;
  const CFolderIDData& folder = folders_.at(*position);
  by_path_.erase({folder.path, *position});
  by_identifier_.erase({KeyOf(folder.item_id), *position});
  by_id_.erase({id, *position});
  folders_.erase(*position);
  return true;
}

bool CFolderIDTable::SetTypeWord(DWORD id, DWORD type_word) {
  const std::lock_guard lock(mutex_);
  const std::optional<Position> position = First(by_id_, id);
  if (position) folders_.at(*position).type_word = type_word;
  return position.has_value();
}

bool CFolderIDTable::SetFolderPath(DWORD id, StringView path) {
  const std::lock_guard lock(mutex_);
  const std::optional<Position> position = First(by_id_, id);
  if (!position) return false;
  CFolderIDData& folder = folders_.at(*position);
  by_path_.erase({folder.path, *position});
  folder.path = path;
  by_path_.emplace(folder.path, *position);
  return true;
}

std::optional<CFolderIDData> CFolderIDTable::Find(DWORD id) const {
  const std::lock_guard lock(mutex_);
  const std::optional<Position> position = First(by_id_, id);
  return position ? std::optional(folders_.at(*position)) : std::nullopt;
}

CFolderIDData CFolderIDTable::Get(DWORD id) const { return RequireKnown(Find(id)); }

std::optional<DWORD> CFolderIDTable::FindFolderByPath(StringView path) const {
  const std::lock_guard lock(mutex_);
  const std::optional<Position> position = First(by_path_, String(path));
  return position ? std::optional(folders_.at(*position).id) : std::nullopt;
}

std::optional<DWORD> CFolderIDTable::FindFolderByAttributes(const CA_ITEM_ID& item_id) const {
  const std::lock_guard lock(mutex_);
  const std::optional<Position> position = First(by_identifier_, KeyOf(item_id));
  return position ? std::optional(folders_.at(*position).id) : std::nullopt;
}

void CItemIDTable::Clear() {
  const std::lock_guard lock(mutex_);
  items_.clear();
}

DWORD CItemIDTable::AddItem(CItemIDData item) {
  std::erase(item.strings, String());
  const std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
  return static_cast<DWORD>(items_.size());
}

std::optional<CItemIDData> CItemIDTable::Find(DWORD id) const {
  const std::lock_guard lock(mutex_);
  if (id == 0 || id > items_.size()) return std::nullopt;
  return items_[id - 1];
}

CItemIDData CItemIDTable::Get(DWORD id) const { return RequireKnown(Find(id)); }

}  // namespace qvapi
