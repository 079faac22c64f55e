// Folders, listings, reading and deleting on a phone whose messages are reached by requests.
#include "tests/content/kel/messages/sms_requests_fixture.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

constexpr char kGetInfo[] = "RUQ_MSG_SMS_GET_INFO";

// The tree as "id name path attributes", each folder after its parent.
std::vector<std::string> Tree(const CA_FOLDER_INFO& folder) {
  std::vector<std::string> lines = {std::to_string(folder.folder_id) + " " +
                                    qvapi::ToUtf8(qvapi::ViewOf(folder.name)) + " " +
                                    qvapi::ToUtf8(qvapi::ViewOf(folder.path)) + " " +
                                    qvapi::ToUtf8(qvapi::ToHex(folder.attributes, 3))};
  for (const CA_FOLDER_INFO& subfolder : std::span(folder.subfolders, folder.subfolder_count)) {
    for (std::string& line : Tree(subfolder)) lines.push_back(std::move(line));
  }
  return lines;
}

std::string UidOf(const Item& item) { return item.HexId().substr(24); }

TEST_F(SmsRequestsTest, ShowsThePhonesFoldersAndItsUserFolders) {
  Make();
  store().CreateFolder(QVTEXT("Work"));
  ContentClient client(kId, CA_CONTENT_SMS, /*list_folders=*/false);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo(client.connection(), &root), QV_OK);
  // The phone's code 0x1A is its own, and is not shown.
  EXPECT_THAT(
      Tree(root),
      ElementsAre("0 \\ \\ 000", "1 predefinbox predefinbox 701", "3 predefsent predefsent 701",
                  "4 predefarchive predefarchive 701", "6 predeftemplates predeftemplates 701",
                  "2 predefoutbox predefoutbox 109", "16 predefuserfolders predefuserfolders 006",
                  "65286 Work predefuserfolders 705"));
  CAFreeFolderInfoStructure(&root);
  EXPECT_EQ(client.FolderPath(CA_MESSAGE_FOLDER_TEMPLATES), "predeftemplates");
  EXPECT_EQ(client.FolderPath(0xFF06), "predefuserfolders");
  EXPECT_EQ(client.FolderPath(CA_MESSAGE_FOLDER_DRAFTS), "0x80100025");

  qvsim::ClearJournal();
  // The container holds folders alone, also for the database.
  for (const DWORD options : {CA_LIST_DEFAULT, CA_LIST_DATABASE_ONLY}) {
    EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_USER_FOLDERS, options).result, QV_ERR_NOT_FOUND);
  }
  const ItemsAnswer outbox = client.List(CA_MESSAGE_FOLDER_OUTBOX);
  EXPECT_EQ(outbox.result, QV_OK);
  EXPECT_THAT(outbox.items, IsEmpty());
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(SmsRequestsTest, WithoutUserFoldersThereIsNoContainer) {
  Make();
  ContentClient client(kId, CA_CONTENT_SMS, /*list_folders=*/false);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo2(client.connection(), CA_LIST_DEFAULT, &root), QV_OK);
  EXPECT_EQ(root.subfolder_count, 5u);
  CAFreeFolderInfoStructure(&root);
}

TEST_F(SmsRequestsTest, JoinsTheSegmentsOfAMessageAndDeletesThemTogether) {
  Make();
  Put(QVTEXT("ccc"), {.location = 9, .reference = 0x2A, .count = 3, .sequence = 3});
  Put(QVTEXT("aaa"), {.location = 4, .reference = 0x2A, .count = 3, .sequence = 1});
  Put(QVTEXT("bbb"), {.location = 7, .reference = 0x2A, .count = 3, .sequence = 2});
  // Another message with that reference and count, listed after it.
  for (BYTE sequence = 1; sequence <= 3; ++sequence) {
    Put(QVTEXT("x"), {.location = sequence, .reference = 0x2A, .count = 3, .sequence = sequence});
  }
  Put(QVTEXT("single"), {.location = 5});

  ContentClient client(kId, CA_CONTENT_SMS);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_INBOX);
  ASSERT_EQ(listed.result, QV_OK);
  ASSERT_EQ(listed.items.size(), 3u);
  EXPECT_EQ(UidOf(listed.items[0]), "03 03 00 01 00 2A 00 04");
  EXPECT_EQ(UidOf(listed.items[1]), "03 03 00 01 00 2A 00 01");
  EXPECT_EQ(UidOf(listed.items[2]), "00 01 00 01 00 00 00 05");

  const Item message = listed.items[0];
  EXPECT_EQ(Read(client, message).text, "aaabbbccc");
  EXPECT_EQ(Read(client, message.ByLocalId()).text, "aaabbbccc");

  qvsim::ClearJournal();
  ASSERT_EQ(client.Delete(message), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  std::vector<std::string> deleted;
  for (const qvsim::Call& call : Journal("RUQ_MSG_SMS_DELETE")) {
    deleted.push_back(std::to_string(call.Number("folder")) + ":" +
                      std::to_string(call.Number("location")));
  }
  EXPECT_THAT(deleted, ElementsAre("2:4", "2:7", "2:9"));
  EXPECT_THAT(store().Locations(RUQ_SMS_FOLDER_INBOX), ElementsAre(1, 2, 3, 5));
  EXPECT_EQ(Read(client, message).result, QV_ERR_NOT_FOUND);

  // A newer message at its lowest location is not taken for it, by its count or its reference.
  Put(QVTEXT("newer"), {.location = 4});
  EXPECT_EQ(Read(client, message).result, QV_ERR_NOT_FOUND);
  store().Delete(RUQ_SMS_FOLDER_INBOX, 4);
  Put(QVTEXT("other"), {.location = 4, .reference = 0x2B, .count = 3, .sequence = 1});
  EXPECT_EQ(Read(client, message).result, QV_ERR_NOT_FOUND);
}

TEST_F(SmsRequestsTest, ReadsWhatIsLeftOfALongMessage) {
  Make();
  Put(QVTEXT("aaa"), {.location = 1, .reference = 5, .count = 3, .sequence = 1});
  Put(QVTEXT("bbb"), {.location = 2, .reference = 5, .count = 3, .sequence = 2});
  Put(QVTEXT("ccc"), {.location = 3, .reference = 5, .count = 3, .sequence = 3});
  ContentClient client(kId, CA_CONTENT_SMS);
  const Item message = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);
  EXPECT_EQ(Read(client, message).text, "aaabbbccc");

  // The phone has lost a segment since the listing.
  store().Delete(RUQ_SMS_FOLDER_INBOX, 2);
  EXPECT_EQ(Read(client, message).text, "aaaccc");
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_INBOX);
  ASSERT_EQ(listed.items.size(), 1u);
  EXPECT_EQ(UidOf(listed.items[0]), "03 02 00 01 00 05 00 01");
}

TEST_F(SmsRequestsTest, ReadsTheHeadingOfAMessageFromItsFirstSegment) {
  Make();
  Put(QVTEXT("Grüße"), {.location = 3, .status = RUQ_SMS_STATUS_UNREAD});
  ContentClient client(kId, CA_CONTENT_SMS);
  const ReadMessage read = Read(client, client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0));
  ASSERT_EQ(read.result, QV_OK);
  EXPECT_EQ(read.status, CA_MESSAGE_TYPE_DELIVER | CA_MESSAGE_STATE_UNREAD |
                             CA_MESSAGE_CODING_UCS2 | CA_MESSAGE_BODY_TEXT);
  EXPECT_EQ(read.text, "Grüße");
  EXPECT_EQ(read.length, 10u);
  EXPECT_THAT(read.addresses, ElementsAre("+4912345"));
  EXPECT_EQ(read.date.size, CA_DATA_DATE_SIZE);
  EXPECT_EQ(std::tie(read.date.year, read.date.month, read.date.day, read.date.hour),
            std::make_tuple(2010, 5, 1, 12));

  const Item item = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);
  EXPECT_THAT(client.ReadVersit(item, kReachPhone), testing::HasSubstr("Grüße"));
  // The database has the message too, but only the message's own records take it.
  for (const DWORD options : {kReachPhone, DWORD{CA_READ_DATABASE_FIRST}}) {
    CA_DATA_RAW raw{CA_DATA_RAW_SIZE};
    EXPECT_EQ(client.Read(item, options, CA_DATA_FORMAT_RAW, &raw), QV_ERR_INVALID_PARAMETER);
    EXPECT_EQ(raw.data, nullptr);
  }
}

TEST_F(SmsRequestsTest, ASegmentThatThePhoneCallsScheme2IsUcs2) {
  Make();
  qvsim::SmsSegment segment = Segment(QVTEXT("Grüße"), {});
  ASSERT_EQ(segment.scheme, 8);
  segment.scheme = 2;
  store().Put(segment);
  ContentClient client(kId, CA_CONTENT_SMS);
  const ReadMessage read = Read(client, client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0));
  EXPECT_EQ(read.status & CA_MESSAGE_CODING_MASK, CA_MESSAGE_CODING_UCS2);
  EXPECT_EQ(read.text, "Grüße");
}

TEST_F(SmsRequestsTest, AListenerCanCancelAListing) {
  ListingCanceller canceller;
  Make();
  constexpr size_t kMessages = 100;
  for (size_t i = 0; i < kMessages; ++i) Put(QVTEXT("one"));
  ContentClient client(kId, CA_CONTENT_SMS);
  ASSERT_EQ(canceller.Register(client.connection()), QV_OK);

  // The listener answers on a thread of its own, so the listing goes on until it has.
  On(kGetInfo).Always().Run([&](const qvsim::Call&) { canceller.asked.Await(); });
  EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_INBOX).result, QV_ERR_CANCELLED);
  EXPECT_LT(Journal(kGetInfo).size(), kMessages);
  ASSERT_EQ(canceller.Unregister(client.connection()), QV_OK);
  EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_INBOX).items.size(), kMessages);
}

TEST_F(SmsRequestsTest, AFailureOfTheLibraryEndsAListingAndARead) {
  Make();
  Put(QVTEXT("aaa"), {.location = 1, .reference = 7, .count = 2, .sequence = 1});
  Put(QVTEXT("bbb"), {.location = 2, .reference = 7, .count = 2, .sequence = 2});
  ContentClient client(kId, CA_CONTENT_SMS);

  On(kGetInfo).Nth(2).Fail(QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_INBOX).result, QV_ERR_DEVICE_DISCONNECTED);

  const Item message = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);
  On(kGetInfo).Nth(3).Fail(QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(Read(client, message).result, QV_ERR_DEVICE_DISCONNECTED);
  // A phone's refusal of a segment is mapped.
  On("RUQ_MSG_SMS_READ").Nth(2).Fail(RUQ_SMS_STATUS_FULL);
  EXPECT_EQ(Read(client, message).result, QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(Read(client, message).text, "aaabbb");
}

TEST_F(SmsRequestsTest, MirrorsAListingUnderTheFoldersUid) {
  Make();
  store().CreateFolder(QVTEXT("Work"));
  Put(QVTEXT("kept"), {.folder = RUQ_SMS_FIRST_USER_FOLDER});
  ContentClient client(kId, CA_CONTENT_SMS);
  ASSERT_EQ(client.List(0xFF06).items.size(), 1u);

  qvsim::ClearJournal();
  const ItemsAnswer stored = client.List(0xFF06, CA_LIST_DATABASE_ONLY);
  ASSERT_EQ(stored.items.size(), 1u);
  EXPECT_EQ(
      client.ReadVersit(stored.items[0], CA_READ_DATABASE_ONLY).find("kept") != std::string::npos,
      true);
  EXPECT_THAT(Requests(), IsEmpty());
}

TEST_F(SmsRequestsTest, ReadsTheFolderThatTheIdentifierNamesAndStoresTheMessageThere) {
  Make();
  store().CreateFolder(QVTEXT("Work"));
  Put(QVTEXT("in the inbox"), {.location = 1});
  Put(QVTEXT("at work"), {.folder = RUQ_SMS_FIRST_USER_FOLDER, .location = 1});
  ContentClient client(kId, CA_CONTENT_SMS);
  ASSERT_EQ(client.List(CA_MESSAGE_FOLDER_INBOX).items.size(), 1u);
  const Item work = client.List(0xFF06).items.at(0);

  // The phone has a newer text under the same identifier since the listing.
  store().Delete(RUQ_SMS_FIRST_USER_FOLDER, 1);
  Put(QVTEXT("changed"), {.folder = RUQ_SMS_FIRST_USER_FOLDER, .location = 1});
  {
    // A connection that has not listed the folders does not know where to keep the message.
    ContentClient unaware(kId, CA_CONTENT_SMS, /*list_folders=*/false);
    EXPECT_EQ(Read(unaware, work).text, "changed");
  }
  EXPECT_THAT(client.ReadVersit(work, CA_READ_DATABASE_ONLY), testing::HasSubstr("at work"));

  // The same location of the reference's folder holds another message.
  const Item elsewhere{.folder_id = CA_MESSAGE_FOLDER_INBOX, .id = work.id};
  EXPECT_EQ(Read(client, elsewhere).text, "changed");

  // What was read stays in its folder in the database.
  const ItemsAnswer stored = client.List(0xFF06, CA_LIST_DATABASE_ONLY);
  ASSERT_EQ(stored.items.size(), 1u);
  EXPECT_THAT(client.ReadVersit(stored.items[0], CA_READ_DATABASE_ONLY),
              testing::HasSubstr("changed"));
}

TEST_F(SmsRequestsTest, TellsOfAMessageOnceItsLastSegmentHasCome) {
  struct Listener final : ICANotify {
    QVRESULT QVCALL Notify(DWORD type, DWORD, CA_ID_LIST_ENTRY* item) override {
      const std::lock_guard lock(mutex);
      heard.push_back(std::to_string(type) + (item ? " " + std::to_string(item->folder_id) : ""));
      if (type == awaited) arrived.Raise();
      return QV_OK;
    }
    std::mutex mutex;
    std::vector<std::string> heard;
    DWORD awaited = CA_NOTIFY_STORE_CHANGED;
    Signal arrived;
  };

  Make();
  ContentClient client(kId, CA_CONTENT_SMS);
  Listener listener;
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_REGISTER, &listener), QV_OK);
  store().Receive({Segment(QVTEXT("first"), {.reference = 9, .count = 2, .sequence = 1})});
  store().AnnounceStoreEvent();
  listener.arrived.Await();
  EXPECT_THAT(listener.heard, ElementsAre("3"));

  Listener last;
  last.awaited = CA_NOTIFY_ITEM_CHANGED;
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_UNREGISTER, &listener), QV_OK);
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_REGISTER, &last), QV_OK);
  store().Receive({Segment(QVTEXT("second"), {.reference = 9, .count = 2, .sequence = 2})});
  last.arrived.Await();
  EXPECT_THAT(last.heard, ElementsAre("2 1"));
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_UNREGISTER, &last), QV_OK);
}

}  // namespace
}  // namespace qvtest
