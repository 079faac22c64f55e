// An item's data, in whichever format and record it comes.
#pragma once

#include <memory>
#include <optional>

#include "content/core/items/records.h"
#include "content/core/types.h"
#include "frame/exports/probe.h"

namespace qvapi {

template <class Record>
inline constexpr DataFormat kFormatOf = DataFormat::kRecord;
template <>
inline constexpr DataFormat kFormatOf<CA_DATA_VERSIT> = DataFormat::kVersit;
template <>
inline constexpr DataFormat kFormatOf<CA_DATA_RAW> = DataFormat::kRaw;

// A view of a record that someone else owns. Pass it by value.
class ItemData {
 public:
  // A caller's record, whose size word is readable.
  ItemData(DataFormat format, void* record) : format_(format), record_(record) {}

  template <class Record>
  requires std::is_trivially_copyable_v<Record> && requires(Record r) { r.size; }
  ItemData(Record& record) : ItemData(kFormatOf<Record>, &record) {}

  template <class Record>
  ItemData(Owned<Record>& record) : ItemData(*record) {}

  DataFormat format() const { return format_; }
  bool IsRecord() const { return format_ == DataFormat::kRecord; }
  bool IsVersit() const { return format_ == DataFormat::kVersit; }

  // For the converter, which is told the kind.
  void* untyped() const { return record_; }

  // Throws QV_ERR_INVALID_PARAMETER when the format or the size word is not that of a `Record`, and
  // QV_ERR_INVALID_POINTER when the record is shorter than it says.
  template <class Record>
  Record& As() const {
    Record& record = *static_cast<Record*>(record_);
    if (format_ != kFormatOf<Record> || !HasValidSize(record)) ThrowError(QV_ERR_INVALID_PARAMETER);
    if (!IsReadable(&record, record.size)) ThrowError(QV_ERR_INVALID_POINTER);
    return record;
  }

 private:
  DataFormat format_;
  void* record_;
};

// An Owned record whose type is chosen at run time. A content without a record of the format gives
// QV_ERR_INVALID_PARAMETER, here and below, as does a wrong size word.
class OwnedItem {
 public:
  // An empty record, for a read to fill.
  OwnedItem(ContentType type, DataFormat format);

  static OwnedItem CopyOf(ContentType type, ItemData source);

  ItemData data() const { return {format_, record_.get()}; }

 private:
  DataFormat format_;
  std::shared_ptr<void> record_;
};

void ReleaseItemData(ContentType type, ItemData data);

// Throws unless the data is the content's record in its format.
void RequireItemRecord(ContentType type, ItemData data);

// The converter's VERSIT_KIND_ for a content; nothing for one that has no Versit form.
std::optional<DWORD> VersitKindOf(ContentType type);

}  // namespace qvapi
