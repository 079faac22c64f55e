// The MMS of a feature phone that keeps each message as a file.
#include <qvapi/content.h>

#include "simulator/core/calls.h"
#include "tests/content/kel/messages/file_messages_fixture.h"
#include "tests/frame/codecs/hex.h"

namespace qvtest {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

// A caller's MMS record over bytes that it does not own.
CA_DATA_MMS MmsOf(qvsim::Bytes& pdu, DWORD status = 0, CA_MESSAGE_ADDRESS* address = nullptr) {
  CA_DATA_MMS message{CA_DATA_MMS_SIZE, status};
  message.date = {CA_DATA_DATE_SIZE, 2010, 5, 1, 12, 0, 0};
  message.length = static_cast<DWORD>(pdu.size());
  message.data = pdu.data();
  if (address) {
    message.address_count = 1;
    message.addresses = address;
  }
  return message;
}

using FileMmsTest = FileMessagesTest;

TEST_F(FileMmsTest, AMessageIsHandedOnAsThePhoneKeepsIt) {
  ContentClient client(kId, CA_CONTENT_MMS);
  qvsim::Bytes pdu = Hex("8C 84 84 A3");
  CA_DATA_MMS outgoing = MmsOf(pdu);
  ASSERT_EQ(WriteAlone(client, {CA_MESSAGE_FOLDER_OUTBOX}, CA_DATA_FORMAT_RECORD, &outgoing),
            QV_OK);
  EXPECT_THAT(ExchangeFiles(),
              ElementsAre(std::pair("00000002390d71c000001100070000000000000000", "8C 84 84 A3")));

  store().Put({.kind = qvsim::kMmsKind, .folder = CA_MESSAGE_FOLDER_INBOX, .status = 5}, pdu);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_INBOX);
  EXPECT_EQ(listed.result, QV_OK);
  ASSERT_THAT(listed.items, SizeIs(1));
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  ASSERT_EQ(client.Read(listed.items[0], CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message),
            QV_OK);
  EXPECT_EQ(message.status, 0x1500u);
  EXPECT_EQ(message.address_count, 0);
  EXPECT_EQ(HexOf({message.data, message.length}), "8C 84 84 A3");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);

  // The listing has mirrored it.
  message = {CA_DATA_MMS_SIZE};
  ASSERT_EQ(client.Read(listed.items[0], CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &message),
            QV_OK);
  EXPECT_EQ(message.status, 0x1500u);
  EXPECT_EQ(HexOf({message.data, message.length}), "8C 84 84 A3");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileMmsTest, AHeaderThatDoesNotDecodeOrVersitDataIsRefused) {
  ContentClient client(kId, CA_CONTENT_MMS);
  for (const char* broken : {"8C 84", "84 A3"}) {
    qvsim::Bytes pdu = Hex(broken);
    CA_DATA_MMS message = MmsOf(pdu);
    CA_ID_LIST_ENTRY entry = Item{CA_MESSAGE_FOLDER_OUTBOX}.Entry();
    EXPECT_EQ(CAWriteItem(client.operation(), &entry, 0, CA_DATA_FORMAT_RECORD, &message),
              QV_ERR_FILE_CORRUPT);
  }
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
  CA_ID_LIST_ENTRY entry = Item{CA_MESSAGE_FOLDER_OUTBOX}.Entry();
  EXPECT_EQ(CAWriteItem(client.operation(), &entry, 0, CA_DATA_FORMAT_VERSIT, &versit),
            QV_ERR_DEVICE_NOT_SUPPORTED);
}

TEST_F(FileMmsTest, AnAddressThatLeadsElsewhereStaysOutOfTheName) {
  ContentClient client(kId, CA_CONTENT_MMS);
  qvsim::Bytes pdu = Hex("8C 84 84 A3");
  const qvapi::Bstr text(QVTEXT("x\\..\\..\\y"));
  CA_MESSAGE_ADDRESS address{CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_EMAIL, text.get()};
  CA_DATA_MMS message = MmsOf(pdu, 0, &address);
  ASSERT_EQ(WriteAlone(client, {CA_MESSAGE_FOLDER_OUTBOX}, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  ASSERT_THAT(ExchangeFiles(), SizeIs(1));
  EXPECT_EQ(ExchangeFiles()[0].first.size(), 42u);
}

}  // namespace
}  // namespace qvtest
