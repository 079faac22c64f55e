// The SMS and MMS of a feature phone that keeps each message as a file.
#include <qvapi/content.h>

#include <array>
#include <set>

#include "simulator/core/calls/calls.h"
#include "simulator/core/samples.h"
#include "tests/content/kel/messages/file_messages_fixture.h"
#include "tests/frame/codecs/hex.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

using qvapi::FromUtf8;
using qvapi::ViewOf;
using testing::Pair;

constexpr DWORD kInbox = CA_MESSAGE_FOLDER_INBOX;
constexpr DWORD kOutbox = CA_MESSAGE_FOLDER_OUTBOX;
constexpr DWORD kDrafts = CA_MESSAGE_FOLDER_DRAFTS;
constexpr DWORD kSubmitRead =
    CA_MESSAGE_TYPE_SUBMIT | CA_MESSAGE_STATE_READ | CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_GSM7;

// "hello" from +4912345, as a DELIVER with the time stamp 2010-05-01 12:00:00.
const qvapi::Bytes kHelloDeliver =
    Hex("04 07 91 94 21 43 F5 00 00 01 50 10 21 00 00 00 05 E8 32 9B FD 06");

DWORD UidLowWord(const CA_ITEM_ID& id) {
  return DWORD{id.uid[4]} << 24 | DWORD{id.uid[5]} << 16 | DWORD{id.uid[6]} << 8 | id.uid[7];
}

DWORD LowWordOf(const Item& item) { return UidLowWord(*item.id); }

std::string AddressOf(const CA_DATA_MESSAGE& message) {
  return message.address_count == 0 ? "" : qvapi::ToUtf8(ViewOf(message.addresses[0].address));
}

class FileSmsTest : public FileMessagesTest {
 protected:
  // Reads from the phone without marking the message read.
  QVRESULT ReadSms(ContentClient& client, const Item& item, CA_DATA_MESSAGE& message,
                   DWORD options = CA_READ_WITHOUT_DETAILS) {
    message = {CA_DATA_MESSAGE_SIZE};
    return client.Read(item, options, CA_DATA_FORMAT_RECORD, &message);
  }
};

TEST_F(FileSmsTest, ThePhonesFoldersMakeTheTreeAndGuardTheirOperations) {
  store().CreateFolder(QVTEXT("Work"), 0x0B);
  ContentClient client(kId, CA_CONTENT_SMS, /*list_folders=*/false);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo2(client.connection(), CA_LIST_DEFAULT, &root), QV_OK);
  std::vector<std::pair<DWORD, DWORD>> folders;
  for (const CA_FOLDER_INFO& folder : std::span(root.subfolders, root.subfolder_count)) {
    folders.emplace_back(folder.folder_id, folder.attributes);
  }
  EXPECT_THAT(folders, ElementsAre(Pair(1, 0x701), Pair(2, 0x109), Pair(3, 0x701), Pair(4, 0x701),
                                   Pair(5, 0x701), Pair(16, 0x706)));
  ASSERT_EQ(root.subfolder_count, 6u);
  const CA_FOLDER_INFO& container = root.subfolders[5];
  ASSERT_EQ(container.subfolder_count, 1u);
  const CA_FOLDER_INFO& work = container.subfolders[0];
  EXPECT_EQ(work.folder_id, 0xFF0Bu);
  EXPECT_EQ(work.attributes, 0x705u);
  EXPECT_EQ(qvapi::ToUtf8(ViewOf(work.name)), "Work");
  EXPECT_EQ(UidLowWord(work.id), 0xD23818A2u);
  CAFreeFolderInfoStructure(&root);

  // A user folder's path is that of the container's name, as the phone keeps them all there.
  EXPECT_EQ(client.FolderPath(kInbox), "predefinbox");
  EXPECT_EQ(client.FolderPath(0xFF0B), "predefuserfolders");
  EXPECT_EQ(client.FolderPath(0xFF0C), "0x80100025");
  // The container is no folder of the phone: its path is an empty text.
  EXPECT_EQ(client.FolderPath(16), "");

  // Its messages lie in the phone folder "b".
  PutSms(0x0B, kHelloDeliver);
  EXPECT_EQ(client.List(0xFF0B).items.size(), 1u);
  // The container holds folders alone, also for the database.
  for (const DWORD options : {CA_LIST_DEFAULT, CA_LIST_DATABASE_ONLY}) {
    EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_USER_FOLDERS, options).result, QV_ERR_NOT_FOUND);
  }

  qvsim::ClearJournal();
  CA_ID_LIST_ENTRY inbox = Item{kInbox}.Entry();
  CA_ID_LIST_ENTRY new_folder = Item{CA_MESSAGE_FOLDER_USER_FOLDERS}.Entry();
  ASSERT_EQ(CADeleteFolder(client.operation(), &inbox), QV_OK);
  ASSERT_EQ(CACreateFolder(client.operation(), &new_folder, QVTEXT("predefuserfolders\\Work")),
            QV_OK);
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_FOLDER_PROTECTED, QV_ERR_FOLDER_EXISTS));
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(FileSmsTest, APhoneWhoseMessageFolderIsMissingDoesNotOpen) {
  phone(kId).Set({{"folder.Messages", R"(C:\elsewhere\)"}});
  ASSERT_GE(CAAPI_Initialize(CAAPI_VERSION, 0), 0);
  DWORD media = QV_MEDIA_ANY;
  CAHANDLE connection = nullptr;
  EXPECT_EQ(QVOpenCA(kId, &media, CA_CONTENT_SMS, &connection), QV_ERR_FILE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(connection, nullptr);
  // It looked again after a refresh, and let go of the file system.
  EXPECT_EQ(qvsim::Journal("VEXURefreshFileSystem").size(), 1u);
  EXPECT_EQ(qvsim::Journal("VEXUOpenFileSystem").size(),
            qvsim::Journal("VEXUCloseFileSystem").size());
  CAAPI_Terminate(0);
}

TEST_F(FileSmsTest, AnOlderModelHasNoDraftsAndNoNewFolders) {
  phone(kId).Set({{"type_code", "QK-41"}});
  ContentClient client(kId, CA_CONTENT_SMS, /*list_folders=*/false);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo(client.connection(), &root), QV_OK);
  std::vector<DWORD> ids;
  for (const CA_FOLDER_INFO& folder : std::span(root.subfolders, root.subfolder_count)) {
    ids.push_back(folder.folder_id);
  }
  CAFreeFolderInfoStructure(&root);
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4));

  CA_ID_LIST_ENTRY folder = Item{CA_MESSAGE_FOLDER_USER_FOLDERS}.Entry();
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\Home")), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_DEVICE_NOT_SUPPORTED));
}

TEST_F(FileSmsTest, AMessageGoesThroughTheExchangeFolderAndReadsBackAsItWasWritten) {
  ContentClient client(kId, CA_CONTENT_SMS);
  SmsMessage hello(kSubmitRead, QVTEXT("hello"), QVTEXT("+49 12345"));
  ASSERT_EQ(WriteAlone(client, {kDrafts}, CA_DATA_FORMAT_RECORD, hello.get()), QV_OK);
  EXPECT_THAT(ExchangeFiles(),
              ElementsAre(Pair("00000005390d71c000002100050000000101000008+4912345",
                               "11 00 07 91 94 21 43 F5 00 00 FF 05 E8 32 9B FD 06")));
  EXPECT_THAT(PhoneTree(R"(C:\predefmessages\exchange)", kId), IsEmpty());

  const ItemsAnswer listed = client.List(kDrafts);
  ASSERT_EQ(listed.items.size(), 1u);
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, listed.items[0], message), QV_OK);
  EXPECT_EQ(message.status, 0x3511u);
  EXPECT_EQ(TextOf(message), "hello");
  EXPECT_EQ(AddressOf(message), "+4912345");
  EXPECT_EQ(message.date.year, 2010);
  EXPECT_EQ(message.date.hour, 12);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileSmsTest, AMessageWithoutAnAddressCarriesThePlaceholderAndReadsBackWithout) {
  ContentClient client(kId, CA_CONTENT_SMS);
  SmsMessage hello(kSubmitRead, QVTEXT("hello"));
  ASSERT_EQ(WriteAlone(client, {kDrafts}, CA_DATA_FORMAT_RECORD, hello.get()), QV_OK);
  const auto files = ExchangeFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto& [name, bytes] = files[0];
  EXPECT_EQ(name.substr(41), "1+99956789123456789123");
  EXPECT_EQ(bytes.substr(6, 35), "14 91 99 59 76 98 21 43 65 87 19 32");

  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, client.List(kDrafts).items.at(0), message), QV_OK);
  EXPECT_EQ(message.address_count, 0);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileSmsTest, ALongMessageIsOneFileForEachSegmentWithThePhonesReference) {
  phone(kId).Set({{"messages.reference", 0x2A}});
  ContentClient client(kId, CA_CONTENT_SMS);
  SmsMessage long_text(kSubmitRead, qvapi::String(161, QVTEXT('a')), QVTEXT("12345"));
  qvsim::ClearJournal();
  ASSERT_EQ(
      WriteAlone(client, {kOutbox}, CA_DATA_FORMAT_RECORD, long_text.get(), CA_WRITE_STATUS_REPORT),
      QV_OK);
  const auto files = ExchangeFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_THAT(files[1],
              Pair("00000002390d71c0002a210007000000020200000512345",
                   "71 2A 05 81 21 43 F5 00 00 FF 0F 05 00 03 2A 02 02 C2 E1 70 38 1C 0E 87 01"));
  EXPECT_THAT(Requests(), ElementsAre("GET_REFERENCE", "IMPORT_EXCHANGE"));
}

TEST_F(FileSmsTest, WithoutThePhonesReferenceALongMessageDrawsOne) {
  ContentClient client(kId, CA_CONTENT_SMS);
  SmsMessage long_text(kSubmitRead, qvapi::String(161, QVTEXT('a')), QVTEXT("12345"));
  On("RUQ_MSG_FT_GET_REFERENCE").Fail(RUQ_FT_STATUS_BAD_REQUEST);
  ASSERT_EQ(WriteAlone(client, {kDrafts}, CA_DATA_FORMAT_RECORD, long_text.get()), QV_OK);
  std::vector<std::array<BYTE, 3>> joins;
  std::set<std::string> references;
  for (const auto& [name, bytes] : ExchangeFiles()) {
    references.insert(name.substr(18, 2));
    joins.push_back(qvsim::ParseSmsPdu(Hex(bytes)).concatenation.value());
  }
  ASSERT_EQ(joins.size(), 2u);
  ASSERT_EQ(references.size(), 1u);
  const BYTE reference = joins[0][0];
  EXPECT_NE(reference, 0);
  EXPECT_EQ(*references.begin(), qvapi::ToUtf8(qvapi::ToLowerAscii(qvapi::ToHex(reference, 2))));
  EXPECT_THAT(joins, ElementsAre(std::array<BYTE, 3>{reference, 2, 1},
                                 std::array<BYTE, 3>{reference, 2, 2}));
}

TEST_F(FileSmsTest, SegmentsJoinByReferenceCountAndNumberWhereverTheyLie) {
  // Two septets of text behind the concatenation header.
  const auto segment = [](BYTE number, std::string text) {
    return Hex("44 07 91 94 21 43 F5 00 00 01 50 10 21 00 00 00 09 05 00 03 2A 02 0" +
               std::to_string(number) + " " + text);
  };
  // Listed in the order 2, 1, the first in the folder and the second in a sub-folder; then a
  // second message with the same reference and count.
  qvsim::MessageFileFields fields{.status = 4, .reference = 0x2A, .count = 2, .number = 2};
  const DWORD first = PutSms(kInbox, segment(2, "C6 64"), fields);
  fields.number = 1;
  PutSms(kInbox, segment(1, "C2 62"), fields, QVTEXT("x"));
  PutSms(kInbox, segment(1, "C2 62"), fields, QVTEXT("y"));

  ContentClient client(kId, CA_CONTENT_SMS);
  const ItemsAnswer listed = client.List(kInbox);
  ASSERT_EQ(listed.items.size(), 2u);
  EXPECT_EQ(listed.items[0].HexId().substr(24), "00 05 00 01 00 00 00 0" + std::to_string(first));

  qvsim::ClearJournal();
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, listed.items[0], message, CA_READ_PHONE), QV_OK);
  EXPECT_EQ(message.status, 0x1411u);
  EXPECT_EQ(TextOf(message), "abcd");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
  EXPECT_THAT(Requests(), ElementsAre("SET_MESSAGE_STATUS"));

  // Its files now have other names, which the item table does not know.
  ASSERT_EQ(ReadSms(client, listed.items[0], message, CA_READ_PHONE), QV_OK);
  EXPECT_EQ(message.status, 0x1511u);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileSmsTest, ARewriteKeepsTheOldMessageUntilThePhoneHasTheNewOne) {
  PutSms(kDrafts, Hex("11 00 07 91 94 21 43 F5 00 00 FF 03 EF F7 1B"));  // "old"
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item draft = client.List(kDrafts).items.at(0);
  SmsMessage text(kSubmitRead, QVTEXT("new"), QVTEXT("+4912345"));

  On("RUQ_MSG_FT_IMPORT_EXCHANGE").Fail(RUQ_FT_STATUS_FULL);
  EXPECT_EQ(WriteAlone(client, draft.ByLocalId(), CA_DATA_FORMAT_RECORD, text.get()),
            QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(store().Messages(kDrafts).size(), 1u);
  // What the phone did not take stays in the exchange folder.
  const auto left = PhoneTree(R"(C:\predefmessages\exchange)", kId);
  ASSERT_EQ(left.size(), 1u);
  phone_files(kId).Delete(QVTEXT(R"(C:\predefmessages\exchange\)") + FromUtf8(left.begin()->first));

  const Item listed = client.List(kDrafts).items.at(0);
  EXPECT_EQ(WriteAlone(client, listed.ByLocalId(), CA_DATA_FORMAT_RECORD, text.get()), QV_OK);
  const ItemsAnswer after = client.List(kDrafts);
  ASSERT_EQ(after.items.size(), 1u);
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, after.items[0], message), QV_OK);
  EXPECT_EQ(TextOf(message), "new");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileSmsTest, AFailedFileWriteKeepsItsCodeAndTheOldMessage) {
  PutSms(kDrafts, Hex("11 00 07 91 94 21 43 F5 00 00 FF 03 EF F7 1B"));  // "old"
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item draft = client.List(kDrafts).items.at(0);
  SmsMessage long_text(kSubmitRead, qvapi::String(161, QVTEXT('a')), QVTEXT("12345"));
  qvsim::ClearJournal();
  On("VEXUWriteFile").Nth(2).Fail(QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(WriteAlone(client, draft.ByLocalId(), CA_DATA_FORMAT_RECORD, long_text.get()),
            QV_ERR_DEVICE_MEMORY_LOW);
  // The segment that was written goes again before the phone files anything, so no fragment
  // joins the drafts, and the old draft stays.
  EXPECT_THAT(Requests(), ElementsAre("GET_REFERENCE", "IMPORT_EXCHANGE"));
  EXPECT_EQ(Journal("VEXUDeleteFile").size(), 1u);
  const std::vector<qvsim::StoredMessage> drafts = store().Messages(kDrafts);
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].message_id, LowWordOf(draft));
}

TEST_F(FileSmsTest, ADamagedMessageFailsAloneAndTheRestOfItsFolderReads) {
  const qvsim::Bytes whole = qvsim::FileMessageStore::MessageFile(kHelloDeliver, {});
  const String folder = QVTEXT(R"(C:\predefmessages\1\)");
  const auto put = [&](std::string id, qvsim::Bytes contents) {
    phone_files(kId).Put(folder + FromUtf8(id + "390d71c000002100050000000101000000"), contents);
  };
  put("00000001", whole);
  put("00000002", qvsim::Bytes(whole.begin(), whole.begin() + 100));  // Cut short.
  qvsim::Bytes lying = whole;
  lying[7] = 0x40;  // Promises more PDU bytes than the file holds, and the total length too.
  lying[11] = 0xFF;
  put("00000003", lying);
  qvsim::Bytes other_format = whole;
  other_format[1] = 3;
  put("00000004", other_format);
  // A long message, one of whose segments has a header of another format.
  for (const BYTE number : {1, 2}) {
    const qvsim::MessageFileFields fields{
        .seconds = 0x390d71c0, .reference = 0x2B, .count = 2, .number = number};
    phone_files(kId).Put(folder + qvsim::FileMessageStore::StoredName(4 + number, fields),
                         number == 1 ? whole : other_format);
  }

  ContentClient client(kId, CA_CONTENT_SMS);
  const ItemsAnswer listed = client.List(kInbox);
  ASSERT_EQ(listed.result, QV_OK);
  ASSERT_EQ(listed.items.size(), 5u);
  std::vector<QVRESULT> results;
  for (const Item& item : listed.items) {
    CA_DATA_MESSAGE message;
    results.push_back(ReadSms(client, item, message));
    if (results.back() == QV_OK) {
      EXPECT_EQ(TextOf(message), "hello");
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
    }
  }
  EXPECT_THAT(results, ElementsAre(QV_OK, QV_ERR_MESSAGE_UNREADABLE, QV_ERR_MESSAGE_UNREADABLE,
                                   QV_ERR_NOT_SUPPORTED, QV_ERR_INVALID_PARAMETER));
}

TEST_F(FileSmsTest, AnEscapeStaysWithItsCodeAndTheAlphabetFollowsTheOption) {
  ContentClient client(kId, CA_CONTENT_SMS);
  SmsMessage euro(kSubmitRead,
                  qvapi::String(152, QVTEXT('a')) + QVTEXT("€") + qvapi::String(10, QVTEXT('b')),
                  QVTEXT("12345"));
  ASSERT_EQ(WriteAlone(client, {kDrafts}, CA_DATA_FORMAT_RECORD, euro.get()), QV_OK);
  std::vector<int> lengths;
  for (const auto& [name, bytes] : ExchangeFiles()) {
    const qvsim::ParsedSms sms = qvsim::ParseSmsPdu(Hex(bytes));
    lengths.push_back(sms.user_data_length);
  }
  EXPECT_THAT(lengths, ElementsAre(159, 19));
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, client.List(kDrafts).items.at(0), message), QV_OK);
  EXPECT_EQ(message.length, 326u);
  EXPECT_EQ(TextOf(message), std::string(152, 'a') + "€" + std::string(10, 'b'));
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);

  // The scheme, and the user data as it stands.
  const auto written = [&](DWORD options) {
    qvsim::ClearJournal();
    SmsMessage accented(kSubmitRead, QVTEXT("À"), QVTEXT("12345"));
    EXPECT_EQ(WriteAlone(client, {kDrafts}, CA_DATA_FORMAT_RECORD, accented.get(), options), QV_OK);
    const qvsim::ParsedSms sms = qvsim::ParseSmsPdu(Hex(ExchangeFiles().at(0).second));
    return std::pair(int{sms.scheme}, HexOf(sms.user_data));
  };
  EXPECT_THAT(written(CA_WRITE_DEFAULT), Pair(0, "41"));  // "A"
  EXPECT_THAT(written(CA_WRITE_STRICT_ALPHABET), Pair(8, "00 C0"));
}

// A receiving phone shows half a surrogate pair as a character of its own.
TEST_F(FileSmsTest, ASurrogatePairStaysInOneSegment) {
  ContentClient client(kId, CA_CONTENT_SMS);
  const qvapi::String text =
      qvapi::String(66, QVTEXT('a')) + QVTEXT("\xD83D\xDE00") + qvapi::String(10, QVTEXT('b'));
  SmsMessage emoji(kSubmitRead, text, QVTEXT("12345"));
  ASSERT_EQ(WriteAlone(client, {kDrafts}, CA_DATA_FORMAT_RECORD, emoji.get()), QV_OK);
  std::vector<int> lengths;
  std::vector<int> counts;
  for (const auto& [name, bytes] : ExchangeFiles()) {
    const qvsim::ParsedSms sms = qvsim::ParseSmsPdu(Hex(bytes));
    lengths.push_back(sms.user_data_length);
    counts.push_back(sms.concatenation.value()[1]);
  }
  EXPECT_THAT(lengths, ElementsAre(6 + 132, 6 + 24));
  EXPECT_THAT(counts, ElementsAre(2, 2));
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, client.List(kDrafts).items.at(0), message), QV_OK);
  EXPECT_EQ(TextOf(message), qvapi::ToUtf8(text));
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

// The store keeps what is received and what is to be sent; reports and commands have no place in
// it, and are refused before anything is buffered.
TEST_F(FileSmsTest, OnlyReceivedAndSubmittedMessagesAreTaken) {
  ContentClient client(kId, CA_CONTENT_SMS);
  constexpr DWORD kRest = CA_MESSAGE_STATE_READ | CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_GSM7;
  for (const DWORD type : {CA_MESSAGE_TYPE_DELIVER_REPORT, CA_MESSAGE_TYPE_SUBMIT_REPORT,
                           CA_MESSAGE_TYPE_STATUS_REPORT, CA_MESSAGE_TYPE_COMMAND}) {
    SmsMessage report(type | kRest, QVTEXT("hello"), QVTEXT("12345"));
    CA_ID_LIST_ENTRY entry = Item{kDrafts}.Entry();
    EXPECT_EQ(CAWriteItem(client.operation(), &entry, 0, CA_DATA_FORMAT_RECORD, report.get()),
              QV_ERR_INVALID_PARAMETER)
        << type;
  }
  client.Commit();
  EXPECT_THAT(ExchangeFiles(), IsEmpty());
}

TEST_F(FileSmsTest, TheSamplesSpreadOverTheInboxTheSentAndAUserFolder) {
  qvsim::AddSamples(phone(kId), 12, "messages/files");
  ContentClient client(kId, CA_CONTENT_SMS);
  EXPECT_THAT(client.List(kOutbox).items, IsEmpty());
  size_t long_ones = 0;
  for (const DWORD folder : {kInbox, DWORD{CA_MESSAGE_FOLDER_SENT}, DWORD{0xFF07}}) {
    const ItemsAnswer listed = client.List(folder);
    ASSERT_EQ(listed.result, QV_OK);
    EXPECT_EQ(listed.items.size(), 4u);
    for (const Item& item : listed.items) {
      CA_DATA_MESSAGE message;
      ASSERT_EQ(ReadSms(client, item, message), QV_OK);
      EXPECT_GT(message.length, 0u);
      long_ones += message.length > 2 * 140;
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
    }
  }
  EXPECT_EQ(long_ones, 4u);
}

// Hears the reports of one kind, with the identifiers that they carry.
struct Reports final : ICANotify {
  explicit Reports(DWORD awaited_type) : awaited(awaited_type) {}

  // Keeps the first report.
  QVRESULT QVCALL Notify(DWORD type, DWORD, CA_ID_LIST_ENTRY* entry) override {
    if (type != awaited || std::exchange(reported, true)) return QV_OK;
    folder = entry ? entry->folder_id : 0;
    id = entry && entry->id ? std::optional(*entry->id) : std::nullopt;
    heard.Raise();
    return QV_OK;
  }

  const DWORD awaited;
  bool reported = false;  // On the listener's thread.
  DWORD folder = 0;
  std::optional<CA_ITEM_ID> id;
  Signal heard;
};

TEST_F(FileSmsTest, ThePhoneTellsOfArrivalsReportsAndChangesOfItsOwnStore) {
  ContentClient client(kId, CA_CONTENT_SMS);
  const auto hear = [&](DWORD type, const std::function<void()>& raise) {
    auto reports = std::make_unique<Reports>(type);
    EXPECT_EQ(CARegisterNotifyIF(client.connection(), CA_REGISTER, reports.get()), QV_OK);
    raise();
    reports->heard.Await();
    EXPECT_EQ(CARegisterNotifyIF(client.connection(), CA_UNREGISTER, reports.get()), QV_OK);
    return reports;
  };
  const DWORD id = store().Receive({.folder = kInbox}, kHelloDeliver);
  // An MMS is the other content's to tell of.
  DWORD arrived = 0;
  const auto arrival = hear(CA_NOTIFY_ITEM_CHANGED, [&] {
    store().Receive({.kind = qvsim::kMmsKind, .folder = kInbox}, Hex("8C 84 84 A3"));
    arrived = store().Receive({.folder = kInbox}, kHelloDeliver);
  });
  EXPECT_EQ(arrival->folder, kInbox);
  ASSERT_TRUE(arrival->id);
  EXPECT_EQ(UidLowWord(*arrival->id), arrived);
  EXPECT_GT(arrived, id);

  const auto report =
      hear(CA_NOTIFY_STATUS_REPORT, [&] { store().ReportStatus(qvsim::kSmsKind, 7); });
  EXPECT_EQ(report->folder, CA_MESSAGE_FOLDER_SENT);
  hear(CA_NOTIFY_STORE_CHANGED, [&] { store().RaiseStoreEvent(); });
}

TEST_F(FileSmsTest, AWriteThatCannotBeFiledAsAskedSendsNothing) {
  ContentClient client(kId, CA_CONTENT_SMS);
  qvsim::ClearJournal();
  // A folder that the phone refused keeps its temporary id, which names no folder of the phone.
  On("RUQ_MSG_FT_CREATE_FOLDER").Fail(RUQ_FT_STATUS_FOLDER_REFUSED);
  CA_ID_LIST_ENTRY folder = Item{CA_MESSAGE_FOLDER_USER_FOLDERS}.Entry();
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\New")), QV_OK);
  SmsMessage text(kSubmitRead, QVTEXT("hi"), QVTEXT("12345"));
  CA_ID_LIST_ENTRY into_new = Item{folder.item_id}.Entry();
  ASSERT_EQ(CAWriteItem(client.operation(), &into_new, 0, CA_DATA_FORMAT_RECORD, text.get()),
            QV_OK);
  ASSERT_EQ(CARenameFolder(client.operation(), &into_new, QVTEXT("Newer")), QV_OK);

  // Binary data, and a text of more segments than a concatenation can number.
  SmsMessage binary(CA_MESSAGE_TYPE_SUBMIT | CA_MESSAGE_BODY_BINARY | CA_MESSAGE_CODING_8BIT,
                    QVTEXT("\x0102"), QVTEXT("12345"));
  SmsMessage endless(kSubmitRead, qvapi::String(255 * 153 + 1, QVTEXT('a')), QVTEXT("12345"));
  for (SmsMessage* message : {&binary, &endless}) {
    CA_ID_LIST_ENTRY entry = Item{kDrafts}.Entry();
    ASSERT_EQ(CAWriteItem(client.operation(), &entry, 0, CA_DATA_FORMAT_RECORD, message->get()),
              QV_OK);
  }
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_FOLDER_REFUSED, QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER,
                          QV_ERR_NOT_SUPPORTED, QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(ExchangeFiles(), IsEmpty());
  EXPECT_THAT(Requests(), ElementsAre("CREATE_FOLDER"));
}

TEST_F(FileSmsTest, AnIdentifierReadsItsOwnMessageAfterAnotherListing) {
  PutSms(kInbox, kHelloDeliver);
  PutSms(kDrafts, Hex("11 00 07 91 94 21 43 F5 00 00 FF 03 EF F7 1B"));  // "old"
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item hello = client.List(kInbox).items.at(0);
  const Item old = client.List(kDrafts).items.at(0);
  ASSERT_EQ(old.item_id, hello.item_id);  // The drafts' listing has given the local id anew.

  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, hello, message), QV_OK);
  EXPECT_EQ(TextOf(message), "hello");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
}

TEST_F(FileSmsTest, DraftsWithoutAReferenceJoinByTheirTimes) {
  // One message whose segments the phone stored 2 seconds apart, and one 4 seconds apart.
  const qvsim::Bytes segment = Hex("11 00 07 91 94 21 43 F5 00 00 FF 03 EF F7 1B");
  const std::pair<uint32_t, BYTE> stored[] = {{0, 1}, {2, 2}, {100, 1}, {104, 2}};
  for (const auto& [second, number] : stored) {
    PutSms(kDrafts, segment, {.seconds = 0x390d71c0 + second, .count = 2, .number = number});
  }
  ContentClient client(kId, CA_CONTENT_SMS);
  EXPECT_EQ(client.List(kDrafts).items.size(), 3u);
}

TEST_F(FileSmsTest, OnlyTheOutboxAsksForStatusReports) {
  const auto report_bit = [&](DWORD folder, DWORD options) {
    qvsim::ClearJournal();
    ContentClient client(kId, CA_CONTENT_SMS);
    SmsMessage text(kSubmitRead, QVTEXT("hi"), QVTEXT("12345"));
    EXPECT_EQ(WriteAlone(client, {folder}, CA_DATA_FORMAT_RECORD, text.get(), options), QV_OK);
    return (qvsim::ParseSmsPdu(Hex(ExchangeFiles().at(0).second)).first_octet & 0x20) != 0;
  };
  EXPECT_FALSE(report_bit(kOutbox, CA_WRITE_DEFAULT));
  EXPECT_TRUE(report_bit(kOutbox, CA_WRITE_STATUS_REPORT));
  EXPECT_FALSE(report_bit(kDrafts, CA_WRITE_STATUS_REPORT));
  // A phone whose message format asks for reports gets them on every message that it sends.
  phone(kId).Set({{"messages.format", 2}});
  EXPECT_TRUE(report_bit(kOutbox, CA_WRITE_DEFAULT));
}

TEST_F(FileSmsTest, ANewFolderTakesMessagesInTheCommitThatMakesIt) {
  store().CreateFolder(QVTEXT("Work"), 0x0B);
  ContentClient client(kId, CA_CONTENT_SMS);
  CA_ID_LIST_ENTRY folder = Item{CA_MESSAGE_FOLDER_USER_FOLDERS}.Entry();
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\Home")), QV_OK);
  SmsMessage text(kSubmitRead, QVTEXT("hi"), QVTEXT("12345"));
  CA_ID_LIST_ENTRY into_new = Item{folder.item_id}.Entry();
  ASSERT_EQ(CAWriteItem(client.operation(), &into_new, 0, CA_DATA_FORMAT_RECORD, text.get()),
            QV_OK);
  CA_ID_LIST_ENTRY work = Item{0xFF0B}.Entry();
  CA_ID_LIST_ENTRY inbox = Item{kInbox}.Entry();
  ASSERT_EQ(CARenameFolder(client.operation(), &work, QVTEXT("Job")), QV_OK);
  ASSERT_EQ(CARenameFolder(client.operation(), &inbox, QVTEXT("Mine")), QV_OK);
  // The phone takes a name's length in one byte.
  const String too_long(256, 'x');
  ASSERT_EQ(CARenameFolder(client.operation(), &work, too_long.c_str()), QV_OK);
  EXPECT_THAT(
      client.Commit().results(),
      ElementsAre(QV_OK, QV_OK, QV_OK, QV_ERR_DEVICE_NOT_SUPPORTED, QV_ERR_INVALID_PARAMETER));

  EXPECT_THAT(store().Folders().back(), Pair(0x0B, QVTEXT("Job")));
  EXPECT_THAT(store().Messages(7), testing::SizeIs(1));  // The first code that was free.

  // The folders that it made and renamed are known by their new names.
  qvsim::ClearJournal();
  for (const WCHAR* path : {QVTEXT("predefuserfolders\\Home"), QVTEXT("predefuserfolders\\Job")}) {
    CA_ID_LIST_ENTRY another = Item{CA_MESSAGE_FOLDER_USER_FOLDERS}.Entry();
    ASSERT_EQ(CACreateFolder(client.operation(), &another, path), QV_OK);
  }
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_FOLDER_EXISTS, QV_ERR_FOLDER_EXISTS));
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(FileSmsTest, AListingMirrorsItsFolderIntoTheDatabase) {
  PutSms(kInbox, kHelloDeliver);
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item hello = client.List(kInbox).items.at(0);
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, hello, message, CA_READ_DATABASE_ONLY), QV_OK);
  EXPECT_EQ(TextOf(message), "hello");
  EXPECT_EQ(AddressOf(message), "+4912345");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);

  // The next listing drops what the phone no longer has.
  store().DeleteMessage(LowWordOf(hello));
  EXPECT_THAT(client.List(kInbox).items, IsEmpty());
  EXPECT_THAT(client.List(kInbox, CA_LIST_DATABASE_ONLY).items, IsEmpty());
}

TEST_F(FileSmsTest, AReadKeepsTheMessageInItsFolderInTheDatabase) {
  store().CreateFolder(QVTEXT("Work"), 0x0B);
  PutSms(0x0B, kHelloDeliver);
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item hello = client.List(0xFF0B).items.at(0);
  CA_DATA_MESSAGE message;
  ASSERT_EQ(ReadSms(client, hello, message, CA_READ_PHONE), QV_OK);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
  EXPECT_THAT(client.List(0xFF0B, CA_LIST_DATABASE_ONLY).items, testing::SizeIs(1));
}

TEST_F(FileSmsTest, AMessageReadsAsAVersitText) {
  PutSms(kInbox, kHelloDeliver, {.address = QVTEXT("+4912345")});
  ContentClient client(kId, CA_CONTENT_SMS);
  const std::string text = client.ReadVersit(client.List(kInbox).items.at(0), CA_READ_PHONE);
  EXPECT_THAT(text, testing::HasSubstr("hello"));
  EXPECT_THAT(text, testing::HasSubstr("+4912345"));
}

}  // namespace
}  // namespace qvtest
