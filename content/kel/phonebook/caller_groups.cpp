#include "content/kel/phonebook/caller_groups.h"

#include <unordered_set>

#include "content/core/items/validation.h"
#include "content/kel/conversion.h"
#include "frame/retry.h"

namespace qvapi {
namespace {

constexpr QVRESULT kPhoneBusy[] = {QV_ERR_DEVICE_BLOCKED};
constexpr RetryRule kWhileBusy = {kPhoneBusy, 500, 5};
constexpr RetryRule kWhileBusyInRestore = {kPhoneBusy, 1'000, 5};
constexpr DWORD kFirstVersionWithMemberProgress = 43;

WORD NumberOf(Uid uid) { return static_cast<WORD>(uid); }

const RUQ_PB_FIELD* FindField(const RUQ_PB_GROUP& group, BYTE code) {
  const auto fields = AnsweredSpan(group.fields, group.field_count);
  const auto found = std::ranges::find(fields, code, &RUQ_PB_FIELD::code);
  return found == fields.end() ? nullptr : &*found;
}

String NameOf(const RUQ_PB_GROUP& group) {
  const RUQ_PB_FIELD* name = FindField(group, RUQ_PB_FIELD_NAME);
  return name ? String(ViewOf(name->value.text)) : String();
}

void RequireGroupRecord(ItemData data) {
  if (data.IsVersit()) {
    data.As<CA_DATA_VERSIT>();
  } else {
    data.As<CA_DATA_CALLER_GROUP>();
  }
}

// Only a read from the phone asks for this.
void RequireEmpty(ItemData data) {
  if (data.IsVersit()) {
    ThrowIfFailed(CheckEmptyVersitRecord(data));
    return;
  }
  const CA_DATA_CALLER_GROUP& group = data.As<CA_DATA_CALLER_GROUP>();
  if (group.name || group.member_count != 0 || group.members) ThrowError(QV_ERR_INVALID_PARAMETER);
}

}  // namespace

QVRESULT CKelCallerGroupContent::MapStatus(QVRESULT status) const {
  return status == RUQ_PB_STATUS_GROUPS_FULL ? QV_ERR_GROUP_LIMIT
                                             : CKelPhonebookBase::MapStatus(status);
}

// ---- Listing and reading.

Exchange<RUQ_PB_GROUP> CKelCallerGroupContent::RequestGroup(BYTE mode, WORD number) {
  return {messages(), RUQ_MSG_PB_READ_GROUP, {sizeof(RUQ_PB_GROUP), mode, number}};
}

std::vector<CKelCallerGroupContent::WalkedEntry> CKelCallerGroupContent::WalkGroups() {
  return Walk([&](BYTE mode, WORD number) {
    const auto group = RequestGroup(mode, number);
    return WalkedEntry{.status = group.status(), .location = group->number, .name = NameOf(*group)};
  });
}

QVRESULT CKelCallerGroupContent::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  std::vector<Uid> uids;
  for (const WalkedEntry& group : WalkGroups()) uids.push_back(group.location);
  items = AddListedItems(folder.id, uids);

  const auto read = [&](const ListedItem& item, ItemData data) {
    const std::optional<StoredGroup> stored = ReadGroup(NumberOf(item.uid));
    return stored ? DeliverGroup(*stored, data) : QV_ERR_NOT_FOUND;
  };
  return MirrorListing(folder.uid(), uids, {.read = read});
}

std::optional<CKelCallerGroupContent::StoredGroup> CKelCallerGroupContent::ReadGroup(WORD number) {
  const auto group = RequestGroup(RUQ_PB_READ_ADDRESSED, number);
  if (!IsAbsent(group.status())) ThrowIfFailed(MapStatus(group.status()));
  if (group.status() != QV_OK) return std::nullopt;

  StoredGroup stored{.name = NameOf(*group), .members = ListMembers(number)};
  for (const BYTE code : {RUQ_PB_FIELD_PICTURE, RUQ_PB_FIELD_ATTACHMENT}) {
    if (const RUQ_PB_FIELD* file = FindField(*group, code)) stored.files.push_back(*file);
  }
  return stored;
}

std::vector<CKelCallerGroupContent::StoredMember> CKelCallerGroupContent::ListMembers(WORD number) {
  const Exchange list(messages(), RUQ_MSG_PB_LIST_GROUP_MEMBERS,
                      RUQ_PB_GROUP_MEMBERS{sizeof(RUQ_PB_GROUP_MEMBERS), number});
  if (list.status() != RUQ_PB_STATUS_EMPTY) ThrowIfFailed(MapStatus(list.status()));

  std::vector<StoredMember> members;
  for (const RUQ_PB_MEMBER& member : AnsweredSpan(list->members, list->member_count)) {
    const DWORD place = UsesLocations() ? DWORD{RUQ_PB_MEMORY_PHONE} << 16 | member.location : 0;
    members.push_back({member.unique_id | place, member.position});
  }
  return members;
}

QVRESULT CKelCallerGroupContent::DeliverGroup(const StoredGroup& stored, ItemData data) const {
  Owned<CA_DATA_CALLER_GROUP> group;
  group->name = NewBstr(stored.name);
  const auto members = AllocArray(group->members, group->member_count, stored.members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    SetGroupMember(members[i],
                   MakeItemId(device_id(), ContentType::kContacts, stored.members[i].key));
  }
  return DeliverRecord(GetContentType(), std::move(group), data);
}

Success CKelCallerGroupContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  RequireGroupRecord(data);
  const Uid uid = ResolveUidForRead(item, kUnlisted);
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    RequireEmpty(data);
    const std::optional<StoredGroup> stored = ReadGroup(NumberOf(uid));
    if (!stored) return QV_OK;
    const QVRESULT delivered = DeliverGroup(*stored, data);
    // A read that the caller is told failed gives nothing to free: the database's failure to take
    // its copy is not the read's.
    if (delivered == QV_OK) CodeOfFailure([&] { return MirrorItem(0, {uid, data}); });
    return delivered;
  });
}

// ---- Writing.

QVRESULT CKelCallerGroupContent::CheckItemData(const ItemRef&, ItemData data) {
  return CodeOfFailure([&] {
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    return ValidateCallerGroupRecord(data.As<CA_DATA_CALLER_GROUP>(), device_id());
  });
}

Success CKelCallerGroupContent::WriteItem(ItemRef& item, ItemData data,
                                          const WriteOptions& options) {
  const bool restoring = options.context != 0;
  WORD number = NumberOf(ResolveUidForWrite(item, kUnlisted));
  RequireFolder(item);
  const WrittenRecord<CA_DATA_CALLER_GROUP> group(GetContentType(), data);
  const StringView name = DerefText(group->name);
  const std::vector<DWORD> wanted = MemberKeys(*group, data.IsVersit());

  if (number == 0) number = NumberOfNewGroup(name, restoring);
  const StoredGroup stored =
      number == 0 ? StoredGroup() : ReadGroup(number).value_or(StoredGroup());
  number = WriteGroup(number, group->name, stored.files);
  if (number == 0) return QV_OK;  // The phone has accepted it without naming it.

  // The group exists even if a member is refused, and only its identifier lets a caller try again.
  item.id = MakeId(number);
  UpdateMembers(number, stored.members, wanted, restoring);
  CodeOfFailure([&] { return MirrorItem(0, {number, data}); });
  return QV_OK;
}

// A Versit text may come from another phone's backup, so its members' device key is not examined.
std::vector<DWORD> CKelCallerGroupContent::MemberKeys(const CA_DATA_CALLER_GROUP& group,
                                                      bool from_versit) const {
  std::vector<DWORD> keys;
  for (const CA_GROUP_MEMBER& member : ReadableSpan(group.members, group.member_count)) {
    const CA_ITEM_ID* id = GroupMemberId(member);
    if (!id) ThrowError(QV_ERR_INVALID_PARAMETER);
    if (!from_versit && !ParseItemId(*id, device_id(), ContentType::kContacts)) {
      ThrowError(QV_ERR_NOT_FOUND);
    }
    keys.push_back(LowWord(GetUidFromItemId(*id)));
  }
  return keys;
}

// 0 lets the phone choose.
WORD CKelCallerGroupContent::NumberOfNewGroup(StringView name, bool restoring) {
  ClearCancelled();
  for (const WalkedEntry& group : WalkGroups()) {
    if (group.name != name) continue;
    if (!restoring) ThrowError(QV_ERR_GROUP_EXISTS);
    return group.location;
  }
  return 0;
}

// Answers the group's number.
WORD CKelCallerGroupContent::WriteGroup(WORD number, WCHAR* name,
                                        std::span<const RUQ_PB_FIELD> files) {
  std::vector<RUQ_PB_FIELD> fields = {{.code = RUQ_PB_FIELD_NAME}};
  fields.front().value.text = name;
  fields.insert(fields.end(), files.begin(), files.end());
  const Exchange written(messages(), RUQ_MSG_PB_WRITE_GROUP,
                         RUQ_PB_GROUP{.size = sizeof(RUQ_PB_GROUP),
                                      .number = number,
                                      .field_count = static_cast<BYTE>(fields.size()),
                                      .fields = fields.data()});
  ThrowIfFailed(MapStatus(written.status()));
  return number != 0 ? number : written->number;
}

void CKelCallerGroupContent::UpdateMembers(WORD number, std::span<const StoredMember> stored,
                                           std::span<const DWORD> wanted, bool restoring) {
  const std::unordered_set<DWORD> staying(wanted.begin(), wanted.end());
  std::unordered_set<DWORD> present;
  for (const StoredMember& member : stored) {
    present.insert(member.key);
    if (restoring || staying.contains(member.key)) continue;
    ChangeMember([&] { return RemoveMember(member); }, restoring);
  }
  for (const DWORD key : wanted) {
    if (present.insert(key).second) ChangeMember([&] { return AddMember(number, key); }, restoring);
  }
}

QVRESULT CKelCallerGroupContent::AddMember(WORD number, DWORD key) {
  RUQ_PB_FIELD field{.size = sizeof field, .code = RUQ_PB_FIELD_GROUP};
  field.value.number = number;
  const RUQ_PB_WRITE_ENTRY request{
      .size = sizeof request,
      .memory = RUQ_PB_MEMORY_PHONE,
      .location = UsesLocations() ? static_cast<WORD>(key) : RUQ_PB_NO_LOCATION,
      .field_count = 1,
      .fields = &field,
      .unique_id = UsesLocations() ? 0 : key};
  return Exchange(messages(), RUQ_MSG_PB_ADD_FIELD, request).status();
}

QVRESULT CKelCallerGroupContent::RemoveMember(const StoredMember& member) {
  RUQ_PB_DELETE request{.location = RUQ_PB_NO_LOCATION,
                        .memory = RUQ_PB_MEMORY_PHONE,
                        .position = member.position,
                        .code = RUQ_PB_FIELD_GROUP,
                        .unique_id = UsesLocations() ? static_cast<WORD>(member.key) : member.key};
  return messages().Send(RUQ_MSG_PB_DELETE_FIELD, &request);
}

// The phone is often still busy with the change before. A cancel does not cut the tries short,
// since it ends the commit only once the group is complete.
void CKelCallerGroupContent::ChangeMember(const std::function<QVRESULT()>& request,
                                          bool restoring) {
  ThrowIfFailed(
      Retry(restoring ? kWhileBusyInRestore : kWhileBusy, [&] { return MapStatus(request()); }));

  // A sign of life only. A cancel ends the commit once the group is complete.
  if (client_version() >= kFirstVersionWithMemberProgress &&
      PostOperationProgress(0) == QV_ERR_CANCELLED) {
    SetCancelled();
  }
}

Success CKelCallerGroupContent::DeleteItem(const ItemRef& item) {
  RUQ_PB_DELETE request{.size = sizeof request,
                        .location = NumberOf(ResolveUid(item, kUnlisted)),
                        .memory = RUQ_PB_MEMORY_GROUPS};
  RequireFolder(item);
  return ThrowIfFailed(MapStatus(messages().Send(RUQ_MSG_PB_DELETE_ENTRY, &request)));
}

}  // namespace qvapi
