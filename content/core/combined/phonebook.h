// The combined phonebook content: contacts with their caller groups as fields.
#pragma once

#include "content/core/combined/group_fields.h"
#include "content/core/combined/groups.h"
#include "content/core/connection.h"

namespace qvapi {

// The phones that keep a field of a rewritten contact unless they are sent an empty one.
inline constexpr StringView kKeepsUnsentFieldsTypeCodes[] = {QVTEXT("QM-71"), QVTEXT("QM-72")};

// The combined phonebook: contacts whose caller groups appear, and are changed, as fields of
// theirs.
//
// It stands on a contacts connection and, where the phone's contacts have no such fields of their
// own, on a caller-group connection. Groups are loaded by listings only, and written when a commit
// ends.
class CPhonebookContent final : public CContentConnectionBase {
 public:
  ContentType GetContentType() const override { return ContentType::kContacts; }
  StoreFormat GetStoreFormat() const override;
  CommitRules commit_rules() const override;
  QVRESULT CheckIDListSupport() override { return QV_OK; }
  Success GetContentCapability(DWORD target, String& document) override;
  Success GetVersitCapability(DWORD target, CA_DATA_VERSIT& sample) override;

  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;
  Success GetIDList2(const CA_ITEM_ID& folder, DWORD options, ItemList& items) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  Success FreeItemData(ItemData data) override { return contacts_->FreeItemData(data); }

  QVRESULT CheckItemID(const ItemRef& item) override { return contacts_->CheckItemID(item); }
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  QVRESULT CheckFieldsKept(const ItemRef& item, ItemData data, size_t& left_out) override {
    return contacts_->CheckFieldsKept(item, data, left_out);
  }

  void SetResultIndex(size_t index) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  Success DeleteItem(const ItemRef& item) override;
  std::optional<Uid> CollectDeletedItemUid(const ItemRef& item) override;
  Success RemoveCollectedItems(std::span<const Uid> uids) override;
  Success CommitChanges(std::span<ItemRef> results) override;
  Success AfterCommit() override;

 private:
  // These wait for the outcome in that entry of the commit's results.
  struct PendingGroupAssignment {
    size_t result_index;
    std::vector<String> names;
  };
  struct PendingDeletion {
    size_t result_index;
    Uid contact;
  };

  Success Connect() override;
  void Disconnect() override;
  ConnectionOwner OpenInner(DWORD target) const;
  CContentConnectionBase& ContactsForCapability();

  template <class Listing>
  QVRESULT LoadCallerGroups(Listing list_groups);
  void MergeGroups(const ItemRef& item, ItemData data);
  void PrepareForPhone(const ItemRef& item, CA_DATA_CONTACT& contact);

  // Answers what the inner commit answers, and throws its failure.
  QVRESULT CommitInner(CContentConnectionBase& inner, std::span<ItemRef> results);
  void SettlePending(std::span<const ItemRef> results);
  ItemRef WriteGroup(const PhonebookGroupEntry& group);
  // Answers the commit's failure, or else the first group's that was refused.
  QVRESULT CommitGroups();
  void EndGroupChanges();
  void RefreshGroupMirror();

  ConnectionOwner contacts_;
  ConnectionOwner caller_groups_;  // Null where there are none for us to keep.
  Folder group_folder_;
  PhonebookGroups groups_;

  size_t result_index_ = 0;
  std::vector<PendingGroupAssignment> pending_assignments_;
  std::vector<PendingDeletion> pending_deletions_;
};

}  // namespace qvapi
