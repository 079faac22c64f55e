// Contacts and calendar entries as counted lists of Versit records, and the caller groups that
// name the stored contacts by their positions.
#include <cstring>
#include <unordered_map>

#include "backup/core/file/sections.h"
#include "backup/handlers/content_type/records.h"
#include "backup/handlers/content_type/workers.h"

namespace qvapi {
namespace {

std::string KeyOf(const CA_ITEM_ID& id) {
  return std::string(reinterpret_cast<const char*>(&id), sizeof(id));
}

bool IsZero(const CA_ITEM_ID& id) { return KeyOf(id) == KeyOf(CA_ITEM_ID{}); }

std::optional<CA_ITEM_ID> MemberId(const CA_GROUP_MEMBER& member) {
  if (!IsZero(member.inline_id)) return member.inline_id;
  if (member.id && member.id_length == sizeof(CA_ITEM_ID)) return *member.id;
  return std::nullopt;
}

DWORD TargetOf(DWORD content) {
  return content == DE_CONTENT_CONTACTS ? CA_CONTENT_CONTACTS : CA_CONTENT_CALENDAR;
}

}  // namespace

// ---- Backup.

QVRESULT BackUpItemList(CDECTHandler& handler, DWORD content, DWORD part) {
  const bool feature_phone = handler.platform().feature_phone;
  OpenContent open;
  ItemList items;
  QVRESULT result = BeginItemLoop(handler, TargetOf(content), content, feature_phone ? 0 : part,
                                  part, open, items);
  if (Failed(result)) return result;

  DWORD stored = 0;
  for (const ItemRef& item : items) {
    if (!ContinueItems(handler, result)) break;
    Owned<CA_DATA_VERSIT> versit;
    QVRESULT read = open.buffer->ReadItem(item, 0, ItemData(versit));
    if (feature_phone && handler.cancelled()) read = QV_ERR_CANCELLED;
    if (feature_phone) {
      handler.Report({.notify_class = DE_NOTIFY_PROGRESS,
                      .content = content,
                      .value1 = part,
                      .value2 = handler.progress().AdvanceProgress()});
    }
    if (Failed(read)) {
      handler.Report(
          {.notify_class = DE_NOTIFY_FAILURE, .content = content, .value1 = part, .value2 = read});
      result = AfterRead(handler, read);
      continue;
    }
    WriteVersitRecord(handler.file(), versit->kind,
                      {versit->data, versit->data ? versit->length : 0});
    ++stored;
    if (content == DE_CONTENT_CONTACTS) handler.contact_index().push_back({item.id});
    result = QV_OK;
  }
  handler.file().SetSectionFlags(stored);
  return result;
}

namespace {

// Opens the caller groups and lists those of the phone's database. Answers the failure.
QVRESULT ListCallerGroups(CDECTHandler& handler, OpenContent& open, ItemList& groups) {
  const bool feature_phone = handler.platform().feature_phone;
  const QVRESULT opened =
      OpenFor(handler, CA_CONTENT_CALLER_GROUPS, DE_CONTENT_CONTACTS,
              feature_phone ? std::nullopt : std::optional<DWORD>(DE_SUB_CALLER_GROUPS), open);
  if (Failed(opened)) return opened;
  handler.bridge().SetOperation(DE_CONTENT_CONTACTS, DE_SUB_CALLER_GROUPS, handler.operation());
  return CodeOfFailure([&] {
    Folder root;
    open.connection->GetFolderInfo2(CA_LIST_DATABASE_ONLY, root);
    return open.connection->GetIDList(root.id, kListWithoutRefresh, groups);
  });
}

// The 1-based position among the stored contacts of each identifier.
using ContactPositions = std::unordered_map<std::string, DWORD>;

ContactPositions PositionsOf(const std::vector<ContactIndexEntry>& index) {
  ContactPositions positions;
  for (size_t i = 0; i < index.size(); ++i) {
    if (index[i].id) positions.emplace(KeyOf(*index[i].id), static_cast<DWORD>(i + 1));
  }
  return positions;
}

// The positions of the group's members among the stored contacts; a member not stored has none.
std::vector<DWORD> MemberPositions(const CA_DATA_CALLER_GROUP& group,
                                   const ContactPositions& positions) {
  std::vector<DWORD> members;
  for (DWORD m = 0; group.members && m < group.member_count; ++m) {
    const std::optional<CA_ITEM_ID> id = MemberId(group.members[m]);
    const auto found = id ? positions.find(KeyOf(*id)) : positions.end();
    if (found != positions.end()) members.push_back(found->second);
  }
  return members;
}

}  // namespace

QVRESULT BackUpCallerGroups(CDECTHandler& handler) {
  OpenContent open;
  ItemList groups;
  QVRESULT result = ListCallerGroups(handler, open, groups);
  if (Failed(result)) return result;
  if (groups.empty()) return QV_ERR_NOT_FOUND;

  const ContactPositions positions = PositionsOf(handler.contact_index());
  CFileAccess& file = handler.file();
  file.WriteDWord(static_cast<DWORD>(groups.size()));
  DWORD stored = 0;
  while (result == QV_OK && stored < groups.size()) {
    Owned<CA_DATA_CALLER_GROUP> group;
    result = open.buffer->ReadItem(groups[stored], 0, ItemData(group));
    if (handler.cancelled()) result = QV_ERR_CANCELLED;
    if (Failed(result)) break;
    file.BeginSubSection(++stored);
    WriteGroupRecord(file, ViewOf(group->name), MemberPositions(*group, positions));
    file.EndSubSection();
  }
  file.SetSectionFlags(stored);
  return result;
}

// ---- Restore.

namespace {

// A record that the phone takes without some of its fields (a feature phone's contact loses its
// picture, and those that its memory does not list; a list phone's memo, birthday or anniversary
// the time of day of its start and end) is still written, and each field lost is reported with
// its code, not left to be found later.
void ReportFieldsLeftOut(CDECTHandler& handler, CContentConnectionBase& connection, DWORD content,
                         DWORD part, const ItemRef& folder, CA_DATA_VERSIT& data) {
  size_t left_out = 0;
  const QVRESULT kept =
      CodeOfFailure([&] { return connection.CheckFieldsKept(folder, ItemData(data), left_out); });
  if (kept != QV_ERR_DEVICE_NOT_SUPPORTED) return;
  for (size_t i = 0; i < left_out; ++i) {
    handler.Report(
        {.notify_class = DE_NOTIFY_FAILURE, .content = content, .value1 = part, .value2 = kept});
  }
}

// Gives each contact that was buffered the identifier that its write got, in order, so that the
// caller groups restored next can name it.
void NoteCommittedIds(const CommitResults& results, std::vector<ContactIndexEntry>& index) {
  if (results.kinds.size() > results.entries.size()) return;
  auto next = index.begin();
  for (size_t i = 0; i < results.kinds.size(); ++i) {
    if (results.kinds[i] != OperationKind::kWriteItem) continue;
    while (next != index.end() && next->failed) ++next;
    if (next == index.end()) break;
    next->id = results.entries[i].id;
    ++next;
  }
}

}  // namespace

QVRESULT RestoreItemList(CDECTHandler& handler, DWORD content, DWORD part) {
  // Everything is read before the phone is touched, so a damaged section changes nothing.
  std::vector<VersitRecord> records = ReadCountedList(handler.file(), &ReadVersitRecord);
  if (records.empty()) return QV_ERR_NOT_FOUND;

  const bool feature_phone = handler.platform().feature_phone;
  const DWORD target = TargetOf(content);
  // A smartphone's contacts are cleared at once, on a connection of its own, and only once the
  // records are known to be taken.
  const bool clears_now =
      !feature_phone && content == DE_CONTENT_CONTACTS && handler.ClearsFirst(false);
  OpenContent open;
  QVRESULT result = OpenFor(handler, target, content, feature_phone ? 0 : part, open);
  if (Failed(result)) return result;
  Folder root;
  result = ListFolders(*open.connection, root);
  if (Failed(result)) return result;

  auto& index = handler.contact_index();
  RecordWrites writes(handler, content, part);
  for (VersitRecord& record : records) {
    if (handler.CheckStepResult(result) != QV_OK) break;
    ContactIndexEntry entry{.failed = true};
    result = QV_OK;
    if (!record.data.empty()) {
      ItemRef reference{.folder_id = root.id};
      CA_DATA_VERSIT data = VersitData(record);
      result = open.buffer->WriteItem(reference, 0, ItemData(data));
      entry.failed = !writes.Take(result);
      if (!entry.failed) {
        ReportFieldsLeftOut(handler, *open.connection, content, part, ItemRef{.folder_id = root.id},
                            data);
      }
    }
    record.data = {};
    if (content == DE_CONTENT_CONTACTS) index.push_back(entry);
  }
  if (handler.cancelled()) return QV_ERR_CANCELLED;
  if (handler.CheckStepResult(result) != QV_OK) return result;
  if (writes.taken() == 0) return writes.AllRefused() ? writes.refusal() : QV_ERR_NOT_FOUND;
  if (handler.ClearsFirst(false)) {
    const QVRESULT cleared =
        clears_now ? CDECTHandler::CheckClearing(ClearContentNow(handler, target))
                   : ClearAtOnce(handler, open, [&] { return ClearContent(handler, open, root); });
    if (cleared != QV_OK) return cleared;
  }

  CommitResults results;
  result = handler.CommitRestore(open, content, part, results);
  if (content == DE_CONTENT_CONTACTS) NoteCommittedIds(results, index);
  return result;
}

namespace {

// The caller groups that the file holds; a sub-section that cannot be found is passed over unless
// its result ends the step.
QVRESULT ReadStoredGroups(CDECTHandler& handler, std::vector<GroupRecord>& stored) {
  CFileAccess& file = handler.file();
  for (DWORD id : file.ListSubSectionIds(kCallerGroupsSection)) {
    const QVRESULT found = file.FindSubSection(id);
    if (Failed(found)) {
      if (handler.CheckStepResult(found) != QV_OK) return found;
      continue;
    }
    stored.push_back(ReadGroupRecord(file));
    file.EndSubSection();
  }
  return QV_OK;
}

// The phone's identifiers of a group's members that this restore wrote; false for a member that
// names no contact of the file.
bool MemberIdsOf(const std::vector<ContactIndexEntry>& index, const GroupRecord& group,
                 std::vector<CA_ITEM_ID>& ids) {
  for (DWORD position : group.members) {
    if (index.empty()) break;
    if (position == 0 || position > index.size()) return false;
    const ContactIndexEntry& entry = index[position - 1];
    if (!entry.failed && entry.id) ids.push_back(*entry.id);
  }
  return true;
}

QVRESULT WriteGroup(COperationBuffer& buffer, const String& group_name,
                    std::vector<CA_ITEM_ID>& ids) {
  std::vector<CA_GROUP_MEMBER> members(ids.size());
  for (size_t m = 0; m < ids.size(); ++m) {
    members[m] = {.size = CA_GROUP_MEMBER_SIZE,
                  .id_length = sizeof(CA_ITEM_ID),
                  .id = &ids[m],
                  .inline_id = ids[m]};
  }
  const Bstr name(group_name);
  CA_DATA_CALLER_GROUP data = {.size = CA_DATA_CALLER_GROUP_SIZE,
                               .name = name.get(),
                               .member_count = static_cast<DWORD>(members.size()),
                               .members = members.empty() ? nullptr : members.data()};
  ItemRef reference;
  return buffer.WriteItem(reference, 0, ItemData(data));
}

}  // namespace

QVRESULT RestoreCallerGroups(CDECTHandler& handler, GroupSource source) {
  std::vector<GroupRecord> stored;
  if (source == GroupSource::kFile) {
    if (const QVRESULT read = ReadStoredGroups(handler, stored); read != QV_OK) return read;
  }

  OpenContent open;
  QVRESULT result =
      OpenFor(handler, CA_CONTENT_CALLER_GROUPS, DE_CONTENT_CONTACTS, std::nullopt, open);
  if (Failed(result)) {
    // A phone without caller groups takes none of the file's; each is told, not lost in silence.
    if (handler.CheckStepResult(result) == QV_OK) {
      for (size_t i = 0; i < stored.size(); ++i) {
        handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                        .content = DE_CONTENT_CONTACTS,
                        .value1 = DE_SUB_CALLER_GROUPS,
                        .value2 = result});
      }
    }
    return result;
  }
  Folder root;
  result = ListFolders(*open.connection, root);
  if (Failed(result)) return result;

  RecordWrites writes(handler, DE_CONTENT_CONTACTS, DE_SUB_CALLER_GROUPS);
  for (const GroupRecord& group : stored) {
    if (result != QV_OK) break;
    std::vector<CA_ITEM_ID> ids;
    if (!MemberIdsOf(handler.contact_index(), group, ids)) return QV_ERR_FAILED;
    const QVRESULT written = WriteGroup(*open.buffer, group.name, ids);
    writes.Take(written);
    result = handler.CheckStepResult(written);
  }
  if (result != QV_OK) return result;
  if (writes.AllRefused()) return writes.refusal();
  if (handler.ClearsFirst(false)) {
    result = ClearAtOnce(handler, open, [&] { return ClearContent(handler, open, root); });
    if (result != QV_OK) {
      // The contacts' end tells only what ends the pass of their groups' failures.
      if (handler.CheckStepResult(result) == QV_OK) {
        handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                        .content = DE_CONTENT_CONTACTS,
                        .value1 = DE_SUB_CALLER_GROUPS,
                        .value2 = result});
      }
      return result;
    }
  }
  if (open.buffer->GetOperationCount() == 0) return QV_OK;
  CommitResults results;
  // Many phones have no groups, so their commit goes unreported.
  return handler.CommitRestore(open, DE_CONTENT_CONTACTS, DE_SUB_CALLER_GROUPS, results,
                               /*quiet=*/true);
}

// ---- The content.

QVRESULT BackUpContacts(CDECTHandler& handler, DWORD) {
  ContentNotices notices(handler, DE_CONTENT_CONTACTS);
  QVRESULT result = InSection(handler, kContactsSection, [&] {
    return BackUpItemList(handler, DE_CONTENT_CONTACTS, DE_SUB_CONTACTS);
  });
  const bool has_groups = handler.platform().feature_phone
                              ? handler.device().access.caller_groups != Access::kNone
                              : true;
  if (has_groups && handler.CheckStepResult(result) == QV_OK) {
    // A feature phone keeps the section of its groups whatever their worker answers.
    const QVRESULT groups = InSection(
        handler, kCallerGroupsSection, [&] { return BackUpCallerGroups(handler); },
        handler.platform().feature_phone);
    if (handler.CheckStepResult(groups) != QV_OK) {
      result = groups;
    } else if (result == QV_OK || result == QV_ERR_NOT_FOUND) {
      // Groups that cannot be read are told as the content's failure, on either family: the file
      // lacks them. A phone without any has none to tell of.
      const bool none = groups == QV_ERR_NOT_FOUND || (!handler.platform().feature_phone &&
                                                       groups == QV_ERR_DEVICE_NOT_SUPPORTED);
      if (Succeeded(groups) || none) {
        if (handler.platform().feature_phone || Succeeded(groups)) result = QV_OK;
      } else {
        result = groups;
      }
    }
  }
  handler.contact_index().clear();
  return notices.End(result);
}

QVRESULT RestoreContacts(CDECTHandler& handler, DWORD) {
  ContentNotices notices(handler, DE_CONTENT_CONTACTS);
  QVRESULT result = QV_OK;
  if (handler.file().info().ct.content & DE_CONTENT_CONTACTS) {
    result = FromSection(handler, kContactsSection, [&] {
      return RestoreItemList(handler, DE_CONTENT_CONTACTS, DE_SUB_CONTACTS);
    });
    // After any other failure of the contacts the phone's groups are left alone.
    if (result == QV_OK || result == QV_ERR_NOT_FOUND) {
      // Without a section of groups, only the clearing bit clears the phone's.
      std::optional<QVRESULT> groups;
      if (handler.file().HasSection(kCallerGroupsSection)) {
        groups = FromSection(handler, kCallerGroupsSection,
                             [&] { return RestoreCallerGroups(handler, GroupSource::kFile); });
      } else if (handler.clear_word() & kClearBit) {
        groups = RestoreCallerGroups(handler, GroupSource::kClearOnly);
      }
      if (groups && handler.CheckStepResult(*groups) != QV_OK) {
        result = *groups;
      } else if (result == QV_ERR_NOT_FOUND && groups && Succeeded(*groups)) {
        result = QV_OK;
      }
    }
  }
  handler.contact_index().clear();
  return notices.End(result);
}

}  // namespace qvapi
