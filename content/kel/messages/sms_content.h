#pragma once

#include "content/kel/messages/file_messages.h"
#include "frame/codecs/sms_pdu.h"

namespace qvapi {

// The short messages of a feature phone that keeps each segment as a file.
//
// A uid is MessageUid(folder, message id of the message's first file found). Reads and writes take
// the record or a vMessage.
class CKelFtSMSContent final : public CKelFtCommon {
 public:
  CKelFtSMSContent() : CKelFtCommon(MessageKind::kSms) {}

  ContentType GetContentType() const override { return ContentType::kSms; }

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

  // The number that a folder's messages carry in their uids.
  QVRESULT GetFolderType(DWORD folder_id, DWORD& type);

 private:
  // ---- sms_content.cpp
  FindPlan PlanFind(DWORD folder_number) const override;
  std::vector<ListedMessage> ListMessages(DWORD folder_number, bool report_progress) override;
  DataFormat MirrorFormat() const override { return DataFormat::kVersit; }
  QVRESULT ReadListed(DWORD folder_number, const ListedMessage& message, ItemData data) override;

  Owned<CA_DATA_MESSAGE> ReadFromFiles(DWORD folder_number, const std::vector<String>& files);
  Owned<CA_DATA_MESSAGE> ReadSegments(DWORD folder_number, const std::vector<String>& files);

  // ---- sms_write.cpp
  struct EncodedMessage {
    std::vector<Bytes> segments;  // Their PDUs, in order.
    uint8_t reference = 0;
    String address;  // As the PDUs carry it.
  };
  EncodedMessage EncodeSegments(const CA_DATA_MESSAGE& message, DWORD folder, DWORD options);
  uint8_t GetReference();
};

}  // namespace qvapi
