#pragma once

#include "content/kel/calendar/calendar_store.h"

namespace qvapi {

// The notes of a feature phone, each one text, in the third store of the calendar messages. They
// have a record of their own and no Versit form.
class CKelNotesContent final : public CKelCalendarStoreBase {
 public:
  ContentType GetContentType() const override { return ContentType::kNotes; }
  Success GetContentCapability(DWORD target, String& document) override;

  // A database that fails, rather than having nothing, ends a listing that asked it first.
  DatabaseFailureRule database_failure_rule() const override {
    return {.ends_first_listing = true};
  }

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  Success FreeItemData(ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

 private:
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) override;

  // Into an empty CA_DATA_NOTE.
  QVRESULT ReadNote(Uid uid, ItemData data);
};

}  // namespace qvapi
