#include "content/core/items/item_data.h"

#include "peers/versit.h"

namespace qvapi {
namespace {

// Runs `body.operator()<Record>()` with the record that the content has in the format.
template <class Body>
void WithRecordType(ContentType type, DataFormat format, Body&& body) {
  if (format == DataFormat::kVersit) return body.template operator()<CA_DATA_VERSIT>();
  if (format == DataFormat::kRaw) return body.template operator()<CA_DATA_RAW>();
  if (format != DataFormat::kRecord) ThrowError(QV_ERR_INVALID_PARAMETER);
  switch (type) {
    case ContentType::kContacts:
      return body.template operator()<CA_DATA_CONTACT>();
    case ContentType::kCalendar:
      return body.template operator()<CA_DATA_CALENDAR>();
    case ContentType::kNotes:
      return body.template operator()<CA_DATA_NOTE>();
    case ContentType::kSms:
      return body.template operator()<CA_DATA_MESSAGE>();
    case ContentType::kMms:
      return body.template operator()<CA_DATA_MMS>();
    case ContentType::kBookmarks:
      return body.template operator()<CA_DATA_BOOKMARK>();
    case ContentType::kCallerGroups:
      return body.template operator()<CA_DATA_CALLER_GROUP>();
    case ContentType::kFiles:
      return body.template operator()<CA_DATA_FILE>();
    default:
      ThrowError(QV_ERR_INVALID_PARAMETER);
  }
}

}  // namespace

OwnedItem::OwnedItem(ContentType type, DataFormat format) : format_(format) {
  WithRecordType(type, format, [&]<class Record>() {
    const auto owner = std::make_shared<Owned<Record>>();
    record_ = std::shared_ptr<void>(owner, owner->get());
  });
}

OwnedItem OwnedItem::CopyOf(ContentType type, ItemData source) {
  OwnedItem copy(type, source.format());
  WithRecordType(type, source.format(), [&]<class Record>() {
    CopyRecord(source.As<Record>(), *static_cast<Record*>(copy.record_.get()));
  });
  return copy;
}

void ReleaseItemData(ContentType type, ItemData data) {
  WithRecordType(type, data.format(), [&]<class Record>() { ReleaseRecord(data.As<Record>()); });
}

void RequireItemRecord(ContentType type, ItemData data) {
  WithRecordType(type, data.format(), [&]<class Record>() { data.As<Record>(); });
}

std::optional<DWORD> VersitKindOf(ContentType type) {
  switch (type) {
    case ContentType::kContacts:
      return VERSIT_KIND_CONTACT;
    case ContentType::kCalendar:
      return VERSIT_KIND_CALENDAR;
    case ContentType::kSms:
      return VERSIT_KIND_MESSAGE;
    case ContentType::kBookmarks:
      return VERSIT_KIND_BOOKMARK;
    case ContentType::kCallerGroups:
      return VERSIT_KIND_CALLER_GROUP;
    default:
      return std::nullopt;
  }
}

}  // namespace qvapi
