#include "tests/content/kel/messages/sms_requests_fixture.h"

namespace qvtest {

void SmsRequestsTest::Make(const qvsim::Settings& overrides) {
  MakePhone("kel-messages", overrides, kId);
}

qvsim::SmsSegment SmsRequestsTest::Segment(StringView text, const Placed& place) {
  qvsim::Bytes header;
  if (place.count != 0) {
    header = {5, 0, 3, static_cast<BYTE>(place.reference), place.count, place.sequence};
  }
  const qvsim::UserData data = qvsim::EncodeText(text, header);
  return {.folder = place.folder,
          .location = place.location,
          .status = place.status,
          .first_octet = header.empty() ? RUQ_SMS_SINGLE : RUQ_SMS_CONCATENATED,
          .scheme = data.scheme,
          .time_stamp = qvsim::TimeStamp(1'272'715'200, 0),  // 2010-05-01 12:00 UTC.
          .party = qvsim::AddressField(QVTEXT("+4912345")),
          .user_data_length = data.length,
          .user_data = data.data};
}

WORD SmsRequestsTest::Put(StringView text, const Placed& place) {
  return store().Put(Segment(text, place));
}

ReadMessage SmsRequestsTest::Read(ContentClient& client, const Item& item, DWORD options) {
  CA_DATA_MESSAGE record{CA_DATA_MESSAGE_SIZE};
  ReadMessage read{.result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &record)};
  if (read.result == QV_OK) {
    read.status = record.status;
    read.length = record.length;
    read.text = qvapi::ToUtf8(
        StringView(reinterpret_cast<const WCHAR*>(record.data), record.length / sizeof(WCHAR)));
    for (const CA_MESSAGE_ADDRESS& address : std::span(record.addresses, record.address_count)) {
      read.addresses.push_back(qvapi::ToUtf8(qvapi::ViewOf(address.address)));
    }
    read.date = record.date;
  }
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &record);
  return read;
}

QVRESULT SmsRequestsTest::Write(ContentClient& client, const Item& item, MessageRecord& message,
                                DWORD options) {
  CA_ID_LIST_ENTRY entry = item.Entry();
  return CAWriteItem(client.operation(), &entry, options, CA_DATA_FORMAT_RECORD, message.get());
}

}  // namespace qvtest
