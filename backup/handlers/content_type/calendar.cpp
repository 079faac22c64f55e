// The calendar: its entries as a counted list of Versit records, and its notes.
#include <bit>

#include "backup/core/file/sections.h"
#include "backup/handlers/content_type/parts.h"
#include "backup/handlers/content_type/records.h"
#include "backup/handlers/content_type/workers.h"

namespace qvapi {
namespace {

QVRESULT BackUpNotes(CDECTHandler& handler) {
  OpenContent open;
  ItemList notes;
  QVRESULT result = BeginItemLoop(handler, CA_CONTENT_NOTES, DE_CONTENT_CALENDAR, DE_SUB_NOTES,
                                  DE_SUB_NOTES, open, notes);
  if (Failed(result)) return result;

  DWORD stored = 0;
  for (const ItemRef& item : notes) {
    if (!ContinueItems(handler, result)) break;
    Owned<CA_DATA_NOTE> note;
    QVRESULT read = open.buffer->ReadItem(item, 0, ItemData(note));
    const StringView text = ViewOf(note->text);
    if (Succeeded(read) && text.size() > UINT16_MAX) read = QV_ERR_INVALID_PARAMETER;
    if (handler.platform().feature_phone) {
      handler.Report({.notify_class = DE_NOTIFY_PROGRESS,
                      .content = DE_CONTENT_CALENDAR,
                      .value1 = DE_SUB_NOTES,
                      .value2 = handler.progress().AdvanceProgress()});
    }
    if (Failed(read)) {
      handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                      .content = DE_CONTENT_CALENDAR,
                      .value1 = DE_SUB_NOTES,
                      .value2 = read});
      result = AfterRead(handler, read);
      continue;
    }
    WriteNoteRecord(handler.file(), text);
    ++stored;
    result = QV_OK;
  }
  handler.file().SetSectionFlags(stored);
  return result;
}

QVRESULT RestoreNotes(CDECTHandler& handler) {
  const std::vector<NoteRecord> records = ReadCountedList(handler.file(), &ReadNoteRecord);
  if (records.empty()) return QV_OK;
  OpenContent open;
  QVRESULT result = OpenFor(handler, CA_CONTENT_NOTES, DE_CONTENT_CALENDAR, DE_SUB_NOTES, open);
  if (Failed(result)) return result;
  Folder root;
  result = ListFolders(*open.connection, root);
  if (Failed(result)) return result;

  RecordWrites writes(handler, DE_CONTENT_CALENDAR, DE_SUB_NOTES);
  for (const NoteRecord& record : records) {
    if (handler.CheckStepResult(result) != QV_OK) break;
    result = QV_OK;
    if (record.size != kStoredNoteSize) continue;
    const Bstr text(record.text);
    CA_DATA_NOTE note = {.size = CA_DATA_NOTE_SIZE, .text = text.get()};
    ItemRef reference{.folder_id = root.id};
    result = open.buffer->WriteItem(reference, 0, ItemData(note));
    writes.Take(result);
  }
  if (handler.cancelled()) return QV_ERR_CANCELLED;
  if (handler.CheckStepResult(result) != QV_OK) return result;
  if (writes.taken() == 0) return writes.refusal();
  if (handler.ClearsFirst(false)) {
    result = ClearAtOnce(handler, open, [&] { return ClearContent(handler, open, root); });
    if (result != QV_OK) return result;
  }
  CommitResults results;
  return handler.CommitRestore(open, DE_CONTENT_CALENDAR, DE_SUB_NOTES, results);
}

QVRESULT RestoreEntries(CDECTHandler& handler) {
  return FromSection(handler, kCalendarSection, [&] {
    const std::vector<DWORD> folders = handler.file().ListSubSectionIds(kCalendarSection);
    if (!folders.empty()) return RestoreCalendarFolders(handler, folders);
    return RestoreItemList(handler, DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES);
  });
}

}  // namespace

QVRESULT BackUpCalendar(CDECTHandler& handler, DWORD parts) {
  const std::array<ContentPart, 2> table = {{
      {DE_SUB_CALENDAR_ENTRIES,
       [&] {
         return InSection(handler, kCalendarSection, [&] {
           return BackUpItemList(handler, DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES);
         });
       }},
      {DE_SUB_NOTES,
       [&] { return InSection(handler, kNotesSection, [&] { return BackUpNotes(handler); }); }},
  }};
  return RunParts(handler, DE_CONTENT_CALENDAR, parts, table, {.unrun = QV_ERR_NOT_FOUND});
}

QVRESULT RestoreCalendar(CDECTHandler& handler, DWORD parts) {
  // A part that the file does not hold is passed over in silence.
  const auto stored = [&](DWORD part) {
    return (handler.file().info().ct.content & DE_CONTENT_CALENDAR) &&
           (handler.file().info().ct.sub & part);
  };
  const std::array<ContentPart, 2> table = {{
      {DE_SUB_CALENDAR_ENTRIES,
       [&] { return stored(DE_SUB_CALENDAR_ENTRIES) ? RestoreEntries(handler) : QV_OK; }},
      {DE_SUB_NOTES,
       [&] {
         if (!stored(DE_SUB_NOTES)) return QV_OK;
         return FromSection(handler, kNotesSection, [&] { return RestoreNotes(handler); });
       }},
  }};
  return RunParts(handler, DE_CONTENT_CALENDAR, parts, table,
                  {.unrun = QV_OK, .second_speaks = true});
}

}  // namespace qvapi
