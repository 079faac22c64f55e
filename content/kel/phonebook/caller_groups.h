#pragma once

#include "content/core/stored_records.h"
#include "content/kel/phonebook/phonebook_base.h"

namespace qvapi {

// The caller groups of a feature phone. A group's uid is its number.
//
// The group itself holds only its name and its files. Membership is a field of each contact, so a
// write changes one contact after the other and can fail half-way.
class CKelCallerGroupContent final : public CKelPhonebookBase {
 public:
  CKelCallerGroupContent() : CKelPhonebookBase(FolderDepth::kRootOnly) {}

  ContentType GetContentType() const override { return ContentType::kCallerGroups; }

  // The phone reports nothing about groups.
  Success EnableNotifications(DWORD /*state*/) override { return QV_OK; }

  // A group that the phone does not have leaves the record empty, and is no failure.
  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;

  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;

  // A new group with the name of an existing one is QV_ERR_GROUP_EXISTS. A restore writes into that
  // group instead, and never removes a member.
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  Success DeleteItem(const ItemRef& item) override;

 private:
  QVRESULT FinishStoredRecord(const ItemRef&, ItemData data, QVRESULT result) const override {
    return FinishStoredGroup(data.As<CA_DATA_CALLER_GROUP>(), device_id(), result);
  }

  struct StoredMember {
    DWORD key;      // The low word of the uid by which callers know the contact.
    BYTE position;  // Of its field for this group.
  };

  struct StoredGroup {
    String name;
    std::vector<RUQ_PB_FIELD> files;  // A rewrite has to send them again.
    std::vector<StoredMember> members;
  };

  QVRESULT MapStatus(QVRESULT status) const override;
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) override;

  Exchange<RUQ_PB_GROUP> RequestGroup(BYTE mode, WORD number);
  std::vector<WalkedEntry> WalkGroups();
  std::optional<StoredGroup> ReadGroup(WORD number);
  std::vector<StoredMember> ListMembers(WORD number);
  QVRESULT DeliverGroup(const StoredGroup& stored, ItemData data) const;

  std::vector<DWORD> MemberKeys(const CA_DATA_CALLER_GROUP& group, bool from_versit) const;
  WORD NumberOfNewGroup(StringView name, bool restoring);
  WORD WriteGroup(WORD number, WCHAR* name, std::span<const RUQ_PB_FIELD> files);
  void UpdateMembers(WORD number, std::span<const StoredMember> stored,
                     std::span<const DWORD> wanted, bool restoring);
  // These answer the phone's status, which ChangeMember reads.
  QVRESULT AddMember(WORD number, DWORD key);
  QVRESULT RemoveMember(const StoredMember& member);
  void ChangeMember(const std::function<QVRESULT()>& request, bool restoring);

  // Whether contacts are named by their location, and not by their unique id.
  bool UsesLocations() const { return access_word() == Access::kMessages; }
};

}  // namespace qvapi
