// A smartphone's contacts and caller groups. The public functions are what its user does.
#pragma once

#include "simulator/core/pim/store.h"
#include "simulator/core/versit/items.h"

namespace qvsim {

// A written vCard is kept as it came, once it has parsed and no text of it is longer than the
// phone's device information lets it be, but for the mark of the converter that made it for this
// phone (`TakeDialect`). The groups that its X-CATEGORIES names are joined, made when there is none
// of that name, and those that a rewrite stops naming are left. A group's new name replaces the old
// one there, and a deleted group's name is taken out.
class SmartphoneContacts final : public TableStore {
 public:
  explicit SmartphoneContacts(Phone& phone) : TableStore(phone, PIM_CONTENT_CONTACTS) {}

  // Adds or replaces, and answers the uid. For 0 it chooses one.
  uint64_t Put(const versit::Contact& contact, uint64_t uid = 0);

  std::optional<uint64_t> Apply(const PimChange& change) override;

  // What the phone does to the cards that name a group when the group is renamed or deleted.
  void RenameGroup(StringView name, StringView new_name);
  void ForgetGroup(StringView name);

 private:
  Bytes Accept(ByteView payload, uint64_t uid) override;
  std::vector<String> GroupsNamedBy(uint64_t uid);
  // Renames the group in every card that names it, or takes its name out.
  void EditGroupNames(StringView name, std::optional<StringView> new_name);
};

// A group shows only the members that exist, by their uids alone.
class SmartphoneGroups final : public TableStore {
 public:
  explicit SmartphoneGroups(Phone& phone) : TableStore(phone, PIM_CONTENT_CALLER_GROUPS) {}

  uint64_t Put(const versit::Group& group, uint64_t uid = 0);
  std::vector<PimItem> Items() override;
  std::optional<uint64_t> Apply(const PimChange& change) override;

  // Makes the contact a member of the group of that name, made when there is none.
  void Join(uint64_t contact, StringView name);
  // Takes the contact out of the group of that name.
  void Leave(uint64_t contact, StringView name);

 private:
  Bytes Accept(ByteView payload, uint64_t uid) override;
};

// Memory 5 of a feature phone's phonebook, by unique id. Null unless its message server is "1".
PimStore* FeaturePhoneContactsOf(Phone& phone);

}  // namespace qvsim
