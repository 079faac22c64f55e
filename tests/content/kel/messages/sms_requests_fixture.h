// A phone whose short messages are reached by numbered requests, and a client of them.
#pragma once

#include "simulator/core/sms/store.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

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
  static std::vector<std::string> Requests() { return RequestNames("RUQ_MSG_SMS_"); }
};

}  // namespace qvtest
