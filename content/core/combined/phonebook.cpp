/*
 * Serves contacts and their caller groups as one content, on top of an inner contacts connection
 * and, where needed, a second one for the groups. Connect settles which phones get the second
 * connection; where the contacts carry a group field themselves, reads and writes go straight
 * through. Otherwise a listing loads the groups into memory, reads merge the group names into the
 * contact, and writes take the names out and change the groups in memory. CommitChanges sends the
 * contacts first, because a group can name only a contact whose identifier is known, and then the
 * changed groups. Pending changes are tied to a result index, so SetResultIndex must come before a
 * write or a deletion.
 */
#include "content/core/combined/phonebook.h"

#include "content/core/open.h"
#include "content/core/operation_buffer.h"
#include "frame/device/versit_binding.h"

namespace qvapi {
namespace {

// Where a phone keeps which groups a contact is in.
enum class GroupMode { kInContacts, kAsCapabilitySays, kInCallerGroups, kNowhere };

// The platform values from which a phone moves on to the next mode.
constexpr DWORD kFirstSecureCapabilityGroupsPlatform = 500;
constexpr DWORD kFirstSecureContactGroupsPlatform = 3000;
constexpr DWORD kFirstNestedListPlatform = 16;

// The thresholds are tried from the highest down, as the first that fits decides. A secure phone
// of platform 2999 gets kAsCapabilitySays, one of 3000 gets kInContacts, and one of 499 gets
// kInCallerGroups.
GroupMode GroupModeOf(const CHLVXDeviceInfo& device) {
  const DWORD platform = device.platform_value;
  if (device.device_type == VEXU_DEVICE_MAV_SECURE) {
    if (platform >= kFirstSecureContactGroupsPlatform) return GroupMode::kInContacts;
    return platform >= kFirstSecureCapabilityGroupsPlatform ? GroupMode::kAsCapabilitySays
                                                            : GroupMode::kInCallerGroups;
  }
  // An early list phone of platform 15 fails this test and falls through to the last line, where
  // being a feature phone decides.
  if (device.IsEarlyListPhone() && platform >= kFirstNestedListPlatform) {
    return GroupMode::kAsCapabilitySays;
  }
  return device.IsFeaturePhone() ? GroupMode::kInCallerGroups : GroupMode::kNowhere;
}

bool IsContactFormat(ItemData data) { return data.IsRecord() || data.IsVersit(); }

// CopyAsRecord takes whatever is not a record for versit data, so ReadItem and WriteItem call this
// before they get there.
void RequireContactFormat(ItemData data) {
  if (!IsContactFormat(data)) ThrowError(QV_ERR_INVALID_PARAMETER);
}

Owned<CA_DATA_CONTACT> CopyAsRecord(ItemData data) {
  Owned<CA_DATA_CONTACT> contact;
  if (data.IsRecord()) {
    CopyRecord(data.As<CA_DATA_CONTACT>(), *contact);
  } else {
    RequireConverted(
        ConvertFromVersit(VERSIT_KIND_CONTACT, &data.As<CA_DATA_VERSIT>(), contact.get()));
  }
  return contact;
}

Owned<CA_DATA_VERSIT> ToVersit(const CA_DATA_CONTACT& contact) {
  Owned<CA_DATA_VERSIT> versit;
  RequireConverted(ConvertToVersit(VERSIT_KIND_CONTACT, &contact, versit.get()));
  return versit;
}

// MergeGroups and WriteItem take a contact without any field as one that says nothing about its
// groups: the first adds no names to it, the second leaves its memberships alone.
bool HasFields(const CA_DATA_CONTACT& contact) {
  return std::ranges::any_of(kContactLists,
                             [&](auto list) { return !FieldsOf(contact.*list).empty(); });
}

}  // namespace

// ---- Connecting

ConnectionOwner CPhonebookContent::OpenInner(DWORD target) const {
  DWORD media = device().media;
  return OpenConnection(device_id(), media, target | CA_OPEN_NEW_ACCESS);
}

Success CPhonebookContent::Connect() {
  contacts_ = OpenInner(CA_CONTENT_CONTACTS);
  const GroupMode mode = GroupModeOf(device());
  contacts_->set_has_group_field(mode == GroupMode::kInContacts);
  // The document itself is dropped. The call is made because it lets the contacts connection
  // decide whether it has a group field, and a failure is swallowed, so the phonebook still opens.
  if (mode == GroupMode::kAsCapabilitySays) {
    String document;
    CodeOfFailure([&] { return contacts_->GetContentCapability(0, document); });
  }
  contacts_->set_owner_target(CA_CONTENT_PHONEBOOK);
  // Must follow the capability call, which can change the inner flag. ReadItem and WriteItem
  // choose between passing through and merging by this connection's own flag.
  set_has_group_field(contacts_->has_group_field());

  // Without caller groups it is still a phonebook.
  if (mode != GroupMode::kNowhere && !has_group_field()) {
    // If this fails, caller_groups_ stays null, and the other methods test for that and serve the
    // contacts alone.
    CodeOfFailure([&] { caller_groups_ = OpenInner(CA_CONTENT_CALLER_GROUPS); });
  }
  return QV_OK;
}

// Also runs after a Connect that threw half way, since Open marks the connection as connected
// beforehand; either owner may still be empty then.
void CPhonebookContent::Disconnect() {
  contacts_.reset();
  caller_groups_.reset();
}

// There is no contacts connection before Connect or after Disconnect, so the format needs a
// fallback here, as the commit rules do below.
StoreFormat CPhonebookContent::GetStoreFormat() const {
  return contacts_ ? contacts_->GetStoreFormat() : StoreFormat::kSmartphone;
}

CommitRules CPhonebookContent::commit_rules() const {
  return contacts_ ? contacts_->commit_rules() : CommitRules{};
}

// The contacts content decides anew whether to offer the group field.
CContentConnectionBase& CPhonebookContent::ContactsForCapability() {
  // Clears the inner flag only. This connection's own flag keeps what Connect found, so reads and
  // writes go on as before.
  contacts_->set_has_group_field(false);
  return *contacts_;
}

Success CPhonebookContent::GetContentCapability(DWORD, String& document) {
  return ContactsForCapability().GetContentCapability(CA_CONTENT_PHONEBOOK, document);
}

Success CPhonebookContent::GetVersitCapability(DWORD, CA_DATA_VERSIT& sample) {
  return ContactsForCapability().GetVersitCapability(CA_CONTENT_PHONEBOOK, sample);
}

// ---- Listing

Success CPhonebookContent::GetFolderInfo(Folder& root) {
  const QVRESULT result = contacts_->GetFolderInfo(root).code();
  if (caller_groups_) {
    // The folder is emptied before it is filled, so a failed request leaves nothing of an earlier
    // answer. GetIDList takes the group folder's id from here, so folder information has to be
    // asked for before listing.
    CodeOfFailure([&] { return caller_groups_->GetFolderInfo(group_folder_ = {}); });
  }
  return result;
}

Success CPhonebookContent::GetFolderInfo2(DWORD options, Folder& root) {
  const QVRESULT result = contacts_->GetFolderInfo2(options, root).code();
  if (caller_groups_) {
    CodeOfFailure([&] { return caller_groups_->GetFolderInfo2(options, group_folder_ = {}); });
  }
  return result;
}

// When the groups cannot be listed, they stay as they were. When one cannot be read, the caller is
// told, since its members would seem to be in no group.
template <class Listing>
QVRESULT CPhonebookContent::LoadCallerGroups(Listing list_groups) {
  ItemList items;
  // The null test comes first because the listing callbacks use caller_groups_ without a test of
  // their own.
  if (!caller_groups_ || Failed(CodeOfFailure([&] { return list_groups(items); }))) return QV_OK;
  groups_.Clear();
  for (const ItemRef& item : items) {
    Owned<CA_DATA_CALLER_GROUP> group;
    caller_groups_->ReadItem(item, CA_READ_DEFAULT, group);
    // Groups appear in a contact by name, so one without a name could not be shown.
    if (!group->name) continue;
    std::vector<Uid> members;
    // Counts the members of our own that stand before the first one ParseId does not accept. For
    // members 7, foreign, 9 the list becomes {7, 9} and this becomes 1; it stays empty when there
    // is no foreign member.
    std::optional<size_t> first_foreign;
    for (const CA_GROUP_MEMBER& member : ReadableSpan(group->members, group->member_count)) {
      const CA_ITEM_ID* id = GroupMemberId(member);
      if (!id) continue;
      if (const std::optional<Uid> uid = ParseId(*id)) {
        members.push_back(*uid);
      } else if (!first_foreign) {
        first_foreign = members.size();
      }
    }
    groups_.AddLoaded(item, group->name, members, first_foreign);
  }
  return QV_OK;
}

// A failure to list the contacts is thrown before the loaded groups are touched.
Success CPhonebookContent::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  contacts_->GetIDList(folder_id, options, items);
  return LoadCallerGroups(
      [&](ItemList& found) { return caller_groups_->GetIDList(group_folder_.id, options, found); });
}

Success CPhonebookContent::GetIDList2(const CA_ITEM_ID& folder, DWORD options, ItemList& items) {
  contacts_->GetIDList2(folder, options, items);
  return LoadCallerGroups([&](ItemList& found) {
    // The folder argument names a folder of contacts, so the groups are listed from the folder
    // that was kept by GetFolderInfo2.
    return caller_groups_->GetIDList2(group_folder_.item_id, options, found);
  });
}

// ---- Reading

Success CPhonebookContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  RequireContactFormat(data);
  const QVRESULT result = contacts_->ReadItem(item, options, data).code();
  // ResolveUid would look up an item without an identifier in this connection's own table, but
  // listed items are entered in that of the contacts connection.
  if (has_group_field() || !item.id) return result;
  // If merging throws, the item already read is released, so the caller does not get a failure and
  // data to free as well.
  ScopeExit take_back([&] { return FreeItemData(data); });
  MergeGroups(item, data);
  take_back.Dismiss();
  return result;
}

void CPhonebookContent::MergeGroups(const ItemRef& item, ItemData data) {
  const std::vector<String> names = groups_.FindGroupsOfContact(ResolveUid(item));
  const auto merge = [&](CA_DATA_CONTACT& contact) {
    if (HasFields(contact) && !names.empty()) SetGroupFields(contact, names);
  };
  if (data.IsRecord()) return merge(data.As<CA_DATA_CONTACT>());

  // Versit data cannot take the fields directly, so it goes through a record and back. A contact
  // without fields returns early and keeps its original data.
  Owned<CA_DATA_CONTACT> contact = CopyAsRecord(data);
  if (!HasFields(*contact)) return;
  merge(*contact);
  Owned<CA_DATA_VERSIT> merged = ToVersit(*contact);
  // The caller gets the merged data, and the old data is freed with the local owner.
  std::swap(*merged, data.As<CA_DATA_VERSIT>());
}

// ---- Writing

// Refused here rather than at the commit, which some contacts contents would let it reach.
QVRESULT CPhonebookContent::CheckItemData(const ItemRef& item, ItemData data) {
  if (!IsContactFormat(data)) return QV_ERR_INVALID_PARAMETER;
  return contacts_->CheckItemData(item, data);
}

void CPhonebookContent::SetResultIndex(size_t index) {
  // Kept here too, because a pending assignment or deletion is later settled by the entry at this
  // index.
  result_index_ = index;
  contacts_->SetResultIndex(index);
}

Success CPhonebookContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) {
  // Only the option bits are handed on; the write context stays at its default.
  const WriteOptions passed_on{options.options};
  if (has_group_field()) return contacts_->WriteItem(item, data, passed_on);
  RequireContactFormat(data);

  Owned<CA_DATA_CONTACT> contact = CopyAsRecord(data);
  // The fields and names are read before PrepareForPhone, which can strip the group fields and
  // append empty ones. Read afterwards, names could be lost and an empty contact could seem to
  // have fields.
  const bool says_its_groups = HasFields(*contact);
  std::vector<String> names = CollectGroupNames(*contact);
  PrepareForPhone(item, *contact);
  Owned<CA_DATA_VERSIT> versit;
  if (data.IsVersit()) versit = ToVersit(*contact);
  const QVRESULT result =
      contacts_->WriteItem(item, data.IsVersit() ? ItemData(versit) : ItemData(contact), passed_on)
          .code();

  if (!caller_groups_ || !says_its_groups) return result;
  // A known contact is updated even with an empty list of names, as that is how it leaves its
  // groups. A new one without names has no membership to record and is skipped.
  if (const Uid uid = item.id ? ResolveUid(item) : 0) {
    groups_.ApplyGroupMembership(uid, names);
  } else if (!names.empty()) {
    pending_assignments_.push_back({result_index_, std::move(names)});
  }
  return result;
}

void CPhonebookContent::PrepareForPhone(const ItemRef& item, CA_DATA_CONTACT& contact) {
  RemovedFields removed;
  const auto uid = item.id ? ParseId(*item.id) : std::nullopt;
  // Only for these phones is the stored contact compared with the new one, to find the fields that
  // must be sent empty. For a new contact, or one missing from the database, nothing counts as
  // removed.
  if (uid && std::ranges::count(kKeepsUnsentFieldsTypeCodes, device().type_code) > 0) {
    Owned<CA_DATA_CONTACT> stored;
    if (contacts_->database().ReadItemFromDatabase(*uid, stored) == QV_OK) {
      removed = DetectRemovedFields(*stored, contact);
    }
  }
  // These phones have always been sent the group fields beside an emptied personal field.
  if (removed.personal.empty()) StripGroupFields(contact);
  AppendEmptyFields(contact, removed);
}

Success CPhonebookContent::DeleteItem(const ItemRef& item) {
  const QVRESULT result = contacts_->DeleteItem(item).code();
  // The contact is already deleted or queued by now, so trouble with the groups must not turn that
  // into a failure.
  CodeOfFailure([&] {
    // Asks the contacts connection, whose table holds the listed items.
    const Uid contact = contacts_->ResolveUid(item);
    if (commit_rules().performs_at_once) return groups_.ForgetContact(contact);
    pending_deletions_.push_back({result_index_, contact});
  });
  return result;
}

std::optional<Uid> CPhonebookContent::CollectDeletedItemUid(const ItemRef& item) {
  return contacts_->CollectDeletedItemUid(item);
}

Success CPhonebookContent::RemoveCollectedItems(std::span<const Uid> uids) {
  return contacts_->RemoveCollectedItems(uids);
}

// ---- Committing

Success CPhonebookContent::CommitChanges(std::span<ItemRef> results) {
  // Set up before the first step that can throw, so pending changes do not leak into the next
  // commit.
  const ScopeExit end([&] { EndGroupChanges(); });
  // The contacts that were stored keep their groups even when the rest of the commit failed.
  const QVRESULT result = CodeOfFailure([&] { return CommitInner(*contacts_, results); });
  // Reads the results and identifiers that the contacts commit has just filled in, so it cannot
  // come earlier.
  SettlePending(results);
  ThrowIfFailed(result);
  return groups_.ChangedGroups().empty() ? result : ThrowIfFailed(CommitGroups());
}

Success CPhonebookContent::AfterCommit() {
  EndGroupChanges();
  CodeOfFailure([&] { return contacts_->AfterCommit(); });
  return QV_OK;
}

// The inner connection reports its progress to our buffers, and hears of their cancelling.
QVRESULT CPhonebookContent::CommitInner(CContentConnectionBase& inner, std::span<ItemRef> results) {
  // These shared pointers keep the buffers alive during the inner commit, and make sure that the
  // same ones are taken out again.
  const auto buffers = operation_buffers();
  // Set up before the first buffer is added, so an addition that throws still undoes those before
  // it. Removing a buffer that is not listed does nothing.
  const ScopeExit take_back([&] {
    for (const auto& buffer : buffers) inner.RemoveOperationBuffer(*buffer);
  });
  for (const auto& buffer : buffers) inner.AddOperationBuffer(*buffer);
  return inner.CommitChanges(results).code();
}

void CPhonebookContent::SettlePending(std::span<const ItemRef> results) {
  for (const auto& [index, names] : pending_assignments_) {
    // The index is not checked: results must be the entries of the same commit that called
    // SetResultIndex.
    const ItemRef& entry = results[index];
    if (entry.result == QV_OK && entry.id) groups_.ApplyGroupMembership(ResolveUid(entry), names);
  }
  for (const auto& [index, contact] : pending_deletions_) {
    if (results[index].result == QV_OK) groups_.ForgetContact(contact);
  }
}

// Answers the group's entry of the results.
ItemRef CPhonebookContent::WriteGroup(const PhonebookGroupEntry& group) {
  // A copy, so the group keeps its old item until CommitGroups marks it as stored or refused.
  ItemRef entry = group.item;
  const QVRESULT result = CodeOfFailure([&] {
    const std::vector<Uid> uids = group.MembersInOrder();
    Owned<CA_DATA_CALLER_GROUP> record;
    record->name = NewBstr(group.name);
    const auto members = AllocArray(record->members, record->member_count, uids.size());
    // Members are contacts, so their identifiers come from this connection, whose content type is
    // contacts, and LoadCallerGroups can parse them again.
    for (size_t i = 0; i < uids.size(); ++i) SetGroupMember(members[i], MakeId(uids[i]));
    return caller_groups_->WriteItem(entry, record, {});
  });
  // The rules asked are those of the caller-group connection, not the contacts' rules that
  // commit_rules answers.
  entry.result = caller_groups_->commit_rules().performs_at_once ? result : ResultUntilSent(result);
  return entry;
}

// A group that fails does not keep the others from being written.
QVRESULT CPhonebookContent::CommitGroups() {
  // These point at the entries of groups_, and changed[i] belongs to entries[i] down to the last
  // loop.
  const std::vector<PhonebookGroupEntry*> changed = groups_.ChangedGroups();
  ItemList entries;
  for (const PhonebookGroupEntry* group : changed) {
    // The index counts within the group entries, not the contacts' results: the second changed
    // group gets 1.
    caller_groups_->SetResultIndex(entries.size());
    entries.push_back(WriteGroup(*group));
  }
  // A refused commit still settles each group: one that is not stored gets its members back.
  QVRESULT result = CodeOfFailure([&] { return CommitInner(*caller_groups_, entries); });
  for (size_t i = 0; i < changed.size(); ++i) {
    if (Succeeded(entries[i].result)) {
      PhonebookGroups::MarkStored(*changed[i], entries[i]);
    } else {
      PhonebookGroups::MarkRefused(*changed[i], entries[i]);
      // Only the first refusal is kept. With a commit of QV_OK and groups two and three refused,
      // the second group's code is answered.
      if (result == QV_OK) result = entries[i].result;
    }
  }
  return result;
}

void CPhonebookContent::EndGroupChanges() {
  groups_.DiscardChanges();
  pending_assignments_.clear();
  pending_deletions_.clear();
  // Comes last because it asks the phone and may fail; by then the pending lists are empty, and
  // the failure does not replace the commit's result.
  CodeOfFailure([&] { RefreshGroupMirror(); });
}

// A feature phone's database learns only from reads and writes. Left alone, it would give the next
// listing a member who is gone, and the phone would refuse every later change of that group.
void CPhonebookContent::RefreshGroupMirror() {
  if (!caller_groups_ || !caller_groups_->HasFeaturePhoneStore()) return;
  for (const ItemRef& item : groups_.TakeDisturbed()) {
    Owned<CA_DATA_CALLER_GROUP> group;
    // The record read is dropped: the read is made for its effect on the database. One that fails
    // does not stop the next.
    CodeOfFailure([&] { return caller_groups_->ReadItem(item, CA_READ_PHONE, group); });
  }
}

}  // namespace qvapi
