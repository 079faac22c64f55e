// A phone whose short messages are reached by numbered requests, and a client of them.
#pragma once

#include "simulator/core/sms/store.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_test.h"

namespace qvtest {

// The date of the messages that tests write, unless they say otherwise.
inline constexpr CA_DATA_DATE kNoon = {CA_DATA_DATE_SIZE, 2010, 5, 1, 12, 0, 0};

// A client's message record that owns what it points to.
class MessageRecord {
 public:
  explicit MessageRecord(DWORD status, StringView text = {}, StringView address = {},
                         CA_DATA_DATE date = kNoon);
  MessageRecord(const MessageRecord&) = delete;

  CA_DATA_MESSAGE* get() { return &record_; }

 private:
  String text_;
  qvapi::Bstr address_;
  CA_MESSAGE_ADDRESS entry_{};
  CA_DATA_MESSAGE record_{CA_DATA_MESSAGE_SIZE};
};

// What a read has handed out, in UTF-8.
struct ReadMessage {
  QVRESULT result = QV_OK;
  DWORD status = 0;
  std::string text;
  DWORD length = 0;  // In bytes.
  std::vector<std::string> addresses;
  CA_DATA_DATE date{};
};

// Where a test puts a received segment, and what its header says.
struct Placed {
  BYTE folder = RUQ_SMS_FOLDER_INBOX;
  WORD location = 0;  // 0 lets the phone choose.
  WORD reference = 0;
  BYTE count = 0;  // Not concatenated.
  BYTE sequence = 0;
  BYTE status = RUQ_SMS_STATUS_READ;
};

class SmsRequestsTest : public PhoneTest {
 protected:
  static constexpr const WCHAR* kId = QVTEXT("AB");
  static constexpr DWORD kReachPhone = CA_READ_WITHOUT_DETAILS;  // And leave the message unread.

  void Make(const qvsim::Settings& overrides = {});
  qvsim::SmsStore& store() { return qvsim::SmsStoreOf(phone(kId)); }

  // Puts one segment of a received text on the phone. A concatenated one gets its header.
  qvsim::SmsSegment Segment(StringView text, const Placed& place);
  WORD Put(StringView text, const Placed& place = {});

  static ReadMessage Read(ContentClient& client, const Item& item, DWORD options = kReachPhone);
  static QVRESULT Write(ContentClient& client, const Item& item, MessageRecord& message,
                        DWORD options = CA_WRITE_DEFAULT);

  // The message library's requests of this family, without their common prefix.
  static std::vector<std::string> Requests();
};

}  // namespace qvtest
