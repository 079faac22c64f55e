// The phone's side of a content that the PIM access handler serves.
//
// Stores refuse with the codes of peers/pim_access.h, and a refusal changes nothing. Any thread may
// call them.
#pragma once

#include "peers/pim_access.h"
#include "simulator/core/phone_database/store.h"

namespace qvsim {

struct PimItem {
  uint64_t uid = 0;
  Bytes body = {};
  uint64_t folder = 0;  // A PimFolder's number.
  DWORD format = PIM_FORMAT_DEFAULT;
  bool operator==(const PimItem&) const = default;
};

struct PimFolder {
  String path;  // Its names joined by backslashes.
  uint64_t number = 0;
};

// What an operation object is to do.
struct PimChange {
  DWORD action = 0;  // PIM_ACTION_
  uint64_t uid = 0;  // Of an existing item.
  String path = {};  // Of an existing folder.
  String argument = {};
  DWORD format = PIM_FORMAT_NONE;
  Bytes payload = {};
};

class PimStore {
 public:
  virtual ~PimStore() = default;

  virtual std::vector<PimItem> Items() = 0;
  virtual bool Has(uint64_t uid) = 0;

  // Without the root.
  virtual std::vector<PimFolder> Folders() { return {}; }

  // An element that the handler's folder listing gives before the folders, if it has one.
  virtual std::optional<String> FolderListingLead() { return std::nullopt; }

  // Answers the uid of the item written or deleted; nothing for a folder.
  virtual std::optional<uint64_t> Apply(const PimChange& change) = 0;

  // The item as the phone database keeps it.
  virtual DatabaseItem Mirrored(const PimItem& item) {
    return {.uid = item.uid, .folder = item.folder, .body = item.body};
  }
};

// As a constant at namespace scope, enters a content that the handler serves.
struct PimContent {
  using StoreOf = PimStore* (*)(Phone& phone);  // Null for a phone that lacks the content.

  // `name` is the content's in profile keys, and `mime_type` in the device information.
  PimContent(DWORD bit, std::string name, DWORD database_mode, std::string mime_type,
             StoreOf store_of);

  static const std::vector<const PimContent*>& All();
  static const PimContent* Find(DWORD bit);

  std::string ProfileKey(std::string_view value) const;  // Like "pim.contacts.capacity".

  const DWORD bit;
  const std::string name;
  const DWORD database_mode;
  const std::string mime_type;
  const StoreOf store_of;
};

// Items in a table of the phone's database, in the order of their first writing.
class PimTable {
 public:
  PimTable(Phone& phone, const std::string& name);

  std::vector<PimItem> All();
  std::vector<uint64_t> Uids(std::optional<uint64_t> folder = std::nullopt);
  std::optional<PimItem> Find(uint64_t uid);
  size_t Count();

  // Adds or replaces, and answers the uid. For 0 it chooses one that no item has ever had, unless
  // told to keep the item's uid, for the phones that name an item "0".
  enum class Uid { kChooseForZero, kKeep };
  uint64_t Put(PimItem item, Uid uid = Uid::kChooseForZero);
  bool Delete(uint64_t uid);

 private:
  Database& database_;
  const std::string name_;
};

// A store that is one such table, without folders. It holds "pim.<content>.capacity" items.
class TableStore : public PimStore {
 public:
  std::vector<PimItem> Items() override { return table_.All(); }
  bool Has(uint64_t uid) override { return table_.Find(uid).has_value(); }
  std::optional<uint64_t> Apply(const PimChange& change) override;

  // For what the phone's user does.
  PimTable& table() { return table_; }

 protected:
  TableStore(Phone& phone, DWORD content_bit);

  // What is stored of a payload written for the item `uid` (0 for a new one). Any refusal counts
  // as PIM_E_BAD_REQUEST.
  virtual Bytes Accept(ByteView payload, uint64_t uid) = 0;

  Phone& phone_;

 private:
  const PimContent& content_;
  PimTable table_;
};

// A store whose items lie in folders below its root, which has no path. Other folders are named by
// their paths, whose parts are joined by backslashes and match without regard to case. Deleting a
// folder deletes those within it, with all their items, and renaming it moves them along.
class FolderStore : public PimStore {
 public:
  std::vector<PimItem> Items() override { return items_.All(); }
  bool Has(uint64_t uid) override { return items_.Find(uid).has_value(); }

  // Those of its table, in the order of their making.
  std::vector<PimFolder> Folders() override;

  std::optional<uint64_t> Apply(const PimChange& change) final;

 protected:
  FolderStore(Phone& phone, const std::string& items, const std::string& folders);

  std::optional<uint64_t> FindFolder(StringView path);
  uint64_t RequireFolder(StringView path);  // Refuses with PIM_E_NOT_FOUND.

  // What the handler asks of an item, under the phone's lock. Each answers the item's uid.
  virtual uint64_t AddItem(const PimChange& change) = 0;
  virtual uint64_t ReplaceItem(const PimChange& change) = 0;

  virtual void CreateFolder(StringView path) = 0;

  // Each refuses a change that the store does not allow.
  virtual void CheckFolderDeletion(StringView path) = 0;
  virtual void CheckFolderRenaming(StringView path, StringView new_path) = 0;

  Phone& phone_;
  PimTable items_;
  PimTable folders_;  // By number, with the path as the body.

 private:
  void DeleteFolder(StringView path);
  void RenameFolder(StringView path, StringView new_path);
};

// The result of `parse`, whose refusal becomes the handler's for a malformed request.
template <class Parse>
auto ParsePayload(Parse&& parse) {
  try {
    return parse();
  } catch (const Refusal&) {
    Refuse(PIM_E_BAD_REQUEST);
  }
}

}  // namespace qvsim
