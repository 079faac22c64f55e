// A smartphone's bookmarks and their folders. The public functions are what its user does.
#pragma once

#include "simulator/core/pim/store.h"
#include "simulator/core/versit/items.h"

namespace qvsim {

// Folders are named by their paths below the root, which has none, and lead the handler's
// listing in the order in which they were made. A bookmark is kept as its VBKM text.
class SmartphoneBookmarks final : public PimStore {
 public:
  explicit SmartphoneBookmarks(Phone& phone);

  std::vector<PimItem> Items() override { return items_.All(); }
  bool Has(uint64_t uid) override { return items_.Find(uid).has_value(); }
  std::vector<PimFolder> Folders() override;
  std::optional<String> FolderListingLead() override;
  std::optional<uint64_t> Apply(const PimChange& change) override;

  // Each answers the uid or number. A folder may be made before its parent.
  uint64_t AddFolder(StringView path, uint64_t number = 0);
  uint64_t Put(const versit::Bookmark& bookmark, StringView folder = {});

 private:
  uint64_t FolderNumber(StringView path);  // Refuses with PIM_E_NOT_FOUND.
  void CreateFolder(StringView path);
  void DeleteFolder(StringView path);
  void RenameFolder(StringView path, StringView new_path);

  Phone& phone_;
  PimTable items_;
  PimTable folders_;  // By number, with the path as the body.
};

}  // namespace qvsim
