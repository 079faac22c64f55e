#include "tests/content/kel/messages/sms_requests_fixture.h"

namespace qvtest {

MessageRecord::MessageRecord(DWORD status, StringView text, StringView address, CA_DATA_DATE date)
    : text_(text) {
  record_.status = status;
  record_.length = static_cast<DWORD>(text_.size() * sizeof(WCHAR));
  record_.data = text_.empty() ? nullptr : reinterpret_cast<BYTE*>(text_.data());
  if (!address.empty()) {
    address_ = qvapi::Bstr(address);
    entry_ = {CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, address_.get()};
    record_.address_count = 1;
    record_.addresses = &entry_;
  }
  record_.date = date;
}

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

std::vector<std::string> SmsRequestsTest::Requests() {
  constexpr std::string_view kPrefix = "RUQ_MSG_SMS_";
  std::vector<std::string> requests;
  for (const std::string& name : qvsim::JournalNames()) {
    if (name.starts_with(kPrefix)) requests.push_back(name.substr(kPrefix.size()));
  }
  return requests;
}

}  // namespace qvtest
