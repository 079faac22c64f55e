#pragma once

#include "content/core/capability/device_params.h"
#include "content/kel/calendar/entry_codec.h"

namespace qvapi {

class CContentCapabilityBase;

// The calendar of a feature phone: its calendar entries and its to-dos, under one root folder.
class CKelCalendarContent final : public CKelCalendarStoreBase {
 public:
  ContentType GetContentType() const override { return ContentType::kCalendar; }
  Success GetContentCapability(DWORD target, String& document) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

 private:
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) override;

  // The calendar entries, then the to-dos. Throws what ends the listing.
  void ListEntryIds(std::vector<Uid>& uids);

  // Into an empty record of either format.
  QVRESULT ReadEntry(Uid uid, ItemData data);

  CalendarTerms TermsFor(ItemData data) const;

  // ---- calendar_capability.cpp
  CContentCapabilityBase CollectCapability(CapabilityDeviceParams& params,
                                           bool& extended_recurrence);
};

}  // namespace qvapi
