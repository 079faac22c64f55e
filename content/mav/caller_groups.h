#pragma once

#include "content/core/stored_records.h"
#include "content/mav/pim_sync_base.h"

namespace qvapi {

// A smartphone's caller groups. They travel as Versit texts that name their members by uid.
class CMavCallerGroupContent final : public CPIMSyncConnBase {
 public:
  ContentType GetContentType() const override { return ContentType::kCallerGroups; }

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  // A group that the database fails to give is not looked for on the phone.
  DatabaseFailureRule database_failure_rule() const override { return {}; }

 private:
  QVRESULT FinishStoredRecord(const ItemRef&, ItemData data, QVRESULT result) const override {
    return FinishStoredGroup(data.As<CA_DATA_CALLER_GROUP>(), device_id(), result);
  }
};

}  // namespace qvapi
