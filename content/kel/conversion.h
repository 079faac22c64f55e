// A feature phone deals in records; these stand between it and a caller who uses Versit texts.
#pragma once

#include "content/core/items/item_data.h"
#include "frame/device/versit_binding.h"

namespace qvapi {

// The record that a write is given, or the converter's record for its Versit text.
template <class Record>
class WrittenRecord {
 public:
  // Throws what ItemData::As throws, and the converter's failure.
  WrittenRecord(ContentType type, ItemData data) {
    if (!data.IsVersit()) {
      record_ = &data.As<Record>();
      return;
    }
    RequireConverted(
        ConvertFromVersit(*VersitKindOf(type), &data.As<CA_DATA_VERSIT>(), converted_.get()));
  }
  WrittenRecord(const WrittenRecord&) = delete;
  WrittenRecord& operator=(const WrittenRecord&) = delete;

  const Record& operator*() const { return *record_; }
  const Record* operator->() const { return record_; }

 private:
  Owned<Record> converted_;
  const Record* record_ = converted_.get();
};

// Hands what was read from the phone to an empty record of either format. Answers QV_OK or the
// converter's success, and throws its failure.
template <class Record>
Success DeliverRecord(ContentType type, Owned<Record> record, ItemData data) {
  if (data.IsVersit()) {
    return ThrowIfFailed(
        ConvertToVersit(*VersitKindOf(type), record.get(), &data.As<CA_DATA_VERSIT>()));
  }
  record.MoveInto(data.As<Record>());
  return QV_OK;
}

}  // namespace qvapi
