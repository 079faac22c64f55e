#include "content/mav/calendar/calendar.h"

#include "content/core/items/validation.h"
#include "content/mav/versit_text.h"
#include "frame/device/versit_binding.h"

namespace qvapi {
namespace {

// Older clients know one calendar, and name it as they like.
constexpr DWORD kFirstVersionWithCalendarFolders = 41;

Owned<CA_DATA_CALENDAR> DecodeEntry(ByteView text) {
  const CA_DATA_VERSIT versit = VersitView(text);
  Owned<CA_DATA_CALENDAR> entry;
  RequireConverted(ConvertFromVersit(VERSIT_KIND_CALENDAR, &versit, entry.get()));
  return entry;
}

Owned<CA_DATA_VERSIT> EncodeEntry(const CA_DATA_CALENDAR& entry) {
  Owned<CA_DATA_VERSIT> text;
  RequireConverted(ConvertToVersit(VERSIT_KIND_CALENDAR, &entry, text.get()));
  return text;
}

}  // namespace

Success CMavCalendarContent::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  if (client_version() < kFirstVersionWithCalendarFolders) folder_id = 0;
  return CPIMSyncConnBase::GetIDList(folder_id, options, items);
}

// ---- Reading

Success CMavCalendarContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  ThrowIfFailed(CheckCalendarReadFormat(data));
  const Uid uid = ResolveUid(item);
  ReadStoredOrFromPhone(item, uid, options, data, [&] { return ReadVersitItem(uid, data); });
  AdjustReadItem(data);
  return QV_OK;
}

// The database holds the phone's own texts, so an entry from there is adjusted as one from the
// phone is. A text that the converter cannot read is handed out as the phone gave it; a to-do whose
// priorities cannot be rewritten is not handed out, for written back it would change its priority.
void CMavCalendarContent::AdjustReadItem(ItemData data) {
  if (data.IsRecord()) return AdjustCalendarReadRecord(data.As<CA_DATA_CALENDAR>(), quirks());
  if (!quirks().ScalesPriorities()) return;

  CA_DATA_VERSIT& versit = data.As<CA_DATA_VERSIT>();
  std::optional<Owned<CA_DATA_CALENDAR>> entry;
  if (Failed(CodeOfFailure([&] { entry = DecodeEntry(BytesOf(versit)); })) ||
      !MapTodoPriorityFromPhone(**entry)) {
    return;
  }
  Owned<CA_DATA_VERSIT> mapped;
  {
    // The text read is let go whether or not the mapped one can be made.
    const ScopeExit release([&] { ReleaseRecord(versit); });
    mapped = EncodeEntry(**entry);
  }
  mapped.MoveInto(versit);
}

// ---- Writing

QVRESULT CMavCalendarContent::CheckItemData(const ItemRef&, ItemData data) {
  return CodeOfFailure([&] {
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    return ValidateCalendarRecord(data.As<CA_DATA_CALENDAR>(), quirks());
  });
}

QVRESULT CMavCalendarContent::CheckFieldsKept(const ItemRef&, ItemData data, size_t& left_out) {
  left_out = 0;
  return CodeOfFailure([&] {
    bool drops = false;
    if (data.IsRecord()) {
      drops = DropsTimeOfDay(data.As<CA_DATA_CALENDAR>(), quirks(), /*as_text=*/false);
    } else if (quirks().RewritesWrittenText()) {
      drops = DropsTimeOfDay(*DecodeEntry(RequireVersitText(data)), quirks(), /*as_text=*/true);
    }
    left_out = drops ? 1 : 0;
    return drops ? QV_ERR_DEVICE_NOT_SUPPORTED : QV_OK;
  });
}

Success CMavCalendarContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) {
  RequireKnownFolder(item);
  const Uid uid = ResolveUidForWrite(item);
  if (data.IsRecord()) {
    WriteHandlerCalendar(uid, data.As<CA_DATA_CALENDAR>());
  } else {
    WriteHandlerCalendar(uid, RequireVersitText(data), options.context & ~kMarkedSource);
  }
  return QV_OK;
}

// The record is the operation buffer's copy, and is adjusted in place.
void CMavCalendarContent::WriteHandlerCalendar(Uid uid, CA_DATA_CALENDAR& entry) {
  AdjustCalendarWriteRecord(entry, quirks());
  WriteHandlerItem(uid, BytesOf(*EncodeEntry(entry)));
}

// A caller's text goes as it is, unless the phone keeps its entries otherwise, or the text comes
// from a feature phone's restore and may hold a reminder, which smartphones lack.
void CMavCalendarContent::WriteHandlerCalendar(Uid uid, ByteView text, DWORD source_device_type) {
  const bool from_feature_phone =
      source_device_type == VEXU_DEVICE_KEL && !device().IsFeaturePhone();
  if (!quirks().RewritesWrittenText() && !from_feature_phone) {
    WriteHandlerItem(uid, text);
    return;
  }

  Owned<CA_DATA_CALENDAR> entry = DecodeEntry(text);
  if (quirks().RewritesWrittenText()) {
    AdjustCalendarWriteText(*entry, quirks());
  } else if (entry->item_type == CA_CALENDAR_ITEM_REMINDER) {
    entry->item_type = CA_CALENDAR_ITEM_MEETING;
  } else {
    WriteHandlerItem(uid, text);
    return;
  }
  WriteHandlerItem(uid, BytesOf(*EncodeEntry(*entry)));
}

}  // namespace qvapi
