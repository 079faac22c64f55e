// The combined phonebook's picture of the phone's caller groups.
#pragma once

#include <list>
#include <map>

#include "content/core/item_ref.h"

namespace qvapi {

struct PhonebookGroupEntry {
  using Members = std::map<Uid, uint64_t>;  // Each with a number that rises as members join.

  std::vector<Uid> MembersInOrder() const;

  ItemRef item;  // Without an identifier until the phone has the group.
  String name;
  Members members;

  // What the phone has, while the group has changes that it has not.
  std::optional<Members> stored_members = {};

  // The number that the group's first member of another device or content would have had among
  // `members`. Such a member is kept on the phone and not here, so the group cannot be written
  // back whole, and its members after it cannot be told.
  std::optional<uint64_t> foreign_from = {};

  // The phone may have changed the group other than by a write that succeeded.
  bool disturbed = false;
};

// A group that changes moves to the end. Names are case-sensitive, and need not be unique.
class PhonebookGroups {
 public:
  void Clear() { groups_.clear(); }
  // `first_foreign` is the place among `members` of the group's first member of another device or
  // content, which has no uid.
  void AddLoaded(const ItemRef& item, String name, std::span<const Uid> members,
                 std::optional<size_t> first_foreign = std::nullopt);

  // The groups are searched in order, and each group's members in order until the contact: a
  // member of another device or content met first gives QV_ERR_NOT_FOUND.
  std::vector<String> FindGroupsOfContact(Uid contact) const;

  // Makes the contact a member of a group of each name and of no other. A name that no group has
  // makes a new one. QV_ERR_NOT_FOUND, and nothing changes, when its groups cannot be told or a
  // group that would change has a member of another device or content.
  void ApplyGroupMembership(Uid contact, std::span<const String> names);

  // The phone has deleted the contact, and has taken it out of its groups itself.
  void ForgetContact(Uid contact);

  // They stay valid until DiscardChanges.
  std::vector<PhonebookGroupEntry*> ChangedGroups();

  // The phone has stored the group, and reports it as `item`.
  static void MarkStored(PhonebookGroupEntry& group, const ItemRef& item);

  // The phone has refused the group, perhaps after it made it or changed some of its members.
  static void MarkRefused(PhonebookGroupEntry& group, const ItemRef& item);

  // The disturbed groups that the phone has. Each is answered once.
  ItemList TakeDisturbed();

  // Groups get back what the phone has, and those that it has not stored are dropped.
  void DiscardChanges();

 private:
  using Position = std::list<PhonebookGroupEntry>::iterator;

  std::vector<Position> GroupsWith(Uid contact);
  Position FindOrCreate(const String& name);
  PhonebookGroupEntry::Members& Change(Position group);

  std::list<PhonebookGroupEntry> groups_;
  uint64_t joined_ = 0;
  DWORD next_temporary_id_ = 0xFFFF0001;
};

}  // namespace qvapi
