// What a phone that keeps its messages as files takes from its exchange folder.
#include "simulator/core/messages/file_messages.h"

#include <algorithm>

#include "simulator/core/files/phone_files.h"
#include "simulator/core/samples.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvsim;

using FileMessageImportTest = PhoneTest;

constexpr BYTE kOutbox = 2;

// A SUBMIT of "hi" to +4912345 with message reference `reference`, and what follows its data.
Bytes Submit(BYTE reference, Bytes header = {}, Bytes after = {}) {
  Bytes pdu = {static_cast<BYTE>(header.empty() ? 0x11 : 0x51),
               reference,
               7,
               0x91,
               0x94,
               0x21,
               0x43,
               0xF5,
               0,
               0,
               0xFF};
  if (header.empty()) {
    pdu.insert(pdu.end(), {2, 0xE8, 0x34});
  } else {
    // After a header of six octets, and a fill bit, the text begins with the eighth septet.
    pdu.push_back(7 + 2);
    pdu.insert(pdu.end(), header.begin(), header.end());
    pdu.insert(pdu.end(), {0xD0, 0x69});
  }
  pdu.insert(pdu.end(), after.begin(), after.end());
  return pdu;
}

// The name that the PC gives a segment of an SMS for the outbox.
String ExchangeName(BYTE reference, BYTE count, BYTE number, std::string_view address,
                    char kind = '2') {
  const auto hex = [](unsigned value) { return qvapi::ToLowerAscii(qvapi::ToHex(value, 2)); };
  String name = QVTEXT("000000") + hex(kOutbox) + QVTEXT("0000000000") + hex(reference);
  name += static_cast<WCHAR>(kind);
  name += QVTEXT("10007000000") + hex(count) + hex(number) + QVTEXT("0000") +
          hex(static_cast<unsigned>(address.size())) + FromUtf8(address);
  return name;
}

TEST_F(FileMessageImportTest, TheNameMustTellWhatThePduSays) {
  const Bytes header = {5, 0, 3, 9, 2, 1};
  const Bytes mms = SampleMmsPdu(0, false);
  const String mms_name = ExchangeName(0, 0, 0, "+4912345", '1');
  const Bytes content_type = {0x84, 0xA3};  // A multipart message.
  const auto cut = std::search(mms.begin(), mms.end(), content_type.begin(), content_type.end());
  const struct {
    const char* context;
    String name;
    Bytes pdu;
    QVRESULT answer;
  } cases[] = {
      {"whole", ExchangeName(0, 1, 1, "+4912345"), Submit(0), QV_OK},
      {"national number", ExchangeName(0, 1, 1, "4912345"), Submit(0), QV_OK},
      {"segment", ExchangeName(9, 2, 1, "+4912345"), Submit(9, header), QV_OK},
      {"octet after the data", ExchangeName(0, 1, 1, "+4912345"), Submit(0, {}, {0}),
       RUQ_FT_STATUS_BAD_REQUEST},
      {"cut short", ExchangeName(0, 1, 1, "+4912345"), Bytes{0x11, 0, 7, 0x91},
       RUQ_FT_STATUS_BAD_REQUEST},
      {"another reference", ExchangeName(5, 1, 1, "+4912345"), Submit(0),
       RUQ_FT_STATUS_BAD_REQUEST},
      {"segment of none", ExchangeName(0, 2, 1, "+4912345"), Submit(0), RUQ_FT_STATUS_BAD_REQUEST},
      {"another segment", ExchangeName(9, 2, 2, "+4912345"), Submit(9, header),
       RUQ_FT_STATUS_BAD_REQUEST},
      {"another recipient", ExchangeName(0, 1, 1, "+4999999"), Submit(0),
       RUQ_FT_STATUS_BAD_REQUEST},
      {"no MMS", mms_name, Submit(0), RUQ_FT_STATUS_BAD_REQUEST},
      {"MMS", mms_name, mms, QV_OK},
      {"MMS cut in its header", mms_name, Bytes(mms.begin(), cut), RUQ_FT_STATUS_BAD_REQUEST},
      {"MMS without its type", mms_name, Bytes(mms.begin() + 1, mms.end()),
       RUQ_FT_STATUS_BAD_REQUEST},
      {"MMS with a value past its end", mms_name, Bytes{0x8C, 0x84, 0x89, 30, 0x80, '+', '4'},
       RUQ_FT_STATUS_BAD_REQUEST},
  };
  Phone& phone = MakePhone("kel-files");
  FileMessageStore& store = FileMessagesOf(phone);
  const String exchange = store.MessagesFolder() + QVTEXT("exchange\\");
  for (const auto& row : cases) {
    const size_t sent = store.Messages(3).size();
    phone.files().Write(exchange + row.name, row.pdu);
    EXPECT_EQ(Answer([&] { store.Import(); }), row.answer) << row.context;
    EXPECT_EQ(store.Messages(3).size(), sent + (row.answer == QV_OK)) << row.context;
    if (row.answer != QV_OK) phone.files().Delete(exchange + row.name);
  }
}

}  // namespace
}  // namespace qvtest
