#include "simulator/core/pim/contacts.h"

#include <algorithm>

#include "simulator/core/octets.h"
#include "simulator/core/pim/versit_checks.h"

namespace qvsim {
namespace {

const PimContent kContacts(PIM_CONTENT_CONTACTS, "contacts", DBMODE_SMARTPHONE_CONTACTS,
                           "text/x-vcard", [](Phone& phone) -> PimStore* {
                             if (phone.IsFeaturePhone()) return FeaturePhoneContactsOf(phone);
                             return &phone.Store<SmartphoneContacts>();
                           });

const PimContent kGroups(PIM_CONTENT_CALLER_GROUPS, "groups", DBMODE_CALLER_GROUPS, {},
                         [](Phone& phone) -> PimStore* {
                           return phone.IsFeaturePhone() ? nullptr
                                                         : &phone.Store<SmartphoneGroups>();
                         });

const ProfileValues kProperties = {
    "mav",
    {{"pim.contacts.properties",
      "VERSION=2.1, REV, N:256, ADR:256;HOME;WORK, TEL:256;HOME;WORK;CELL;PAGER;FAX;VIDEO;PREF;CAR,"
      "FN:256, EMAIL:256;INTERNET;HOME;WORK, URL:256;HOME;WORK, NOTE:1000, TITLE:256, ORG:256,"
      "PHOTO, BDAY, X-WV-ID:256, X-ASSISTANT:256, X-ASSISTANT-TEL:256, X-ANNIVERSARY,"
      "X-SPOUSE:256, X-CHILDREN:256, X-MAVSECONDNAME:256, X-CLASS=PUBLIC|PRIVATE|CONFIDENTIAL,"
      "X-SIP:256;POC;VOIP"}},
};

constexpr std::string_view kGroupsProperty = "X-CATEGORIES";

// Cards name their groups without regard to case.
bool SameGroup(StringView a, StringView b) { return qvapi::EqualsIgnoreCase(a, b); }

template <class Item>
Bytes TextOf(const Item& item) {
  return ToBytes(versit::Write(versit::ToObject(item)));
}

}  // namespace

uint64_t SmartphoneContacts::Put(const versit::Contact& contact, uint64_t uid) {
  return table().Put({uid, TextOf(contact)});
}

std::optional<uint64_t> SmartphoneContacts::Apply(const PimChange& change) {
  const auto lock = phone_.Lock();
  const std::vector<String> named_before =
      change.action == PIM_ACTION_REPLACE_ITEM ? GroupsNamedBy(change.uid) : std::vector<String>();
  const std::optional<uint64_t> uid = TableStore::Apply(change);
  if (change.action == PIM_ACTION_DELETE_ITEM) return uid;
  const std::vector<String> named = GroupsNamedBy(*uid);
  SmartphoneGroups& groups = phone_.Store<SmartphoneGroups>();
  for (const String& name : named) groups.Join(*uid, name);
  for (const String& name : named_before) {
    if (!std::ranges::any_of(named, [&](StringView kept) { return SameGroup(kept, name); })) {
      groups.Leave(*uid, name);
    }
  }
  return uid;
}

std::vector<String> SmartphoneContacts::GroupsNamedBy(uint64_t uid) {
  std::vector<String> names;
  const std::optional<PimItem> item = table().Find(uid);
  if (!item) return names;
  const versit::Object card = versit::Parse(AsChars(item->body), "VCARD");
  for (const versit::Property& property : card.properties) {
    if (property.name != kGroupsProperty) continue;
    const String listing = property.Text();
    for (const StringView name : qvapi::Split(listing, ',')) {
      if (!name.empty()) names.emplace_back(name);
    }
  }
  return names;
}

void SmartphoneContacts::RenameGroup(StringView name, StringView new_name) {
  EditGroupNames(name, new_name);
}

void SmartphoneContacts::ForgetGroup(StringView name) { EditGroupNames(name, std::nullopt); }

void SmartphoneContacts::EditGroupNames(StringView name, std::optional<StringView> new_name) {
  const auto lock = phone_.Lock();
  for (PimItem& item : table().All()) {
    versit::Object card = versit::Parse(AsChars(item.body), "VCARD");
    bool edited = false;
    for (versit::Property& property : card.properties) {
      if (property.name != kGroupsProperty) continue;
      const String listing = property.Text();
      String names;
      for (const StringView listed : qvapi::Split(listing, ',')) {
        const bool old = SameGroup(listed, name);
        edited |= old;
        if (old && !new_name) continue;
        if (!names.empty()) names += ',';
        names += old ? *new_name : listed;
      }
      property.value = ToUtf8(names);
    }
    if (!edited) continue;
    std::erase_if(card.properties, [](const versit::Property& property) {
      return property.name == kGroupsProperty && property.value.empty();
    });
    item.body = ToBytes(versit::Write(card));
    table().Put(std::move(item));
  }
}

Bytes SmartphoneContacts::Accept(ByteView payload, uint64_t uid) {
  versit::ReadContact(AsChars(payload));
  Bytes card = TakeDialect(phone_.profile(), kContactDialect, payload, uid);
  CheckDeclaredSizes(phone_.profile(), kContacts, versit::Parse(AsChars(card), "VCARD"));
  return card;
}

uint64_t SmartphoneGroups::Put(const versit::Group& group, uint64_t uid) {
  return table().Put({uid, TextOf(group)});
}

// No uid is given out twice, so a deleted contact can be left out here in place of at its deletion.
std::vector<PimItem> SmartphoneGroups::Items() {
  const auto lock = phone_.Lock();
  SmartphoneContacts& contacts = phone_.Store<SmartphoneContacts>();
  std::vector<PimItem> items = table().All();
  for (PimItem& item : items) {
    versit::Group group = versit::ReadGroup(AsChars(item.body));
    std::erase_if(group.members, [&](const auto& member) { return !contacts.Has(member.uid); });
    item.body = TextOf(group);
  }
  return items;
}

std::optional<uint64_t> SmartphoneGroups::Apply(const PimChange& change) {
  const auto lock = phone_.Lock();
  const auto name_of = [&](uint64_t uid) -> std::optional<String> {
    const std::optional<PimItem> item = table().Find(uid);
    if (!item) return std::nullopt;
    return versit::ReadGroup(AsChars(item->body)).name;
  };
  const std::optional<String> name =
      change.action == PIM_ACTION_ADD_ITEM ? std::nullopt : name_of(change.uid);
  const std::optional<uint64_t> uid = TableStore::Apply(change);
  SmartphoneContacts& contacts = phone_.Store<SmartphoneContacts>();
  if (name && change.action == PIM_ACTION_DELETE_ITEM) {
    contacts.ForgetGroup(*name);
  } else if (name) {
    const String new_name = *name_of(*uid);
    if (new_name != *name) contacts.RenameGroup(*name, new_name);
  }
  return uid;
}

void SmartphoneGroups::Join(uint64_t contact, StringView name) {
  const auto lock = phone_.Lock();
  for (const PimItem& item : table().All()) {
    versit::Group group = versit::ReadGroup(AsChars(item.body));
    if (!SameGroup(group.name, name)) continue;
    if (std::ranges::find(group.members, contact, &versit::GroupMember::uid) !=
        group.members.end()) {
      return;
    }
    group.members.push_back({contact});
    Put(group, item.uid);
    return;
  }
  Put({String(name), {{contact}}});
}

void SmartphoneGroups::Leave(uint64_t contact, StringView name) {
  const auto lock = phone_.Lock();
  for (const PimItem& item : table().All()) {
    versit::Group group = versit::ReadGroup(AsChars(item.body));
    if (!SameGroup(group.name, name)) continue;
    if (std::erase_if(group.members, [&](const auto& member) { return member.uid == contact; })) {
      Put(group, item.uid);
    }
  }
}

Bytes SmartphoneGroups::Accept(ByteView payload, uint64_t) {
  versit::Group group = versit::ReadGroup(AsChars(payload));
  if (group.name.empty()) Refuse(PIM_E_BAD_REQUEST);
  for (versit::GroupMember& member : group.members) member = {member.uid};
  return TextOf(group);
}

}  // namespace qvsim
