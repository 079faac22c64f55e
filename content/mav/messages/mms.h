#pragma once

#include "content/core/stored_records.h"
#include "content/mav/messages/message_content.h"

namespace qvapi {

// A smartphone's multimedia messages. An item is its PDU, handed over as it is; the record takes
// its date and one address from the PDU's header. There is no Versit form.
class CMavMmsContent final : public CMavMessageContent {
 public:
  ContentType GetContentType() const override { return ContentType::kMms; }

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

  // Reaches the phone at once, and leaves the message where it is.
  Success UpdateMessageStatus(const ItemRef& item) override;

  // Unlike an SMS, a message or a folder tree that the database fails to give is not looked for on
  // the phone.
  DatabaseFailureRule database_failure_rule() const override { return {}; }

 private:
  QVRESULT ReadStoredItem(Uid uid, ItemData data) override {
    return ReadStoredMms(database(), uid, data);
  }
  QVRESULT FinishStoredRecord(const ItemRef& item, ItemData data, QVRESULT result) const override {
    return FinishStoredMms(item, data.As<CA_DATA_MMS>(), result);
  }
  QVRESULT ReadFromPhone(DWORD folder_id, Uid uid, CA_DATA_MMS& message) const;
};

}  // namespace qvapi
