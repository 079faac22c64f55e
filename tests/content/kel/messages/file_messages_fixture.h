// Phones that keep their messages as files, and the messages that tests hand them.
#pragma once

#include "simulator/core/messages/file_messages.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

// A caller's SMS record, which owns what it points to.
class SmsMessage {
 public:
  // `info` is the record's status word; the date is 2010-05-01 12:00:00 unless given.
  SmsMessage(DWORD info, StringView text, StringView address = {});
  SmsMessage(const SmsMessage&) = delete;

  CA_DATA_MESSAGE* get() { return &record_; }

 private:
  qvapi::String text_;
  qvapi::Bstr address_text_;
  CA_MESSAGE_ADDRESS address_{};
  CA_DATA_MESSAGE record_{CA_DATA_MESSAGE_SIZE};
};

class FileMessagesTest : public PhoneTest {
 protected:
  static constexpr const WCHAR* kId = QVTEXT("AB");

  FileMessagesTest();

  qvsim::FileMessageStore& store() { return qvsim::FileMessagesOf(phone(kId)); }

  // A stored SMS segment as the phone files it, with its header address.
  DWORD PutSms(BYTE folder, const qvsim::Bytes& pdu, qvsim::MessageFileFields fields = {},
               StringView subfolder = {});

  // The exchange files that the phone was given, by their names, with their bytes in hexadecimal.
  static std::vector<std::pair<std::string, std::string>> ExchangeFiles();

  // The file-message requests in the journal, without their common prefix.
  static std::vector<std::string> Requests();

  // Writes the message in a commit of its own, and answers the entry's result.
  static QVRESULT WriteAlone(ContentClient& client, const Item& item, DWORD format, void* data,
                             DWORD options = CA_WRITE_DEFAULT);
};

std::string HexOf(qvsim::ByteView bytes);
std::string TextOf(const CA_DATA_MESSAGE& message);

}  // namespace qvtest
