// A smartphone's bookmarks and their folders. The public functions are what its user does.
#pragma once

#include "simulator/core/pim/store.h"
#include "simulator/core/versit/items.h"

namespace qvsim {

// Folders are named by their paths below the root, which has none, and lead the handler's
// listing in the order in which they were made. A bookmark is kept as its VBKM text.
class SmartphoneBookmarks final : public FolderStore {
 public:
  explicit SmartphoneBookmarks(Phone& phone);

  std::optional<String> FolderListingLead() override;

  // Each answers the uid or number. A folder may be made before its parent.
  uint64_t AddFolder(StringView path, uint64_t number = 0);
  uint64_t Put(const versit::Bookmark& bookmark, StringView folder = {});

 private:
  uint64_t AddItem(const PimChange& change) override;
  uint64_t ReplaceItem(const PimChange& change) override;
  void CreateFolder(StringView path) override;
  void CheckFolderDeletion(StringView path) override;
  void CheckFolderRenaming(StringView path, StringView new_path) override;
};

}  // namespace qvsim
