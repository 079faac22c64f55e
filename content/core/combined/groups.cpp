#include "content/core/combined/groups.h"

#include <algorithm>
#include <utility>

namespace qvapi {

std::vector<Uid> PhonebookGroupEntry::MembersInOrder() const {
  std::vector<Uid> uids;
  for (const auto& [uid, order] : members) uids.push_back(uid);
  std::ranges::sort(uids, {}, [&](Uid uid) { return members.at(uid); });
  return uids;
}

void PhonebookGroups::AddLoaded(const ItemRef& item, String name, std::span<const Uid> members,
                                std::optional<size_t> first_foreign) {
  PhonebookGroupEntry& group = groups_.emplace_back(PhonebookGroupEntry{item, std::move(name), {}});
  if (first_foreign) group.foreign_from = joined_ + *first_foreign + 1;
  for (Uid member : members) group.members.emplace(member, ++joined_);
}

std::vector<String> PhonebookGroups::FindGroupsOfContact(Uid contact) const {
  std::vector<String> names;
  for (const PhonebookGroupEntry& group : groups_) {
    if (group.name.empty()) continue;
    const auto member = group.members.find(contact);
    const bool found = member != group.members.end();
    if (group.foreign_from && (!found || member->second >= *group.foreign_from)) {
      ThrowError(QV_ERR_NOT_FOUND);
    }
    if (found) names.push_back(group.name);
  }
  return names;
}

std::vector<PhonebookGroups::Position> PhonebookGroups::GroupsWith(Uid contact) {
  std::vector<Position> found;
  for (auto group = groups_.begin(); group != groups_.end(); ++group) {
    if (!group->name.empty() && group->members.contains(contact)) found.push_back(group);
  }
  return found;
}

PhonebookGroups::Position PhonebookGroups::FindOrCreate(const String& name) {
  const auto found = std::ranges::find(groups_, name, &PhonebookGroupEntry::name);
  if (found != groups_.end()) return found;
  return groups_.insert(groups_.end(), {{.item_id = next_temporary_id_++}, name, {}});
}

PhonebookGroupEntry::Members& PhonebookGroups::Change(Position group) {
  groups_.splice(groups_.end(), groups_, group);
  if (!group->stored_members) group->stored_members = group->members;
  return group->members;
}

void PhonebookGroups::ApplyGroupMembership(Uid contact, std::span<const String> names) {
  const std::vector<String> current = FindGroupsOfContact(contact);
  const std::vector<Position> before = GroupsWith(contact);
  const auto joins = [&](const String& name) { return std::ranges::count(current, name) == 0; };
  const auto leaves = [&](Position group) { return std::ranges::count(names, group->name) == 0; };
  const auto whole = [](const PhonebookGroupEntry& group) { return !group.foreign_from; };
  for (const String& name : names) {
    const auto found = std::ranges::find(groups_, name, &PhonebookGroupEntry::name);
    if (joins(name) && found != groups_.end() && !whole(*found)) ThrowError(QV_ERR_NOT_FOUND);
  }
  for (Position group : before) {
    if (leaves(group) && !whole(*group)) ThrowError(QV_ERR_NOT_FOUND);
  }

  for (const String& name : names) {
    if (joins(name)) Change(FindOrCreate(name)).emplace(contact, ++joined_);
  }
  for (Position group : before) {
    if (leaves(group)) Change(group).erase(contact);
  }
}

void PhonebookGroups::ForgetContact(Uid contact) {
  for (Position group : GroupsWith(contact)) groups_.splice(groups_.end(), groups_, group);
  for (PhonebookGroupEntry& group : groups_) {
    if (group.members.erase(contact) != 0) group.disturbed = true;
    if (group.stored_members && group.stored_members->erase(contact) != 0) group.disturbed = true;
  }
}

std::vector<PhonebookGroupEntry*> PhonebookGroups::ChangedGroups() {
  std::vector<PhonebookGroupEntry*> changed;
  for (PhonebookGroupEntry& group : groups_) {
    if (group.stored_members) changed.push_back(&group);
  }
  return changed;
}

void PhonebookGroups::MarkStored(PhonebookGroupEntry& group, const ItemRef& item) {
  group.stored_members.reset();
  group.disturbed = false;
  if (!group.item.id) group.item = item;
}

void PhonebookGroups::MarkRefused(PhonebookGroupEntry& group, const ItemRef& item) {
  group.disturbed = true;
  if (!group.item.id) group.item.id = item.id;
}

ItemList PhonebookGroups::TakeDisturbed() {
  ItemList items;
  for (PhonebookGroupEntry& group : groups_) {
    if (std::exchange(group.disturbed, false) && group.item.id) items.push_back(group.item);
  }
  return items;
}

void PhonebookGroups::DiscardChanges() {
  groups_.remove_if([](const auto& group) { return group.stored_members && !group.item.id; });
  for (PhonebookGroupEntry* group : ChangedGroups()) {
    group->members = *std::exchange(group->stored_members, std::nullopt);
  }
}

}  // namespace qvapi
