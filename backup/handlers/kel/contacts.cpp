// The contacts of phone memory 5 and the caller groups, field by field through the phonebook's
// requests.
#include <map>

#include "backup/core/phone_path.h"
#include "backup/handlers/common/phone_access.h"
#include "backup/handlers/kel/contact_fields.h"
#include "backup/handlers/kel/pass.h"
#include "peers/pim_access.h"

namespace qvapi {
namespace {

constexpr DWORD kEntriesBit = 1;  // Value 1 of the notifications about contacts,
constexpr DWORD kGroupsBit = 8;   // and of those about caller groups.
constexpr DWORD kGroupSteps = 100;

constexpr BYTE kNameFields[] = {RUQ_PB_FIELD_FIRST_NAME, RUQ_PB_FIELD_LAST_NAME};

// The phone reports these for a file that it will not hand out; the section keeps its path.
constexpr QVRESULT kWithheldFile[] = {QV_ERR_FILE_PROTECTED, QV_ERR_ACCESS_DENIED,
                                      QV_ERR_PATH_NOT_FOUND};

RUQ_PB_SESSION Session() { return {sizeof(RUQ_PB_SESSION), RUQ_PB_MEMORY_PHONE}; }

// The phone serves its entries inside a session. Both answer the phone's status and throw a lost
// phone.
QVRESULT BeginSession(KelPass& pass) {
  RUQ_PB_SESSION session = Session();
  return pass.Send(RUQ_MSG_PB_SESSION_BEGIN, &session);
}

QVRESULT EndSession(KelPass& pass) {
  RUQ_PB_SESSION session = Session();
  return pass.Send(RUQ_MSG_PB_SESSION_END, &session);
}

class ContactsBackup {
 public:
  explicit ContactsBackup(KelPass& pass) : pass_(pass), file_(pass.file()) {}

  QVRESULT Run() {
    file_.WriteByte(kRequestForm);
    const QVRESULT groups = BackUpGroups();
    if (Failed(CDEHandlerBase::FilterResult(groups))) return groups;
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kEntriesBit});
    file_.BeginSubSection(kContactEntriesSubSection);
    const QVRESULT result = CodeOfFailure([&] { return BackUpEntries(); });
    if (Succeeded(result)) {
      file_.EndSubSection();
    } else {
      file_.AbortSubSection();
      pass_.ReportFailure(result, kEntriesBit);
    }
    pass_.Report({.notify_class = DE_NOTIFY_END, .value1 = kEntriesBit});
    // A phone without contacts still has a valid section.
    if (result == QV_ERR_NOT_FOUND && Succeeded(groups)) return QV_OK;
    if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
    return result;
  }

 private:
  QVRESULT BackUpEntries() {
    RUQ_PB_ENTRY_COUNT count_request = {.size = sizeof count_request,
                                        .memory = RUQ_PB_MEMORY_PHONE};
    const QVRESULT counted = pass_.Send(RUQ_MSG_PB_GET_ENTRY_COUNT, &count_request);
    if (Failed(counted)) return counted;
    if (count_request.used == 0) return QV_ERR_NOT_FOUND;
    pass_.progress().InitProgressStep(count_request.used);
    const uint64_t count_at = file_.GetPosition();
    file_.WriteDWord(0);

    if (const QVRESULT begun = BeginSession(pass_); Failed(begun)) {
      return begun;  // Entries that the phone counts and withholds are no empty phonebook.
    }
    {
      // On a failure's way out the session still ends, and the failure goes on.
      ScopeExit end([&] { EndSession(pass_); });
      ReadEntries();
      end.Dismiss();
    }
    EndSession(pass_);
    if (written_ == 0) return QV_ERR_NOT_FOUND;
    file_.RewriteAt(count_at, ByteWriter().U32(written_).view());
    return QV_OK;
  }

  // The phone lists from its first entry on, and comes back to it after the last.
  void ReadEntries() {
    RUQ_PB_READ_ENTRY request = {.size = sizeof request,
                                 .mode = RUQ_PB_READ_FIRST,
                                 .addressing = RUQ_PB_BY_ORDER,
                                 .memory = RUQ_PB_MEMORY_PHONE,
                                 .location = RUQ_PB_NO_LOCATION};
    std::optional<WORD> first;
    while (!pass_.cancelled()) {
      const KelPass::Answer<RUQ_PB_READ_ENTRY> answer(pass_, RUQ_MSG_PB_READ_ENTRY, request);
      if (Failed(answer.status)) {
        if (!first) ThrowError(answer.status);
        pass_.ReportFailure(answer.status);
        return;
      }
      if (first && answer->location == *first && answer->fields) return;
      if (!first) first = answer->location;
      WriteEntry(*answer);
      ++written_;
      pass_.ReportProgress(kEntriesBit);
      request.mode = RUQ_PB_READ_NEXT;
      request.location = answer->location;
    }
  }

  void WriteEntry(const RUQ_PB_READ_ENTRY& answer) {
    const uint64_t count_at = file_.GetPosition();
    file_.WriteByte(answer.field_count);
    const auto fields = AnsweredSpan(answer.fields, answer.field_count);
    BYTE written = 0;
    for (const RUQ_PB_FIELD& field : fields) {
      const bool is_name =
          field.code == RUQ_PB_FIELD_NAME || std::ranges::count(kNameFields, field.code);
      if (!is_name) written += WriteField(field, false);
    }
    bool named = false;
    for (const BYTE code : kNameFields) {
      for (const RUQ_PB_FIELD& field : fields) {
        if (field.code == code) {
          named = true;
          written += WriteField(field, false);
        }
      }
    }
    for (const RUQ_PB_FIELD& field : fields) {
      if (!named && field.code == RUQ_PB_FIELD_NAME) written += WriteField(field, false);
    }
    if (written != answer.field_count) {
      file_.RewriteAt(count_at, ByteWriter().U8(written).view());
    }
  }

  // The number of records that it wrote.
  BYTE WriteField(const RUQ_PB_FIELD& field, bool is_group) {
    const FieldEncoding* encoding = FindFieldEncoding(field.code);
    if (!encoding || (is_group && !encoding->in_groups)) return 0;
    switch (encoding->form) {
      case FieldForm::kText:
      case FieldForm::kNumberedText:
        if (!field.value.text) return 0;
        file_.WriteByte(field.code);
        if (encoding->form == FieldForm::kNumberedText) file_.WriteByte(field.number_kind);
        file_.WriteString(field.value.text);
        return 1;
      case FieldForm::kNumber:
        file_.WriteByte(field.code);
        file_.WriteDWord(field.value.number);
        return 1;
      case FieldForm::kAddress:
        return WriteAddress(field.value.postal);
      case FieldForm::kDate:
        file_.WriteByte(field.code);
        file_.WriteBytes(ByteWriter()
                             .U16(field.value.date.year)
                             .U8(field.value.date.month)
                             .U8(field.value.date.day)
                             .U8(field.value.date.hour)
                             .U8(field.value.date.minute)
                             .view());
        return 1;
      case FieldForm::kFile:
        return WriteFileField(field, !is_group);
    }
    return 0;
  }

  BYTE WriteAddress(const RUQ_PB_POSTAL& address) {
    BYTE written = 0;
    for (size_t part = 0; part < std::size(address.parts); ++part) {
      if (!address.parts[part] || !*address.parts[part]) continue;
      file_.WriteByte(static_cast<BYTE>(kFirstAddressPart + part));
      file_.WriteString(address.parts[part]);
      ++written;
    }
    return written;
  }

  // A field whose file the phone cannot name is left out. One whose file it withholds keeps the
  // path where the marker is allowed, and is an empty record otherwise.
  BYTE WriteFileField(const RUQ_PB_FIELD& field, bool marker_allowed) {
    if (Failed(pass_.EnsureFileSystem())) return 0;
    const KelPass::Answer<RUQ_PB_ENTRY_FILE> answer(
        pass_, RUQ_MSG_PB_GET_ENTRY_FILE, {sizeof(RUQ_PB_ENTRY_FILE), field.value.number});
    if (Failed(answer.status) || pass_.cancelled() || !answer->path) return 0;
    FileRecord record;
    if (Failed(SplitPath(NormalizeDevicePath(ViewOf(answer->path)), record.folder, record.name,
                         false))) {
      return 0;
    }
    const uint64_t type_at = file_.GetPosition();
    file_.WriteByte(field.code);
    const QVRESULT read = UnlessLost(ReadPhoneFile(pass_.files(), record, pass_.handler()));
    if (Succeeded(read)) {
      file_.WriteFileRecord(record);
    } else if (marker_allowed && std::ranges::count(kWithheldFile, read)) {
      file_.RewriteAt(type_at, ByteWriter().U8(kMissingFileMarker).view());
      file_.WriteByte(field.code);
      file_.WriteString(ViewOf(answer->path));
    } else {
      const QVRESULT kept = CDEHandlerBase::FilterResult(read);
      if (Failed(kept) && read != QV_ERR_ACCESS_DENIED) ThrowError(kept);
      file_.WriteWord(0);
    }
    return 1;
  }

  QVRESULT BackUpGroups() {
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kGroupsBit});
    pass_.progress().InitProgressStep(kGroupSteps);
    std::optional<uint64_t> count_at;
    WORD written = 0;
    const QVRESULT result = CodeOfFailure([&] {
      RUQ_PB_GROUP request = {
          .size = sizeof request, .mode = RUQ_PB_READ_FIRST, .number = RUQ_PB_NO_LOCATION};
      std::optional<WORD> first;
      while (!pass_.cancelled()) {
        const KelPass::Answer<RUQ_PB_GROUP> answer(pass_, RUQ_MSG_PB_READ_GROUP, request);
        // A phone without groups answers the first read as an empty memory.
        const bool empty = !first && answer.raw == RUQ_PB_STATUS_EMPTY;
        if (answer.raw == RUQ_PB_STATUS_END_OF_LIST || empty) return QV_OK;
        if (Failed(answer.status)) return answer.status;
        if (first == answer->number) return QV_OK;
        if (!first) first = answer->number;
        if (!count_at) {
          file_.BeginSubSection(kCallerGroupsSubSection);
          count_at = file_.GetPosition();
          file_.WriteWord(0);
        }
        if (answer->field_count != 0) {
          WriteGroup(*answer);
          ++written;
          pass_.ReportProgress(kGroupsBit);
        }
        request.mode = RUQ_PB_READ_NEXT;
        request.number = answer->number;
      }
      return QV_OK;
    });
    if (Succeeded(result) && written > 0) {
      file_.RewriteAt(*count_at, ByteWriter().U16(written).view());
      file_.EndSubSection();
    } else if (count_at) {
      file_.AbortSubSection();
    }
    pass_.ReportFailure(result, kGroupsBit);
    pass_.Report({.notify_class = DE_NOTIFY_END, .value1 = kGroupsBit});
    if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
    return result;
  }

  void WriteGroup(const RUQ_PB_GROUP& answer) {
    file_.WriteWord(answer.number);
    const uint64_t count_at = file_.GetPosition();
    file_.WriteByte(answer.field_count);
    BYTE written = 0;
    for (const RUQ_PB_FIELD& field : AnsweredSpan(answer.fields, answer.field_count)) {
      written += WriteField(field, true);
    }
    if (written != answer.field_count) {
      file_.RewriteAt(count_at, ByteWriter().U8(written).view());
    }
  }

  KelPass& pass_;
  CFileAccess& file_;
  DWORD written_ = 0;
};

// ---- Restore.

QVRESULT ClearContacts(KelPass& pass) {
  if (pass.cancelled()) return QV_OK;
  QVRESULT result = BeginSession(pass);
  if (Failed(result)) return result;
  RUQ_PB_DELETE all = {.size = sizeof all,
                       .location = RUQ_PB_NO_LOCATION,
                       .memory = RUQ_PB_MEMORY_PHONE,
                       .position = RUQ_PB_WHOLE_ENTRY,
                       .unique_id = RUQ_PB_ALL_ENTRIES};
  result = pass.Send(RUQ_MSG_PB_DELETE_ENTRY, &all);
  EndSession(pass);
  return result;
}

class ContactsRestore {
 public:
  ContactsRestore(KelPass& pass, StoredContacts stored) : pass_(pass), stored_(std::move(stored)) {}

  QVRESULT Run() {
    if (Failed(ClearContacts(pass_))) ClearContacts(pass_);
    const QVRESULT groups = RestoreGroups();
    QVRESULT result = CDEHandlerBase::FilterResult(groups);
    if (result == QV_ERR_OUT_OF_MEMORY) result = QV_OK;
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kEntriesBit});
    if (Succeeded(result)) result = CodeOfFailure([&] { return RestoreEntries(); });
    pass_.ReportFailure(result, kEntriesBit);
    pass_.Report({.notify_class = DE_NOTIFY_END, .value1 = kEntriesBit});
    if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
    if (result == QV_ERR_NOT_FOUND && Succeeded(groups)) return QV_OK;
    return result;
  }

 private:
  QVRESULT RestoreGroups() {
    if (stored_.groups.empty()) return QV_OK;
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kGroupsBit});
    pass_.progress().InitProgressStep(static_cast<DWORD>(stored_.groups.size()));
    QVRESULT result = QV_OK;
    for (StoredEntry& group : stored_.groups) {
      if (Failed(result) || pass_.cancelled()) break;
      std::vector<RUQ_PB_FIELD> fields = ToPhoneFields(group);
      if (fields.empty()) continue;
      const RUQ_PB_GROUP request = {.size = sizeof request,
                                    .mode = 1,
                                    .number = group.group,
                                    .field_count = static_cast<BYTE>(fields.size()),
                                    .fields = fields.data()};
      const KelPass::Answer<RUQ_PB_GROUP> answer(pass_, RUQ_MSG_PB_WRITE_GROUP, request);
      if (Succeeded(answer.status)) {
        group_numbers_[group.group] = answer->number;
        ReportFileLeftOut(group, kGroupsBit);
        pass_.ReportProgress(kGroupsBit);
      } else {
        pass_.ReportFailure(answer.status, kGroupsBit);
      }
      result = CDEHandlerBase::FilterResult(answer.status);
    }
    pass_.Report({.notify_class = DE_NOTIFY_END, .value1 = kGroupsBit});
    return result;
  }

  QVRESULT RestoreEntries() {
    if (!stored_.entries || stored_.entries->empty()) return QV_ERR_NOT_FOUND;
    if (Failed(BeginSession(pass_))) return QV_ERR_UNKNOWN;
    // On a failure's way out the session still ends, and the failure goes on.
    ScopeExit end([&] { EndSession(pass_); });
    pass_.progress().InitProgressStep(static_cast<DWORD>(stored_.entries->size()));
    QVRESULT written = QV_OK;
    for (StoredEntry& entry : *stored_.entries) {
      if (Failed(written) || pass_.cancelled()) break;
      if (!entry.fields.empty()) written = WriteEntry(entry);
    }
    end.Dismiss();
    EndSession(pass_);
    return written;
  }

  QVRESULT WriteEntry(StoredEntry& entry) {
    FollowGroups(entry);
    std::vector<RUQ_PB_FIELD> fields = ToPhoneFields(entry);
    const RUQ_PB_WRITE_ENTRY request = {.size = sizeof request,
                                        .memory = RUQ_PB_MEMORY_PHONE,
                                        .location = RUQ_PB_NO_LOCATION,
                                        .field_count = static_cast<BYTE>(fields.size()),
                                        .fields = fields.data()};
    const KelPass::Answer<RUQ_PB_WRITE_ENTRY> answer(pass_, RUQ_MSG_PB_WRITE_ENTRY, request);
    if (Succeeded(answer.status)) {
      ReportFileLeftOut(entry, kEntriesBit);
      pass_.ReportProgress(kEntriesBit);
    } else {
      pass_.ReportFailure(answer.status, kEntriesBit);
    }
    return CDEHandlerBase::FilterResult(answer.status);
  }

  void ReportFileLeftOut(const StoredEntry& entry, DWORD part) {
    if (entry.file_left_out) pass_.ReportFailure(QV_ERR_DEVICE_NOT_SUPPORTED, part);
  }

  // A contact joins the group under the number that the phone gave it. Of a group that did not
  // come back, only a number that one of the groups written may bear is kept.
  void FollowGroups(StoredEntry& entry) const {
    std::erase_if(entry.fields, [&](StoredField& field) {
      if (field.type != RUQ_PB_FIELD_GROUP) return false;
      const auto found = group_numbers_.find(static_cast<WORD>(field.number));
      if (found != group_numbers_.end()) {
        field.number = found->second;
        return false;
      }
      return field.number > group_numbers_.size();
    });
  }

  KelPass& pass_;
  StoredContacts stored_;
  std::map<WORD, WORD> group_numbers_;  // The stored number of each group written, and its new one.
};

// The phone may now serve its caller groups another way than before the restore.
void RefreshPhonebook(KelPass& pass) {
  CDeviceHandler phone;
  DWORD media = pass.device().media;
  if (Failed(phone.Read(media, pass.device().device_id, false))) return;
  pass.handler().RefreshDataStore(PIM_CONTENT_CONTACTS);
  AccessTable access;
  if (Succeeded(phone.GetContentAccessTable(access, 0)) &&
      access.caller_groups == Access::kPimHandler) {
    pass.handler().RefreshDataStore(PIM_CONTENT_CALLER_GROUPS);
  }
}

}  // namespace

QVRESULT BackUpContacts(KelPass& pass) { return ContactsBackup(pass).Run(); }

QVRESULT RestoreContacts(KelPass& pass) {
  CFileAccess& file = pass.file();
  if (file.Fields().U8() != kRequestForm) return QV_ERR_BAD_FILE_FORMAT;
  // The whole section is read before the phone is cleared, so that a damaged one changes nothing.
  ContactsRestore restore(pass, ReadStoredContacts(file));
  const QVRESULT result = restore.Run();
  if (Succeeded(result)) RefreshPhonebook(pass);
  return result;
}

}  // namespace qvapi
