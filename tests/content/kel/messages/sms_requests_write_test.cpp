// Writing, sending and folder changes on a phone whose messages are reached by requests.
#include "tests/content/kel/messages/sms_requests_fixture.h"

namespace qvtest {
namespace {

using qvsim::Call;

constexpr char kWrite[] = "RUQ_MSG_SMS_WRITE";
constexpr char kSend[] = "RUQ_MSG_SMS_SEND";

constexpr DWORD kToSend = CA_MESSAGE_TYPE_SUBMIT | CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_BODY_TEXT;
constexpr DWORD kReceived =
    CA_MESSAGE_TYPE_DELIVER | CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_BODY_TEXT | CA_MESSAGE_STATE_READ;

// "first octet/length/size" of each request of that name.
std::vector<std::string> Segments(const char* request) {
  std::vector<std::string> segments;
  for (const Call& call : Journal(request)) {
    segments.push_back(qvapi::ToUtf8(qvapi::ToHex(call.Number("first_octet"), 2)) + "/" +
                       std::to_string(call.Number("user_data_length")) + "/" +
                       std::to_string(call.Number("user_data_size")));
  }
  return segments;
}

std::vector<uint64_t> Numbers(const char* request, const std::string& argument) {
  std::vector<uint64_t> numbers;
  for (const Call& call : Journal(request)) numbers.push_back(call.Number(argument));
  return numbers;
}

class SmsRequestsWriteTest : public SmsRequestsTest {
 protected:
  // Commits one write, and answers its entry.
  QVRESULT WriteOne(DWORD folder, MessageRecord message, DWORD options = CA_WRITE_DEFAULT,
                    bool list_folders = true) {
    ContentClient client(kId, CA_CONTENT_SMS, list_folders);
    if (const QVRESULT buffered = Write(client, {folder}, message, options); buffered != QV_OK) {
      return buffered;
    }
    const ItemsAnswer committed = client.Commit();
    return committed.items.at(0).result;
  }

  // The text and the status of the one message in the folder.
  ReadMessage ReadOnly(DWORD folder) {
    ContentClient client(kId, CA_CONTENT_SMS);
    const ItemsAnswer listed = client.List(folder);
    EXPECT_EQ(listed.items.size(), 1u);
    return listed.items.empty() ? ReadMessage{} : Read(client, listed.items[0]);
  }
};

TEST_F(SmsRequestsWriteTest, SendsFromTheOutboxAndKeepsACopy) {
  Make();
  const String text(161, 'a');
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_OUTBOX, MessageRecord(kToSend, text, QVTEXT("12345")),
                     CA_WRITE_STATUS_REPORT, /*list_folders=*/false),
            QV_OK);
  EXPECT_THAT(Segments(kSend), ElementsAre("71/160/140", "71/15/14"));
  EXPECT_THAT(Segments(kWrite), ElementsAre("51/160/140", "51/15/14"));
  EXPECT_THAT(Numbers(kWrite, "folder"), ElementsAre(RUQ_SMS_FOLDER_SENT, RUQ_SMS_FOLDER_SENT));
  EXPECT_THAT(Journal("RUQ_MSG_SMS_GET_REFERENCE"), testing::SizeIs(1));
  EXPECT_EQ(store().Sent().size(), 2u);
  EXPECT_EQ(ReadOnly(CA_MESSAGE_FOLDER_SENT).text, qvapi::ToUtf8(text));

  // One segment that fails is enough to leave the message unsent, and uncopied.
  qvsim::ClearJournal();
  On(kSend).Fail(RUQ_SMS_STATUS_FULL);
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_OUTBOX, MessageRecord(kToSend, text, QVTEXT("12345"))),
            QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_THAT(Journal(kSend), testing::SizeIs(2));
  EXPECT_THAT(Journal(kWrite), IsEmpty());

  // The copy is not the message: when it cannot be stored, the message has still gone.
  qvsim::ClearJournal();
  const size_t sent = store().Sent().size();
  On(kWrite).Fail(RUQ_SMS_STATUS_FULL);
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_OUTBOX, MessageRecord(kToSend, text, QVTEXT("12345"))),
            QV_OK);
  EXPECT_EQ(store().Sent().size(), sent + 2);

  // A short one needs no reference.
  qvsim::ClearJournal();
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_OUTBOX, MessageRecord(kToSend, QVTEXT("hi"), QVTEXT("1"))),
            QV_OK);
  EXPECT_THAT(Segments(kSend), ElementsAre("11/2/2"));
  EXPECT_THAT(Journal("RUQ_MSG_SMS_GET_REFERENCE"), IsEmpty());
}

TEST_F(SmsRequestsWriteTest, AMessageBeyondTheRecordsGoesNowhere) {
  struct Case {
    String text;
    const WCHAR* address;
  };
  const Case cases[] = {
      {String(0x8000, 'a'), QVTEXT("12345")},           // 65,536 bytes.
      {String(20'000, WCHAR{0x416}), QVTEXT("12345")},  // 299 segments of UCS-2.
      {QVTEXT("hi"), QVTEXT("12+34")},                  // A "+" that no address can carry.
  };
  Make();
  for (const Case& c : cases) {
    qvsim::ClearJournal();
    EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_OUTBOX, MessageRecord(kToSend, c.text, c.address)),
              QV_ERR_INVALID_PARAMETER)
        << c.text.size() << " " << qvapi::ToUtf8(c.address);
    EXPECT_THAT(Journal(kSend), IsEmpty());
    EXPECT_THAT(Journal(kWrite), IsEmpty());
  }
}

TEST_F(SmsRequestsWriteTest, NothingGoesWithoutAServiceCentre) {
  Make({{"sms.service_centre", ""}});
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_OUTBOX, MessageRecord(kToSend, QVTEXT("hi"), QVTEXT("1"))),
            QV_ERR_NOT_CONFIGURED);
  EXPECT_THAT(Requests(), ElementsAre("OPEN_INFO", "LIST_FOLDERS", "GET_SETTINGS"));
}

TEST_F(SmsRequestsWriteTest, CutsATextBetweenAnEscapeAndTheCodeBeforeIt) {
  Make();
  const String text = String(152, 'a') + QVTEXT("€") + String(10, 'b');
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_SENT, MessageRecord(kToSend, text, QVTEXT("12345"))), QV_OK);
  EXPECT_THAT(Segments(kWrite), ElementsAre("51/159/140", "51/19/17"));
  const ReadMessage read = ReadOnly(CA_MESSAGE_FOLDER_SENT);
  EXPECT_EQ(read.text, qvapi::ToUtf8(text));
  EXPECT_EQ(read.length, 326u);
}

TEST_F(SmsRequestsWriteTest, KeepsASurrogatePairInOneSegment) {
  Make();
  constexpr DWORD kUcs2 = CA_MESSAGE_TYPE_SUBMIT | CA_MESSAGE_CODING_UCS2 | CA_MESSAGE_BODY_TEXT;
  const String text = String(66, 'a') + QVTEXT("\xD83D\xDE00") + String(10, 'b');
  EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_SENT, MessageRecord(kUcs2, text, QVTEXT("12345"))), QV_OK);
  EXPECT_THAT(Segments(kWrite), ElementsAre("51/132/138", "51/24/30"));
  EXPECT_EQ(ReadOnly(CA_MESSAGE_FOLDER_SENT).text, qvapi::ToUtf8(text));
}

TEST_F(SmsRequestsWriteTest, ReplacesACharacterOnlyWhenAllowedTo) {
  Make();
  for (const DWORD options : {CA_WRITE_DEFAULT, CA_WRITE_STRICT_ALPHABET}) {
    EXPECT_EQ(WriteOne(CA_MESSAGE_FOLDER_ARCHIVE, MessageRecord(kToSend, QVTEXT("À")), options),
              QV_OK);
  }
  EXPECT_THAT(Numbers(kWrite, "scheme"), ElementsAre(0, 8));
  ContentClient client(kId, CA_CONTENT_SMS);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_ARCHIVE);
  ASSERT_EQ(listed.items.size(), 2u);
  EXPECT_EQ(Read(client, listed.items[0]).text, "A");
  EXPECT_EQ(Read(client, listed.items[1]).text, "À");
}

TEST_F(SmsRequestsWriteTest, StoresTheStatusAsThePhoneCountsIt) {
  struct Case {
    DWORD folder;
    DWORD status;
    uint64_t stored;
    DWORD read;
  };
  const Case cases[] = {
      {CA_MESSAGE_FOLDER_INBOX, (kReceived & ~CA_MESSAGE_STATE_MASK) | CA_MESSAGE_STATE_UNREAD,
       RUQ_SMS_STATUS_UNREAD, CA_MESSAGE_STATE_UNREAD},
      {CA_MESSAGE_FOLDER_ARCHIVE, kReceived, RUQ_SMS_STATUS_READ, CA_MESSAGE_STATE_READ},
      {CA_MESSAGE_FOLDER_TEMPLATES, kToSend | CA_MESSAGE_STATE_DRAFT, RUQ_SMS_STATUS_UNSENT,
       CA_MESSAGE_STATE_DRAFT},
      // The same storage status that marks a received message read marks a submit sent.
      {CA_MESSAGE_FOLDER_SENT, kToSend | CA_MESSAGE_STATE_SENT, RUQ_SMS_STATUS_READ,
       CA_MESSAGE_STATE_SENT},
  };
  Make();
  for (const Case& c : cases) {
    qvsim::ClearJournal();
    EXPECT_EQ(WriteOne(c.folder, MessageRecord(c.status, QVTEXT("x"), QVTEXT("+4912345"))), QV_OK);
    EXPECT_THAT(Numbers(kWrite, "storage"), ElementsAre(c.stored)) << c.folder;
    EXPECT_EQ(ReadOnly(c.folder).status & CA_MESSAGE_STATE_MASK, c.read) << c.folder;
  }
}

TEST_F(SmsRequestsWriteTest, RefusesWhatItCannotWrite) {
  Make();
  Put(QVTEXT("stored"));
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item stored = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);

  MessageRecord rewritten(kReceived, QVTEXT("new"), QVTEXT("+1"));
  MessageRecord report(
      CA_MESSAGE_TYPE_DELIVER_REPORT | CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_BODY_TEXT, QVTEXT("x"),
      QVTEXT("+1"));
  MessageRecord binary(CA_MESSAGE_TYPE_SUBMIT | CA_MESSAGE_CODING_8BIT | CA_MESSAGE_BODY_BINARY,
                       QVTEXT("\x0102"));
  ASSERT_EQ(Write(client, stored, rewritten), QV_OK);
  ASSERT_EQ(Write(client, {CA_MESSAGE_FOLDER_ARCHIVE}, report), QV_OK);
  ASSERT_EQ(Write(client, {CA_MESSAGE_FOLDER_ARCHIVE}, binary), QV_OK);
  qvsim::ClearJournal();
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_OK, QV_ERR_INVALID_PARAMETER, QV_ERR_NOT_SUPPORTED));
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(SmsRequestsWriteTest, CreatesAndDeletesUserFolders) {
  Make();
  store().CreateFolder(QVTEXT("Work"));
  ContentClient client(kId, CA_CONTENT_SMS);
  const auto create = [&](const WCHAR* path) {
    CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
    EXPECT_EQ(CACreateFolder(client.operation(), &folder, path), QV_OK);
    return folder.item_id;
  };
  const auto remove = [&](DWORD folder_id) {
    const CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE, folder_id};
    EXPECT_EQ(CADeleteFolder(client.operation(), &folder), QV_OK);
  };

  create(QVTEXT("predefuserfolders\\Work"));
  const DWORD play = create(QVTEXT("predefuserfolders\\Play"));
  create(QVTEXT("predefuserfolders\\Play"));
  remove(CA_MESSAGE_FOLDER_INBOX);
  remove(0xFF06);
  qvsim::ClearJournal();
  On("RUQ_MSG_SMS_DELETE_FOLDER").Fail(RUQ_SMS_STATUS_FULL);
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_FOLDER_EXISTS, QV_OK, QV_ERR_FOLDER_EXISTS,
                          QV_ERR_FOLDER_PROTECTED, QV_ERR_FOLDER_REFUSED));
  EXPECT_THAT(Requests(), ElementsAre("CREATE_FOLDER", "DELETE_FOLDER"));
  EXPECT_THAT(Numbers("RUQ_MSG_SMS_DELETE_FOLDER", "folder"), ElementsAre(6));

  // The new folder is known by the phone's code at once.
  MessageRecord message(kReceived, QVTEXT("x"), QVTEXT("+1"));
  ASSERT_EQ(Write(client, {play}, message), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(Numbers(kWrite, "folder"), ElementsAre(7));
}

TEST_F(SmsRequestsWriteTest, AFolderThatWasNotMadeTakesNoMessage) {
  Make();
  ContentClient client(kId, CA_CONTENT_SMS);
  CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\Work")), QV_OK);
  MessageRecord message(kReceived, QVTEXT("x"), QVTEXT("+1"));
  ASSERT_EQ(Write(client, {folder.item_id}, message), QV_OK);
  On("RUQ_MSG_SMS_CREATE_FOLDER").Fail(RUQ_SMS_STATUS_FULL);
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_DEVICE_MEMORY_LOW, QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(Journal(kWrite), IsEmpty());
}

}  // namespace
}  // namespace qvtest
