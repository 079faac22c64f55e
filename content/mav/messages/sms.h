#pragma once

#include "content/mav/messages/message_content.h"

namespace qvapi {

// A smartphone's short messages, which travel as vMessages. A message written into the outbox is
// added there anew, and the phone sends it.
class CMavSmsContent final : public CMavMessageContent {
 public:
  ContentType GetContentType() const override { return ContentType::kSms; }

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

  // Reaches the phone at once.
  Success UpdateMessageStatus(const ItemRef& item) override;

  // What the database fails to give, a message or the folder tree, is looked for on the phone.
  DatabaseFailureRule database_failure_rule() const override {
    return {.final_for_read = false, .final_for_folders = false};
  }

 private:
  enum class Partial { kRefused, kAccepted };  // What becomes of a conversion that answers > 0.

  bool HasDialect() const;
  QVRESULT Encode(const CA_DATA_MESSAGE& message, Uid uid, Owned<CA_DATA_VERSIT>& vmessage) const;
  Bytes ToVMessage(ItemData data, Uid uid, Partial partial) const;
  std::optional<Bytes> Reencode(ByteView text, Uid uid) const;
  QVRESULT ReadFromPhone(Uid uid, ItemData data) const;
  Bytes ReadStoredVMessage(Uid uid);
};

}  // namespace qvapi
