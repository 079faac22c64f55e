#pragma once

#include "content/core/stored_records.h"
#include "content/kel/messages/file_messages.h"

namespace qvapi {

// The multimedia messages of a feature phone that keeps each as a file. The PDU is handed on as the
// phone keeps it; only its header is checked.
//
// A uid is MessageUid(folder, message id). Only the record form serves.
class CKelFtMMSContent final : public CKelFtCommon {
 public:
  CKelFtMMSContent() : CKelFtCommon(MessageKind::kMms) {}

  ContentType GetContentType() const override { return ContentType::kMms; }

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

 private:
  FindPlan PlanFind(DWORD folder_number) const override;
  std::vector<ListedMessage> ListMessages(DWORD folder_number, bool report_progress) override;
  DataFormat MirrorFormat() const override { return DataFormat::kRecord; }
  QVRESULT ReadStoredItem(Uid uid, ItemData data) override {
    return ReadStoredMms(database(), uid, data);
  }
  QVRESULT FinishStoredRecord(const ItemRef& item, ItemData data, QVRESULT result) const override {
    return FinishStoredMms(item, data.As<CA_DATA_MMS>(), result);
  }
  QVRESULT ReadListed(DWORD folder_number, const ListedMessage& message, ItemData data) override;

  // With `check_header`, a PDU whose header does not decode is refused.
  Owned<CA_DATA_MMS> ReadFile(DWORD folder_number, StringView name, bool check_header);
};

}  // namespace qvapi
