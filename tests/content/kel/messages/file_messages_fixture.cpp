#include "tests/content/kel/messages/file_messages_fixture.h"

#include <qvapi/content.h>

#include "simulator/core/calls/calls.h"

namespace qvtest {

SmsMessage::SmsMessage(DWORD info, StringView text, StringView address) : text_(text) {
  record_.status = info;
  record_.length = static_cast<DWORD>(text_.size() * 2);
  record_.data = text_.empty() ? nullptr : reinterpret_cast<BYTE*>(text_.data());
  if (!address.empty()) {
    address_text_ = qvapi::Bstr(address);
    address_ = {CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, address_text_.get()};
    record_.address_count = 1;
    record_.addresses = &address_;
  }
  record_.date = {CA_DATA_DATE_SIZE, 2010, 5, 1, 12, 0, 0};
}

FileMessagesTest::FileMessagesTest() { MakePhone("kel-files", {}, kId); }

DWORD FileMessagesTest::PutSms(BYTE folder, const qvsim::Bytes& pdu,
                               qvsim::MessageFileFields fields, StringView subfolder) {
  fields.folder = folder;
  return store().Put(fields, pdu, subfolder);
}

std::vector<std::pair<std::string, std::string>> FileMessagesTest::ExchangeFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const qvsim::Call& call : qvsim::Journal("exchange file")) {
    const String& path = call.path;
    files.emplace_back(qvapi::ToUtf8(path.substr(path.rfind('\\') + 1)), HexOf(call.Data("data")));
  }
  return files;
}

std::vector<std::string> FileMessagesTest::Requests() {
  constexpr std::string_view kPrefix = "RUQ_MSG_FT_";
  std::vector<std::string> requests;
  for (const std::string& name : qvsim::JournalNames()) {
    if (name.starts_with(kPrefix)) requests.push_back(name.substr(kPrefix.size()));
  }
  return requests;
}

QVRESULT FileMessagesTest::WriteAlone(ContentClient& client, const Item& item, DWORD format,
                                      void* data, DWORD options) {
  CA_ID_LIST_ENTRY entry = item.Entry();
  const QVRESULT buffered = CAWriteItem(client.operation(), &entry, options, format, data);
  if (buffered != QV_OK) return buffered;
  const ItemsAnswer answer = client.Commit();
  if (answer.result != QV_OK) return answer.result;
  return answer.items.empty() ? QV_ERR_FAILED : answer.items.back().result;
}

std::string HexOf(qvsim::ByteView bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string TextOf(const CA_DATA_MESSAGE& message) {
  const auto* units = reinterpret_cast<const WCHAR*>(message.data);
  return qvapi::ToUtf8(StringView(units, message.data ? message.length / 2 : 0));
}

}  // namespace qvtest
