// The calendar's three stores, entry by entry through the calendar requests. Each store that holds
// entries has a sub-section of its own.
#include "backup/handlers/kel/pass.h"
#include "backup/handlers/kel/stored_records.h"
#include "peers/ruq_backup.h"

namespace qvapi {
namespace {

constexpr CalendarStore kCalendarStores[] = {
    {RUQ_CAL_STORE_ENTRIES, 0x312, 1},
    {RUQ_CAL_STORE_TODOS, 0x313, 2},
    {RUQ_CAL_STORE_NOTES, 0x314, 2},
};

enum class CalendarForm { kNumber, kText, kDate };

// Fields of other ids are not stored.
std::optional<CalendarForm> FormOf(WORD id) {
  if (id >= 0x101 && id <= 0x115) return CalendarForm::kNumber;
  if (id >= 0x201 && id <= 0x204) return CalendarForm::kText;
  if ((id >= 0x301 && id <= 0x308) || (id >= 0x401 && id <= 0x404)) return CalendarForm::kDate;
  return std::nullopt;
}

// The phone gives each written entry its id anew.
constexpr WORD kEntryIdField = RUQ_CAL_FIELD_ENTRY_ID;

// ---- Backup.

// The date block without the byte after the seconds, which the phone leaves unused.
void WriteDate(CFileAccess& file, const RUQ_CAL_DATE& date) {
  file.WriteBytes(ByteWriter()
                      .U16(date.year)
                      .U8(date.month)
                      .U8(date.day)
                      .U8(date.hour)
                      .U8(date.minute)
                      .U8(date.second)
                      .U32(date.zone_offset)
                      .U32(date.period_offset)
                      .view());
}

// Whether the entry kept a field.
bool WriteEntry(CFileAccess& file, DWORD id, const RUQ_CAL_ENTRY& answer) {
  file.WriteDWord(id);
  const uint64_t count_at = file.GetPosition();
  file.WriteByte(answer.field_count);
  BYTE written = 0;
  for (const RUQ_CAL_FIELD& field : AnsweredSpan(answer.fields, answer.field_count)) {
    const auto form = FormOf(field.id);
    if (!form) continue;
    file.WriteWord(field.id);
    switch (*form) {
      case CalendarForm::kNumber:
        file.WriteDWord(field.value.number);
        break;
      case CalendarForm::kText:
        file.WriteString(field.value.text ? field.value.text : QVTEXT(""));
        break;
      case CalendarForm::kDate:
        WriteDate(file, field.value.date);
        break;
    }
    ++written;
  }
  if (written != answer.field_count) file.RewriteAt(count_at, ByteWriter().U8(written).view());
  return written > 0;
}

// Whether it kept a sub-section.
bool BackUpStore(KelPass& pass, const CalendarStore& store) {
  CFileAccess& file = pass.file();
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = store.part});
  file.BeginSubSection(store.sub_section);
  DWORD written = 0;
  const QVRESULT result = CodeOfFailure([&] {
    const RUQ_CAL_ID_LIST request = {sizeof request, RUQ_CAL_ANY_FOLDER, store.kind};
    const KelPass::Answer<RUQ_CAL_ID_LIST> list(pass, RUQ_MSG_CAL_LIST_IDS, request);
    if (Failed(list.status)) {
      // An empty store is no failure, but any other store that cannot be listed is.
      const bool empty = list.status == QV_ERR_NO_MORE_ITEMS || list.status == QV_ERR_NOT_FOUND;
      if (!empty) pass.ReportFailure(list.status, store.part);
      return QV_OK;
    }
    const auto ids = AnsweredSpan(list->ids, list->count);
    file.WriteByte(store.kind);
    const uint64_t count_at = file.GetPosition();
    file.WriteDWord(static_cast<DWORD>(ids.size()));
    pass.progress().InitProgressStep(static_cast<DWORD>(ids.size()));
    for (const RUQ_CAL_ENTRY_ID& listed : ids) {
      pass.handler().ThrowIfCancelled();
      const DWORD id = DWORD{listed.high} << 16 | listed.low;
      const KelPass::Answer<RUQ_CAL_ENTRY> entry(pass, RUQ_MSG_CAL_READ_ENTRY,
                                                 {sizeof(RUQ_CAL_ENTRY), id});
      if (Failed(entry.status) || !entry->fields) {
        pass.ReportFailure(Failed(entry.status) ? entry.status : QV_ERR_NOT_FOUND, store.part);
        continue;
      }
      if (!WriteEntry(file, id, *entry)) pass.ReportFailure(QV_ERR_NOT_FOUND, store.part);
      ++written;
      pass.ReportProgress(store.part);
    }
    if (written != ids.size()) file.RewriteAt(count_at, ByteWriter().U32(written).view());
    return QV_OK;
  });
  if (Succeeded(result) && written > 0) {
    file.EndSubSection();
  } else {
    file.AbortSubSection();
  }
  pass.ReportFailure(result, store.part);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = store.part});
  ThrowIfFailed(result);
  return written > 0;
}

// ---- Restore.

std::vector<RUQ_CAL_FIELD> ToPhoneFields(StoredCalendarEntry& entry) {
  std::vector<RUQ_CAL_FIELD> wire;
  for (StoredCalendarField& field : entry.fields) {
    RUQ_CAL_FIELD& out =
        wire.emplace_back(RUQ_CAL_FIELD{.size = sizeof(RUQ_CAL_FIELD), .id = field.id});
    switch (FormOf(field.id).value_or(CalendarForm::kNumber)) {
      case CalendarForm::kNumber:
        out.value.number = field.id == kEntryIdField ? 0 : field.number;
        break;
      case CalendarForm::kText:
        out.value.text = field.text.data();
        break;
      case CalendarForm::kDate:
        out.value.date = field.date;
        break;
    }
  }
  return wire;
}

QVRESULT ClearCalendar(KelPass& pass) {
  for (const CalendarStore& store : kCalendarStores) {
    pass.handler().ThrowIfCancelled();
    RUQ_CAL_CLEAR_STORE request = {sizeof request, store.kind};
    const QVRESULT result = pass.Send(RUQ_MSG_CAL_CLEAR_STORE, &request);
    if (Failed(result)) return result;
  }
  return QV_OK;
}

// A phone replaces only an entry that it has, and answers RUQ_CAL_STATUS_NO_ENTRY for the id of
// one that a clearing or its user deleted: that entry is written again as a new one.
QVRESULT WriteStoredEntry(KelPass& pass, DWORD id, std::vector<RUQ_CAL_FIELD>& fields) {
  const auto write = [&](DWORD entry_id) {
    const RUQ_CAL_ENTRY request = {sizeof request, entry_id, static_cast<BYTE>(fields.size()),
                                   fields.data()};
    const KelPass::Answer<RUQ_CAL_ENTRY> written(pass, RUQ_MSG_CAL_WRITE_ENTRY, request);
    return std::pair{written.status, written.raw};
  };
  const auto [status, raw] = write(id);
  if (raw != RUQ_CAL_STATUS_NO_ENTRY || id == 0) return status;
  return write(0).first;
}

QVRESULT RestoreStore(KelPass& pass, StoredCalendarStore& stored) {
  const DWORD part = stored.store->part;
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = part});
  pass.progress().InitProgressStep(static_cast<DWORD>(stored.entries.size()));
  QVRESULT result = QV_OK;
  for (StoredCalendarEntry& entry : stored.entries) {
    if (Failed(result)) break;
    pass.handler().ThrowIfCancelled();
    if (entry.fields.empty()) continue;
    std::vector<RUQ_CAL_FIELD> fields = ToPhoneFields(entry);
    const QVRESULT status = WriteStoredEntry(pass, entry.id, fields);
    if (Succeeded(status)) {
      pass.ReportProgress(part);
    } else {
      pass.ReportFailure(status, part);
    }
    result = CDEHandlerBase::FilterResult(status);
  }
  pass.ReportFailure(result, part);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = part});
  return result;
}

}  // namespace

namespace {

StoredCalendarField ReadField(FieldReader& fields) {
  StoredCalendarField field = {.id = fields.U16()};
  switch (FormOf(field.id).value_or(CalendarForm::kNumber)) {
    case CalendarForm::kNumber:
      if (FormOf(field.id)) field.number = fields.U32();
      break;
    case CalendarForm::kText:
      field.text = fields.Text();
      break;
    case CalendarForm::kDate:
      field.date.year = fields.U16();
      for (BYTE* part : {&field.date.month, &field.date.day, &field.date.hour, &field.date.minute,
                         &field.date.second}) {
        *part = fields.U8();
      }
      field.date.zone_offset = fields.U32();
      field.date.period_offset = fields.U32();
      break;
  }
  return field;
}

}  // namespace

std::vector<StoredCalendarStore> ReadStoredCalendar(CFileAccess& file) {
  std::vector<StoredCalendarStore> stored;
  for (const CalendarStore& store : kCalendarStores) {
    if (Failed(file.FindSubSection(store.sub_section))) continue;
    FieldReader fields = file.Fields();
    const BYTE kind = fields.U8();
    const auto own = std::ranges::find(kCalendarStores, kind, &CalendarStore::kind);
    StoredCalendarStore& read = stored.emplace_back(StoredCalendarStore{
        .store = own != std::end(kCalendarStores) ? &*own : &kCalendarStores[1]});
    for (DWORD count = fields.U32(); count > 0; --count) {
      StoredCalendarEntry& entry =
          read.entries.emplace_back(StoredCalendarEntry{.id = fields.U32()});
      for (BYTE field_count = fields.U8(); field_count > 0; --field_count) {
        entry.fields.push_back(ReadField(fields));
      }
    }
  }
  return stored;
}

QVRESULT BackUpCalendar(KelPass& pass) {
  pass.file().WriteByte(kRequestForm);
  DWORD stored = 0;
  for (const CalendarStore& store : kCalendarStores) {
    if (pass.cancelled()) break;
    stored += BackUpStore(pass, store);
  }
  pass.handler().ThrowIfCancelled();
  return stored > 0 ? QV_OK : QV_ERR_NOT_FOUND;
}

QVRESULT RestoreCalendar(KelPass& pass) {
  CFileAccess& file = pass.file();
  if (file.Fields().U8() != kRequestForm) return QV_ERR_BAD_FILE_FORMAT;
  // The whole section is read before the stores are cleared.
  std::vector<StoredCalendarStore> stored = ReadStoredCalendar(file);
  if (Failed(ClearCalendar(pass))) return QV_ERR_UNKNOWN;
  QVRESULT result = QV_OK;
  for (StoredCalendarStore& store : stored) {
    if (Failed(result)) break;
    result = RestoreStore(pass, store);
  }
  pass.handler().ThrowIfCancelled();
  return result;
}

}  // namespace qvapi
