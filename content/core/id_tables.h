// What a connection's local ids stand for. Listings clear and refill the tables. Any thread may
// call them, which is why they hand out copies.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "content/core/item_id.h"

namespace qvapi {

struct CFolderIDData {
  DWORD id = 0;
  DWORD type_word = 0;  // The content's own, such as the phone's number for the folder.
  DWORD attributes = 0;
  String name = {};
  String path = {};
  CA_ITEM_ID item_id = {};

  Uid uid() const { return GetUidFromItemId(item_id); }
};

// Where several folders match a lookup, the one that was added first is found.
class CFolderIDTable {
 public:
  void Clear();
  void AddFolder(CFolderIDData folder);

  // These three answer whether the folder is known.
  bool Remove(DWORD id);
  bool SetTypeWord(DWORD id, DWORD type_word);
  bool SetFolderPath(DWORD id, StringView path);

  std::optional<CFolderIDData> Find(DWORD id) const;
  CFolderIDData Get(DWORD id) const;  // Throws QV_ERR_INVALID_PARAMETER for an unknown id.

  // The folder's local id. Letter case matters.
  std::optional<DWORD> FindFolderByPath(StringView path) const;
  std::optional<DWORD> FindFolderByAttributes(const CA_ITEM_ID& item_id) const;

 private:
  using Position = uint64_t;  // Rises with each addition.
  template <class Key>
  using Index = std::set<std::pair<Key, Position>>;
  using IdentifierKey = std::tuple<DWORD, WORD, WORD, Uid>;

  static IdentifierKey KeyOf(const CA_ITEM_ID& item_id);
  template <class Key>
  static std::optional<Position> First(const Index<Key>& index, const Key& key);

  mutable std::mutex mutex_;
  Position next_position_ = 0;
  std::map<Position, CFolderIDData> folders_;
  Index<DWORD> by_id_;
  Index<String> by_path_;
  Index<IdentifierKey> by_identifier_;
};

struct CItemIDData {
  Uid uid = 0;
  uint64_t stamp = 0;                // The content's own, such as when the item last changed.
  std::vector<String> strings = {};  // The content's own, such as the item's file names.
};

class CItemIDTable {
 public:
  void Clear();

  // Answers the local id, which counts from 1. Empty strings are left out.
  DWORD AddItem(CItemIDData item);

  std::optional<CItemIDData> Find(DWORD id) const;
  CItemIDData Get(DWORD id) const;  // Throws QV_ERR_INVALID_PARAMETER for an unknown id.

 private:
  mutable std::mutex mutex_;
  std::vector<CItemIDData> items_;
};

}  // namespace qvapi
