#include "content/kel/notes/notes.h"

#include "content/core/capability/cache.h"
#include "content/core/notes_common.h"

namespace qvapi {
namespace {

constexpr WCHAR kNoBreakSpace = 0x00A0;

// The phone ends lines with a line feed alone. One that follows a carriage return is left as it
// is, so that a note read back after a write is the same.
String ToCallerText(StringView text) {
  String adjusted;
  adjusted.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const WCHAR c = text[i];
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) adjusted += '\r';
    adjusted += c == kNoBreakSpace ? WCHAR{' '} : c;
  }
  return adjusted;
}

QVRESULT CheckNoteRecord(const CA_DATA_NOTE& note) {
  return IsReadableText(note.text) ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

}  // namespace

// ---- Listing.

QVRESULT CKelNotesContent::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  std::vector<Uid> uids;
  ThrowIfFailed(MapCalendarResult(ListStore(RUQ_CAL_STORE_NOTES, uids)));
  items = AddListedItems(folder.id, uids);

  const auto read = [&](const ListedItem& item, ItemData data) { return ReadNote(item.uid, data); };
  // The database's failure to take what was read is not the listing's.
  CodeOfFailure([&] {
    return MirrorListing(folder.uid(), uids, {.format = DataFormat::kRecord, .read = read});
  });
  return QV_OK;
}

// ---- Reading.

Success CKelNotesContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  CheckNoteReadFormat(data);
  const Uid uid = ResolveUidForRead(item);
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    ReadNote(uid, data);
    // A read that the caller is told failed gives nothing to free: the database's failure to take
    // its copy is not the read's.
    CodeOfFailure([&] { return MirrorItem(0, {uid, data}); });
    return QV_OK;
  });
}

QVRESULT CKelNotesContent::ReadNote(Uid uid, ItemData data) {
  CheckNoteReadFormat(data);
  const Exchange answer = RequestEntry(uid);
  ThrowIfEntryFailed(answer.status());
  Owned<CA_DATA_NOTE> note;
  for (const RUQ_CAL_FIELD& field : AnsweredSpan(answer->fields, answer->field_count)) {
    if (field.id != RUQ_CAL_FIELD_TEXT1) continue;
    note->text = NewBstrOrNull(ToCallerText(ReadableText(field.value.text)));
    break;
  }
  note.MoveInto(data.As<CA_DATA_NOTE>());
  return QV_OK;
}

Success CKelNotesContent::FreeItemData(ItemData data) {
  if (data.IsVersit()) ThrowError(QV_ERR_INVALID_PARAMETER);
  return CKelCalendarStoreBase::FreeItemData(data);
}

// ---- Writing.

QVRESULT CKelNotesContent::CheckItemData(const ItemRef&, ItemData data) {
  if (data.IsRecord()) {
    return CodeOfFailure([&] { return CheckNoteRecord(data.As<CA_DATA_NOTE>()); });
  }
  return data.IsVersit() ? QV_ERR_INVALID_PARAMETER : QV_OK;
}

Success CKelNotesContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  RequireFolder(item);
  if (!data.IsRecord()) ThrowError(QV_ERR_INVALID_PARAMETER);
  const CA_DATA_NOTE& note = data.As<CA_DATA_NOTE>();
  const Uid uid = ResolveUidForWrite(item);

  constexpr auto kZero = EntryRequest::FirstWord::kZero;
  EntryRequest request;
  request.AddNumber(RUQ_CAL_FIELD_KIND, RUQ_CAL_STORE_NOTES, kZero);
  request.AddNumber(RUQ_CAL_FIELD_TYPE, 1, kZero);
  request.AddNumber(RUQ_CAL_FIELD_ENTRY_ID, EntryIdOf(uid), kZero);
  request.AddText(RUQ_CAL_FIELD_TEXT1, ReadableText(note.text), kZero);
  return CompleteWrite(item, SendEntry(uid, request), data);
}

// ---- Capability.

Success CKelNotesContent::GetContentCapability(DWORD, String& document) {
  const CapabilityCache cache(CachedDocument::kNotes, CapabilityDeviceParams(*this));
  document = cache.ReadOrBuild([&] {
    const Exchange stores(messages(), RUQ_MSG_CAL_GET_STORE_INFO,
                          RUQ_CAL_STORE_INFO{.size = sizeof(RUQ_CAL_STORE_INFO)});
    ThrowIfFailed(MapCalendarResult(stores.status()));
    DWORD max_length = 0;
    for (const RUQ_CAL_TEXT_LIMIT& limit :
         AnsweredSpan(stores->note_text_limits, stores->note_text_limit_count)) {
      if (limit.field_id == RUQ_CAL_LIMIT_TEXT1) max_length = limit.max_length;
    }
    return BuildNotesCapability(max_length, stores->max_notes);
  });
  return QV_OK;
}

}  // namespace qvapi
