#pragma once

#include "content/core/capability/builder.h"
#include "content/mav/calendar/entries.h"
#include "content/mav/device_information.h"
#include "content/mav/pim_sync_base.h"

namespace qvapi {

// A smartphone's calendar. Its entries travel as vCalendar texts, which each phone family keeps in
// its own way (entries.h); the root is its only folder.
class CMavCalendarContent final : public CPIMSyncConnBase {
 public:
  ContentType GetContentType() const override { return ContentType::kCalendar; }
  Success GetContentCapability(DWORD target, String& document) override;

  // The phones keep one calendar, which has no folders, paths or details.
  QVRESULT CheckFolderOperationSupport() override { return QV_ERR_DEVICE_NOT_SUPPORTED; }
  Success GetFolderDetails(const CA_ITEM_ID&, DWORD, CA_FOLDER_DETAILS&) override {
    ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  }

  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;
  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  // A memo, birthday or anniversary whose start or end has a time of day that the write drops
  // leaves out one field.
  QVRESULT CheckFieldsKept(const ItemRef& item, ItemData data, size_t& left_out) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

 private:
  CalendarDevice quirks() const { return {device(), client_version()}; }

  // ---- calendar.cpp
  void AdjustReadItem(ItemData data);
  void WriteHandlerCalendar(Uid uid, CA_DATA_CALENDAR& entry);
  void WriteHandlerCalendar(Uid uid, ByteView text, DWORD source_device_type);

  // ---- capability.cpp
  String BuildCapability();
};

}  // namespace qvapi
