#include "simulator/core/pim/store.h"

#include "simulator/core/octets.h"

namespace qvsim {
namespace {

constexpr uint64_t kDefaultCapacity = 100'000;

std::vector<const PimContent*>& Contents() {
  static std::vector<const PimContent*> contents;
  return contents;
}

// Whether `path` names a folder within `folder`.
bool IsWithin(StringView path, StringView folder) {
  return path.size() > folder.size() && qvapi::StartsWithIgnoreCase(path, folder) &&
         path[folder.size()] == '\\';
}

PimItem ItemOf(const Rows& row) {
  return {static_cast<uint64_t>(row.Integer(0)), row.Blob(1), static_cast<uint64_t>(row.Integer(2)),
          row.Word(3)};
}

}  // namespace

PimContent::PimContent(DWORD bit, std::string name, DWORD database_mode, std::string mime_type,
                       StoreOf store_of)
    : bit(bit),
      name(std::move(name)),
      database_mode(database_mode),
      mime_type(std::move(mime_type)),
      store_of(store_of) {
  Contents().push_back(this);
}

const std::vector<const PimContent*>& PimContent::All() { return Contents(); }

const PimContent* PimContent::Find(DWORD bit) {
  for (const PimContent* content : Contents()) {
    if (content->bit == bit) return content;
  }
  return nullptr;
}

std::string PimContent::ProfileKey(std::string_view value) const {
  return "pim." + name + "." + std::string(value);
}

PimTable::PimTable(Phone& phone, const std::string& name)
    : database_(phone.database()), name_(name) {
  // The totals are kept beside the items, since counting rows takes as long as reading them.
  database_.Execute(R"(
      CREATE TABLE IF NOT EXISTS pim_items (
          position INTEGER PRIMARY KEY, store TEXT, uid INTEGER, body BLOB, folder INTEGER,
          format INTEGER, UNIQUE (store, uid));
      CREATE INDEX IF NOT EXISTS pim_items_in_order ON pim_items (store, position);
      CREATE INDEX IF NOT EXISTS pim_items_by_folder ON pim_items (store, folder, position);
      CREATE TABLE IF NOT EXISTS pim_totals (
          store TEXT PRIMARY KEY, items INTEGER DEFAULT 0, last_uid INTEGER DEFAULT 0);)");
  database_.Run("INSERT OR IGNORE INTO pim_totals (store) VALUES (?)", name_);
}

std::vector<PimItem> PimTable::All() {
  std::vector<PimItem> items;
  Rows rows = database_.Query(
      "SELECT uid, body, folder, format FROM pim_items WHERE store = ? ORDER BY position", name_);
  while (rows.Next()) items.push_back(ItemOf(rows));
  return items;
}

std::vector<uint64_t> PimTable::Uids(std::optional<uint64_t> folder) {
  std::vector<uint64_t> uids;
  Rows rows =
      folder
          ? database_.Query(
                "SELECT uid FROM pim_items WHERE store = ? AND folder = ? ORDER BY position", name_,
                *folder)
          : database_.Query("SELECT uid FROM pim_items WHERE store = ? ORDER BY position", name_);
  while (rows.Next()) uids.push_back(static_cast<uint64_t>(rows.Integer(0)));
  return uids;
}

std::optional<PimItem> PimTable::Find(uint64_t uid) {
  Rows rows = database_.Query(
      "SELECT uid, body, folder, format FROM pim_items WHERE store = ? AND uid = ?", name_, uid);
  return rows.Next() ? std::optional(ItemOf(rows)) : std::nullopt;
}

size_t PimTable::Count() {
  return static_cast<size_t>(
      *database_.Integer("SELECT items FROM pim_totals WHERE store = ?", name_));
}

uint64_t PimTable::Put(PimItem item, Uid uid) {
  Transaction transaction(database_);
  if (item.uid == 0 && uid == Uid::kChooseForZero) {
    item.uid = static_cast<uint64_t>(
        *database_.Integer("SELECT last_uid + 1 FROM pim_totals WHERE store = ?", name_));
  }
  if (database_.Run(
          "UPDATE pim_items SET body = ?, folder = ?, format = ? WHERE store = ? AND uid = ?",
          item.body, item.folder, item.format, name_, item.uid) == 0) {
    database_.Run("INSERT INTO pim_items VALUES (NULL, ?, ?, ?, ?, ?)", name_, item.uid, item.body,
                  item.folder, item.format);
    database_.Run(
        "UPDATE pim_totals SET items = items + 1, last_uid = max(last_uid, ?) WHERE store = ?",
        item.uid, name_);
  }
  transaction.Commit();
  return item.uid;
}

bool PimTable::Delete(uint64_t uid) {
  Transaction transaction(database_);
  const int deleted =
      database_.Run("DELETE FROM pim_items WHERE store = ? AND uid = ?", name_, uid);
  database_.Run("UPDATE pim_totals SET items = items - ? WHERE store = ?", deleted, name_);
  transaction.Commit();
  return deleted != 0;
}

TableStore::TableStore(Phone& phone, DWORD content_bit)
    : phone_(phone), content_(*PimContent::Find(content_bit)), table_(phone, content_.name) {}

std::optional<uint64_t> TableStore::Apply(const PimChange& change) {
  const auto lock = phone_.Lock();
  const auto store = [&] {
    const bool adds = change.action == PIM_ACTION_ADD_ITEM;
    Bytes body = ParsePayload([&] { return Accept(change.payload, adds ? 0 : change.uid); });
    return table_.Put({.uid = change.uid, .body = std::move(body), .format = change.format},
                      adds ? PimTable::Uid::kChooseForZero : PimTable::Uid::kKeep);
  };
  switch (change.action) {
    case PIM_ACTION_ADD_ITEM:
      if (table_.Count() >=
          phone_.profile().Number(content_.ProfileKey("capacity"), kDefaultCapacity)) {
        Refuse(PIM_E_STORE_FULL);
      }
      return store();
    case PIM_ACTION_REPLACE_ITEM:
      if (!Has(change.uid)) Refuse(PIM_E_NOT_FOUND);
      return store();
    case PIM_ACTION_DELETE_ITEM:
      if (!table_.Delete(change.uid)) Refuse(PIM_E_NOT_FOUND);
      return change.uid;
    default:
      Refuse(QV_ERR_STORE_NOT_SUPPORTED);
  }
}

FolderStore::FolderStore(Phone& phone, const std::string& items, const std::string& folders)
    : phone_(phone), items_(phone, items), folders_(phone, folders) {}

std::vector<PimFolder> FolderStore::Folders() {
  std::vector<PimFolder> folders;
  for (const PimItem& row : folders_.All()) folders.push_back({FromUtf16(row.body), row.uid});
  return folders;
}

std::optional<uint64_t> FolderStore::FindFolder(StringView path) {
  for (const PimFolder& folder : Folders()) {
    if (qvapi::EqualsIgnoreCase(folder.path, path)) return folder.number;
  }
  return std::nullopt;
}

uint64_t FolderStore::RequireFolder(StringView path) {
  const std::optional<uint64_t> number = FindFolder(path);
  if (!number) Refuse(PIM_E_NOT_FOUND);
  return *number;
}

std::optional<uint64_t> FolderStore::Apply(const PimChange& change) {
  const auto lock = phone_.Lock();
  switch (change.action) {
    case PIM_ACTION_ADD_ITEM:
      return AddItem(change);
    case PIM_ACTION_REPLACE_ITEM:
      return ReplaceItem(change);
    case PIM_ACTION_DELETE_ITEM:
      if (!items_.Delete(change.uid)) Refuse(PIM_E_NOT_FOUND);
      return change.uid;
    case PIM_ACTION_CREATE_FOLDER:
      CreateFolder(change.argument);
      return std::nullopt;
    case PIM_ACTION_DELETE_FOLDER:
      DeleteFolder(change.path);
      return std::nullopt;
    case PIM_ACTION_RENAME_FOLDER:
      RenameFolder(change.path, change.argument);
      return std::nullopt;
    default:
      Refuse(QV_ERR_STORE_NOT_SUPPORTED);
  }
}

void FolderStore::DeleteFolder(StringView path) {
  CheckFolderDeletion(path);
  for (const PimFolder& folder : Folders()) {
    if (!qvapi::EqualsIgnoreCase(folder.path, path) && !IsWithin(folder.path, path)) continue;
    for (const uint64_t uid : items_.Uids(folder.number)) items_.Delete(uid);
    folders_.Delete(folder.number);
  }
}

void FolderStore::RenameFolder(StringView path, StringView new_path) {
  CheckFolderRenaming(path, new_path);
  for (const PimFolder& folder : Folders()) {
    if (!qvapi::EqualsIgnoreCase(folder.path, path) && !IsWithin(folder.path, path)) continue;
    const String renamed = Concat(new_path, StringView(folder.path).substr(path.size()));
    folders_.Put({.uid = folder.number, .body = ToUtf16(renamed)});
  }
}

}  // namespace qvsim
