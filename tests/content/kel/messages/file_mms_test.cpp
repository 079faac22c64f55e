// The MMS of a feature phone that keeps each message as a file.
#include <qvapi/content.h>

#include "simulator/core/calls/calls.h"
#include "tests/content/kel/messages/file_messages_fixture.h"
#include "tests/frame/codecs/hex.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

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

TEST_F(FileMmsTest, ADatabaseReadThatFailsLeavesTheRecordEmpty) {
  qvsim::Bytes pdu = Hex("8C 84 84 A3");
  store().Put({.kind = qvsim::kMmsKind, .folder = CA_MESSAGE_FOLDER_INBOX}, pdu);
  ContentClient client(kId, CA_CONTENT_MMS);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_INBOX);
  ASSERT_THAT(listed.items, SizeIs(1));

  // The database has the message, but its header does not parse.
  qvsim::On("TUBAPI_ParseDataObject").Fail(QV_ERR_FILE_CORRUPT);
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  EXPECT_EQ(client.Read(listed.items[0], CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &message),
            QV_ERR_FILE_CORRUPT);
  EXPECT_EQ(message.status, 0u);
  EXPECT_EQ(message.length, 0u);
  EXPECT_EQ(message.data, nullptr);
  EXPECT_EQ(message.address_count, 0);
  EXPECT_EQ(message.addresses, nullptr);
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

TEST_F(FileMmsTest, AFileWithoutAWholePduFailsAloneAndTheRestOfItsFolderReads) {
  const qvsim::Bytes pdu = Hex("8C 84 84 A3");
  const qvsim::Bytes whole = qvsim::FileMessageStore::MessageFile(pdu, QVTEXT("+4912345"));
  qvsim::Bytes lying = whole;
  lying[7] = 0x40;  // Promises more PDU bytes than the file holds, and the total length too.
  lying[11] = 0xFF;
  qvsim::Bytes other_format = whole;
  other_format[1] = 3;
  const String folder = QVTEXT(R"(C:\predefmessages\3\)");
  const qvsim::Bytes files[] = {
      whole, qvsim::Bytes(whole.begin(), whole.begin() + 100), lying, other_format, {}};
  for (size_t index = 0; index < std::size(files); ++index) {
    phone_files(kId).Put(folder + qvapi::FromUtf8("0000000" + std::to_string(index + 1) +
                                                  "390d71c000001100050000000000000000"),
                         files[index]);
  }

  ContentClient client(kId, CA_CONTENT_MMS);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_SENT);
  ASSERT_EQ(listed.result, QV_OK);
  ASSERT_THAT(listed.items, SizeIs(std::size(files)));
  std::vector<QVRESULT> results;
  for (const Item& item : listed.items) {
    CA_DATA_MMS message{CA_DATA_MMS_SIZE};
    results.push_back(client.Read(item, CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message));
    if (results.back() != QV_OK) continue;
    // Of the sent folder, and addressed to a number.
    EXPECT_EQ(message.status, 0x3500u);
    ASSERT_EQ(message.address_count, 1);
    EXPECT_EQ(message.addresses[0].kind, DWORD{CA_MESSAGE_ADDRESS_NUMBER});
    EXPECT_EQ(HexOf({message.data, message.length}), "8C 84 84 A3");
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
  }
  EXPECT_THAT(results, ElementsAre(QV_OK, QV_ERR_MESSAGE_UNREADABLE, QV_ERR_MESSAGE_UNREADABLE,
                                   QV_ERR_MESSAGE_UNREADABLE, QV_ERR_MESSAGE_UNREADABLE));
}

TEST_F(FileMmsTest, AHeaderThatDoesNotDecodeIsHandedOnButNotMirrored) {
  store().Put({.kind = qvsim::kMmsKind, .folder = 1}, Hex("8C 84"));
  ContentClient client(kId, CA_CONTENT_MMS);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_INBOX);
  ASSERT_EQ(listed.result, QV_OK);
  ASSERT_THAT(listed.items, SizeIs(1));
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  EXPECT_NE(client.Read(listed.items[0], CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &message),
            QV_OK);
  message = {CA_DATA_MMS_SIZE};
  ASSERT_EQ(client.Read(listed.items[0], CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message),
            QV_OK);
  EXPECT_EQ(HexOf({message.data, message.length}), "8C 84");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileMmsTest, AnEmailAddressKeepsEveryCharacter) {
  ContentClient client(kId, CA_CONTENT_MMS);
  qvsim::Bytes pdu = Hex("8C 84 84 A3");
  const qvapi::Bstr text(QVTEXT("first-last_(x)@example.org"));
  CA_MESSAGE_ADDRESS address{CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_EMAIL, text.get()};
  CA_DATA_MMS outgoing = MmsOf(pdu, 0, &address);
  ASSERT_EQ(WriteAlone(client, {CA_MESSAGE_FOLDER_SENT}, CA_DATA_FORMAT_RECORD, &outgoing), QV_OK);

  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_SENT);
  ASSERT_THAT(listed.items, SizeIs(1));
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  ASSERT_EQ(client.Read(listed.items[0], CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message),
            QV_OK);
  ASSERT_EQ(message.address_count, 1);
  EXPECT_EQ(message.addresses[0].kind, DWORD{CA_MESSAGE_ADDRESS_EMAIL});
  EXPECT_EQ(qvapi::ToUtf8(qvapi::ViewOf(message.addresses[0].address)),
            "first-last_(x)@example.org");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileMmsTest, ACancelledListingDoesNotStopTheNextRead) {
  const qvsim::Bytes pdu = Hex("8C 84 84 A3");
  for (int i = 0; i < 50; ++i) store().Put({.kind = qvsim::kMmsKind, .folder = 1}, pdu);
  ContentClient client(kId, CA_CONTENT_MMS);
  const Item first = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);

  ListingCanceller canceller;
  ASSERT_EQ(canceller.Register(client.connection()), QV_OK);
  // The listener answers on a thread of its own, so the rest of the folder gives it time.
  qvsim::On("VEXUFindNextFile").Nth(2).Run([&](const qvsim::Call&) { canceller.asked.Await(); });
  EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_INBOX).result, QV_ERR_CANCELLED);
  ASSERT_EQ(canceller.Unregister(client.connection()), QV_OK);

  // The cancelled listing left no files in the item table, so the read walks the folder again.
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  ASSERT_EQ(client.Read(first, CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  EXPECT_EQ(HexOf({message.data, message.length}), "8C 84 84 A3");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

}  // namespace
}  // namespace qvtest
