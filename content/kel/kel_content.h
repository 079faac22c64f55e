// What the contents of feature phones share (docs/feature-phones.md).
#pragma once

#include <functional>

#include "content/core/connection.h"

namespace qvapi {

// How a feature phone's content of `type` is committed: the phone performs each operation at once;
// its contacts and caller groups hold a phonebook session around them, its messages prepare the
// rewrite of one that it has, and its bookmarks finish last.
constexpr CommitRules FeaturePhoneCommitRules(ContentType type) {
  return {.performs_at_once = true,
          .holds_session = type == ContentType::kContacts || type == ContentType::kCallerGroups,
          .prepares_rewrites = IsMessageContent(type),
          .finishes = type == ContentType::kBookmarks};
}

// Any content of a feature phone. Such a phone has no copy on the PC but the one that its content
// makes: folders and listings are asked of the database first when the options say so, and what the
// phone answers is mirrored there.
//
// Failures. The operations fail as connection.h says. The helpers of the feature-phone contents
// answer QV_OK, or a success that they pass on, and throw every failure as a Failure; one that
// answers a code instead, for its caller to branch on, says so.
class CKelContentBase : public CContentConnectionBase {
 public:
  StoreFormat GetStoreFormat() const final { return StoreFormat::kFeaturePhone; }
  CommitRules commit_rules() const final { return FeaturePhoneCommitRules(GetContentType()); }
  QVRESULT CheckIDListSupport() override { return QV_OK; }

  // By default the root is the only folder.
  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;

 protected:
  explicit CKelContentBase(FolderDepth depth) : depth_(depth) {}

  // The phone's part of GetIDList: fills `items` through AddListedItems, then calls MirrorListing.
  virtual QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) = 0;

  // Whether GetIDList may list the folder at all, from the database or the phone. Where it may
  // not, the answer is QV_ERR_NOT_FOUND.
  virtual bool IsListable(const CFolderIDData& /*folder*/) const { return true; }
  static bool HoldsItems(const CFolderIDData& folder) {
    return (folder.attributes & CA_FOLDER_HOLDS_ITEMS) != 0;
  }

  // ---- The mirror. Both do nothing unless opened().

  struct ListedItem {
    Uid uid = 0;
    uint64_t stamp = 0;  // Changes with the item; 0 when the phone tells none.
    String name = {};
  };

  struct MirrorSource {
    DataFormat format = DataFormat::kVersit;

    // Fills an empty record from the phone. Any answer but QV_OK, thrown too, skips the item.
    std::function<QVRESULT(const ListedItem& item, ItemData data)> read;

    // Optional: the failures of `read` that end the mirror, leaving the database as it was.
    std::function<bool(QVRESULT failure)> is_fatal = {};
  };

  // Makes the database's folder that of a listing that is complete. An item is read unless its
  // stamp is the stored one, and keeps its old record when that fails. Throws the database's
  // failure to write, and a fatal failure. A listing whose mirror's failure is not its own reads it
  // through CodeOfFailure.
  QVRESULT MirrorListing(Uid folder_uid, std::span<const ListedItem> listed,
                         const MirrorSource& source);
  QVRESULT MirrorListing(Uid folder_uid, std::span<const Uid> listed, const MirrorSource& source);

  // Throws the database's failure to write.
  QVRESULT MirrorItem(Uid folder_uid, const DBItem& item);

  // ---- References.

  // Throws QV_ERR_INVALID_PARAMETER unless the reference's folder has been listed.
  CFolderIDData RequireFolder(const ItemRef& item) { return folder_table().Get(item.folder_id); }

 private:
  bool IsMirrorCurrent(const ListedItem& item);

  const FolderDepth depth_;
};

}  // namespace qvapi
