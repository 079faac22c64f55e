// The SMS and MMS of a smartphone: folders, listings, reading, writing, sending and read marks.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "peers/vexulink.h"
#include "peers/wembapi.h"
#include "tests/content/mav/messages_fixture.h"
#include "tests/support/result_names.h"

namespace qvtest {
namespace {

using testing::Contains;

using SmartphoneMessages = SmartphoneMessagesTest;

// SmsOnPhone() shows this status as 1411, and as 1511 once the message has been marked as read.
constexpr DWORD kReceivedUnread = CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_GSM7 |
                                  CA_MESSAGE_TYPE_DELIVER | CA_MESSAGE_STATE_UNREAD;
// SmsOnPhone() shows this status as 3611.
constexpr DWORD kDraft =
    CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_TYPE_SUBMIT | CA_MESSAGE_STATE_DRAFT;

// The length counts bytes, so it is divided by the size of a character. The result is a copy and
// outlives the release of the message.
std::string TextOf(const CA_DATA_MESSAGE& message) {
  return ToUtf8({reinterpret_cast<const WCHAR*>(message.data), message.length / sizeof(WCHAR)});
}

TEST_F(SmartphoneMessages, TheFolderTreeNumbersTheUsersFoldersOnBothPaths) {
  // The withheld folders leave Inbox as the only standard one, so the rows below stay few.
  Make({{"pim.sms.withheld_folders", "Outbox, Sent, Drafts"}});
  sms().AddFolder(QVTEXT("MyFolders\\Work"));
  sms().Put(QVTEXT("MyFolders\\Work"), VMessage(kDraft, QVTEXT("kept")));
  sms().Receive(VMessage(kReceivedUnread, QVTEXT("new")));

  // The client does not list the folders itself, so the first question about them is the one that
  // the test asks.
  ContentClient client(kId, CA_CONTENT_SMS, /*list_folders=*/false);
  // The phone's MyFolders appears as predefuserfolders, and the first folder that the user made
  // gets the id FF01.
  EXPECT_THAT(Folders(client.connection(), CA_LIST_PHONE),
              ElementsAre("0 000 \\", "1 701 Inbox", "10 307 predefuserfolders",
                          "FF01 701 predefuserfolders\\Work"));
  // The parent of the user's folders has a row of its own but cannot be listed, while the folder
  // below it can.
  EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_USER_FOLDERS).result, QV_ERR_NOT_FOUND);
  EXPECT_THAT(client.List(0xFF01).items, SizeIs(1));
  const CA_ID_LIST_ENTRY inbox = Item{CA_MESSAGE_FOLDER_INBOX}.Entry();
  // Deleting a standard folder is accepted into the queue and refused by the commit.
  ASSERT_EQ(CADeleteFolder(client.operation(), &inbox), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_INVALID_PARAMETER));

  // The database, which the listing has filled, knows no ids for the user's folders.
  EXPECT_THAT(Folders(client.connection(), CA_LIST_DATABASE_FIRST),
              ElementsAre("0 701 \\", "1 701 Inbox", "10 701 MyFolders",
                          "FF01 701 predefuserfolders\\Work"));
  EXPECT_THAT(client.List(0xFF01, CA_LIST_DATABASE_ONLY).items, SizeIs(1));
  // The test has never listed Inbox by itself, yet the database has its message: the refresh
  // filled in more than the folder that was asked for.
  EXPECT_THAT(client.List(CA_MESSAGE_FOLDER_INBOX, CA_LIST_DATABASE_ONLY).items, SizeIs(1));
}

// Before anything has been listed, the first question gets the folders, as from a phone.
TEST_F(SmartphoneMessages, AFreshPhoneAnswersWithItsFolders) {
  Make();
  // This calls CAGetFolderInfo, which takes no options, whereas Folders() goes through
  // CAGetFolderInfo2 and would print a null path as an empty one.
  for (const DWORD content : {CA_CONTENT_SMS, CA_CONTENT_MMS}) {
    ContentClient client(kId, content, /*list_folders=*/false);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    ASSERT_THAT(CAGetFolderInfo(client.connection(), &root), Answers(QV_OK));
    EXPECT_TRUE(root.path && ToUtf8(root.path) == "\\") << content;
    EXPECT_GT(root.subfolder_count, 0u) << content;
    CAFreeFolderInfoStructure(&root);
  }
}

TEST_F(SmartphoneMessages, AFolderBelowAUsersFolderKeepsItsWholePath) {
  Make();
  sms().AddFolder(QVTEXT("MyFolders\\A"));
  sms().AddFolder(QVTEXT("MyFolders\\A\\B"));
  sms().Put(QVTEXT("MyFolders\\A\\B"), VMessage(kDraft, QVTEXT("deep")));
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  const FolderRows folders = Folders(client.connection(), CA_LIST_PHONE);
  // Numbers follow the order of the tree: A is FF01, and B inside it is FF02 and the last row.
  EXPECT_EQ(folders.back(), "FF02 701 predefuserfolders\\A\\B");
  EXPECT_THAT(client.List(0xFF02).items, SizeIs(1));

  const CA_ID_LIST_ENTRY deep = Item{0xFF02}.Entry();
  // The new name replaces just the last part of the path, so MyFolders\A\B becomes MyFolders\A\C.
  ASSERT_EQ(CARenameFolder(client.operation(), &deep, QVTEXT("C")), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_EQ(sms().Folders().back().path, QVTEXT("MyFolders\\A\\C"));

  // The tree is asked for again, so that the handler has seen the renamed folder before its parent
  // is deleted.
  Folders(client.connection(), CA_LIST_PHONE);
  const CA_ID_LIST_ENTRY outer = Item{0xFF01}.Entry();
  ASSERT_EQ(CADeleteFolder(client.operation(), &outer), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  // One path is sent, that of the outer folder. The message in the folder below disappears with
  // it.
  EXPECT_THAT(Journal("Execute").back().Text("argument"), QVTEXT("MyFolders\\A"));
  EXPECT_THAT(sms().Items(), IsEmpty());
}

TEST_F(SmartphoneMessages, ANewFolderTakesMessagesInTheSameCommit) {
  Make();
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  // The entry names the parent at first. CACreateFolder writes the new folder's id into item_id,
  // and the message below uses that as its folder although the phone has no such folder yet.
  CA_ID_LIST_ENTRY folder = Item{CA_MESSAGE_FOLDER_USER_FOLDERS}.Entry();
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\Work")), QV_OK);
  MessageRecord message(kReceivedUnread, QVTEXT("hello"), QVTEXT("+4912345"), kNoon);
  ASSERT_EQ(client.Write({.folder_id = folder.item_id}, CA_DATA_FORMAT_RECORD, message.get()),
            QV_OK);
  // Changes are carried out in the order in which they were queued, so the folder exists by the
  // time the message reaches it.
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK));
  EXPECT_THAT(SmsOnPhone(), ElementsAre("MyFolders\\Work: 1411 hello"));

  // The phone refuses a second one of the name.
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\Work")), QV_OK);
  // The name clash is found by the phone, so the second creation is queued without complaint and
  // fails in the commit.
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_REQUEST_FAILED));

  // The handler has room for a name of 258 characters, and a longer one is never cut.
  const String longest(258, 'n');
  for (const String& name : {longest, longest + QVTEXT("n")}) {
    const String path = QVTEXT("predefuserfolders\\") + name;
    ASSERT_EQ(CACreateFolder(client.operation(), &folder, path.c_str()), QV_OK);
  }
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_ERR_INVALID_PARAMETER));
  // The last call is the one for 258 characters, which shows that the name of 259 was refused
  // before it got to the phone.
  EXPECT_EQ(Journal("Execute").back().Text("argument"), QVTEXT("MyFolders\\") + longest);
}

TEST_F(SmartphoneMessages, WhatIsWrittenToTheOutboxIsSentAsANewMessage) {
  Make();
  sms().Put(QVTEXT("Drafts"), VMessage(kDraft, QVTEXT("draft")));
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  const Item draft = client.List(CA_MESSAGE_FOLDER_DRAFTS).items.at(0);

  MessageRecord message(kDraft, QVTEXT("go"), QVTEXT("+4912345"), kNoon);
  // The write carries the draft's identifiers but names the Outbox as its folder, and the folder
  // decides: the message is added as a new one and the draft must stay as it is.
  ASSERT_EQ(client.Write({CA_MESSAGE_FOLDER_OUTBOX, draft.item_id, draft.id}, CA_DATA_FORMAT_RECORD,
                         message.get()),
            QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  const qvsim::Call executed = Journal("Execute").at(0);
  EXPECT_EQ(executed.Number("action"), PIM_ACTION_ADD_ITEM);
  EXPECT_EQ(executed.Text("argument"), QVTEXT("Outbox"));
  EXPECT_EQ(executed.Number("format"), PIM_FORMAT_SEND);
  // The phone files the sent message under Sent, so nothing is left in the Outbox.
  EXPECT_THAT(SmsOnPhone(), ElementsAre("Drafts: 3611 draft", "Sent: 3611 go"));

  // A conversion that gives only part of the message sends nothing.
  On("ConvertToVersit").Fail(1);
  client.Write({CA_MESSAGE_FOLDER_OUTBOX}, CA_DATA_FORMAT_RECORD, message.get());
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_REQUEST_FAILED));
  // The draft and the message sent before are still the only two.
  EXPECT_THAT(sms().Items(), SizeIs(2));
}

TEST_F(SmartphoneMessages, AReadFromThePhoneMarksAnUnreadSmsAtOnce) {
  Make();
  sms().Receive(VMessage(kReceivedUnread, QVTEXT("one")));
  sms().Receive(VMessage(kReceivedUnread, QVTEXT("two")));
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  const ItemsAnswer inbox = client.List(CA_MESSAGE_FOLDER_INBOX);

  CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
  ASSERT_EQ(client.Read(inbox.items.at(0), CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  // The record tells the status from before the mark, 1411, although the same call has already had
  // the phone replace the message with a read one.
  EXPECT_EQ(message.status, kReceivedUnread);
  EXPECT_EQ(TextOf(message), "one");
  EXPECT_EQ(ToUtf8(message.addresses[0].address), "+4912345");
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
  EXPECT_EQ(Journal("Execute").at(0).Number("action"), PIM_ACTION_REPLACE_ITEM);

  // A read mark whose conversion either way fails, or gives only part of the message, leaves the
  // message as it was. The read itself converts first.
  const struct {
    const char* call;
    unsigned nth;
    QVRESULT answer;
  } failures[] = {
      {"ConvertFromVersit", 2, QV_ERR_FAILED},
      {"ConvertFromVersit", 2, 1},
      {"ConvertToVersit", 1, QV_ERR_FAILED},
      {"ConvertToVersit", 1, 1},
  };
  for (const auto& row : failures) {
    On(row.call).Nth(row.nth).Fail(row.answer);
    // A mark that could not be set does not make the read fail, so the stored status and the count
    // of Execute calls below are what show it.
    ASSERT_EQ(client.Read(inbox.items.at(1), CA_READ_MARK_ONLY, CA_DATA_FORMAT_RECORD, &message),
              QV_OK)
        << row.call << " " << row.answer;
  }
  EXPECT_THAT(SmsOnPhone(), ElementsAre("Inbox: 1511 one", "Inbox: 1411 two"));
  // The single call is the mark of the first message. None of the four failed marks got as far as
  // Execute.
  EXPECT_THAT(Journal("Execute"), SizeIs(1));
}

TEST_F(SmartphoneMessages, ChecksRefuseMessagesThatCannotBeInTheirFolder) {
  // The rows are a received message in Sent, a received one without an address, an Inbox message
  // with a draft's type and no state, a date before 1900, and a date of which only the size is
  // set.
  const struct {
    DWORD folder;
    DWORD status;
    StringView address;
    CA_DATA_DATE date;
  } cases[] = {
      {CA_MESSAGE_FOLDER_SENT, kReceivedUnread, QVTEXT("+4912345"), kNoon},
      {CA_MESSAGE_FOLDER_DRAFTS, kReceivedUnread, {}, kNoon},
      {CA_MESSAGE_FOLDER_INBOX, kDraft & ~CA_MESSAGE_STATE_MASK, QVTEXT("+4912345"), kNoon},
      {CA_MESSAGE_FOLDER_DRAFTS, kDraft, QVTEXT("+4912345"), {CA_DATA_DATE_SIZE, 1899, 12, 31}},
      {CA_MESSAGE_FOLDER_DRAFTS, kDraft, QVTEXT("+4912345"), {CA_DATA_DATE_SIZE}},
  };
  Make();
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  for (const auto& row : cases) {
    MessageRecord message(row.status, QVTEXT("x"), row.address, row.date);
    // These are refused by the write itself, so no commit is needed to see the answer.
    EXPECT_EQ(client.Write({row.folder}, CA_DATA_FORMAT_RECORD, message.get()),
              QV_ERR_INVALID_PARAMETER)
        << row.folder;
  }
}

TEST_F(SmartphoneMessages, ASecurePhoneWantsALongNumberInTheNameLine) {
  Make();
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  // The two numbers lie on either side of the limit: 21 digits are moved into the name line and 20
  // stay in the TEL line.
  const std::string long_number(21, '1');
  const std::string plain_number(20, '2');
  const auto vmessage = [](const std::string& number, const std::string& text) {
    return "BEGIN:VMSG\nVERSION:1.1\nBEGIN:VENV\nBEGIN:VCARD\nVERSION:2.1\nN:\nTEL:" + number +
           "\nEND:VCARD\nBEGIN:VENV\nBEGIN:VBODY\n" + text +
           "\nEND:VBODY\nEND:VENV\nEND:VENV\nEND:VMSG\n";
  };
  client.WriteVersit(vmessage(long_number, "hi"), {CA_MESSAGE_FOLDER_DRAFTS});
  client.WriteVersit(vmessage(plain_number, "hi"), {CA_MESSAGE_FOLDER_DRAFTS});
  // Only the cards before the body count.
  const std::string in_text =
      "BEGIN:VMSG\nVERSION:1.1\nBEGIN:VENV\nBEGIN:VBODY\nN:\nTEL:" + long_number +
      "\nEND:VBODY\nEND:VENV\nEND:VMSG\n";
  client.WriteVersit(in_text, {CA_MESSAGE_FOLDER_DRAFTS});
  EXPECT_THAT(client.Commit().results(), Results(3, QV_OK));

  std::vector<std::string> written;
  // The payloads are in the order of the three writes, which the expected texts below follow.
  for (const qvsim::Call& call : Journal("Execute")) {
    written.emplace_back(qvsim::AsChars(call.Data("payload")));
  }
  std::string moved = vmessage(long_number, "hi");
  // The empty N line and the start of the TEL line are 7 characters, and with the 21 digits 28 are
  // replaced. The digits now stand after N and the TEL line stays, but empty.
  moved.replace(moved.find("N:\nTEL:"), 7 + long_number.size(), "N:" + long_number + "\nTEL:");
  EXPECT_THAT(written, ElementsAre(moved, vmessage(plain_number, "hi"), in_text));
}

TEST_F(SmartphoneMessages, AnEarlyListPhoneGetsItsOwnDialectWithTheMessagesUid) {
  // Platform 16 of this type gets its own dialect and platform 17, further down, no longer does,
  // so the two pin the boundary.
  Make(Platform(VEXU_DEVICE_MAV_LIST, 16));
  const uint64_t uid = sms().Put(QVTEXT("Drafts"), VMessage(kDraft, QVTEXT("draft")));
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  const Item draft = client.List(CA_MESSAGE_FOLDER_DRAFTS).items.at(0);
  MessageRecord message(kDraft, QVTEXT("new"), QVTEXT("+4912345"), kNoon);
  // The three writes replace the draft, send a new message, and replace the draft by a ready text.
  // The converter is therefore given the draft's uid, then 0 for a message that does not exist
  // yet, then the uid again.
  client.Write(draft, CA_DATA_FORMAT_RECORD, message.get());
  client.Write({CA_MESSAGE_FOLDER_OUTBOX}, CA_DATA_FORMAT_RECORD, message.get());
  client.WriteVersit(std::string(qvsim::AsChars(VMessage(kDraft, QVTEXT("as given")))), draft);
  EXPECT_THAT(client.Commit().results(), Results(3, QV_OK));
  EXPECT_THAT(Arguments("ConvertToVersit2", "uid"), ElementsAre(uid, 0, uid));
  EXPECT_THAT(Journal("ConvertToVersit"), IsEmpty());
  for (const qvsim::Call& call : Journal("Execute")) {
    // A converter leaves its mark in what it makes, so the mark in each payload shows that the
    // converted text was sent and not the caller's.
    EXPECT_NE(std::string(qvsim::AsChars(call.Data("payload"))).find("X-TARGET"),
              std::string::npos);
  }

  phone(kId).Set(Platform(VEXU_DEVICE_MAV_LIST, 17));
  // A new client is made after the change of platform, so that it connects to the phone as it is
  // now.
  ContentClient plain(kId, CA_CONTENT_SMS);
  Refreshed(plain);
  plain.Write({CA_MESSAGE_FOLDER_DRAFTS}, CA_DATA_FORMAT_RECORD, message.get());
  EXPECT_THAT(plain.Commit().results(), ElementsAre(QV_OK));
  // ConvertToVersit had not been called before the platform changed, so this one call belongs to
  // the last write.
  EXPECT_THAT(Journal("ConvertToVersit"), SizeIs(1));
}

// The phone takes a vMessage that a converter marked only when the mark names it and the message,
// or no message, as a read mark has it.
TEST_F(SmartphoneMessages, ThePhoneTakesOnlyMessagesMadeForIt) {
  Make(Platform(VEXU_DEVICE_MAV_LIST, 16));
  const uint64_t uid = sms().Put(QVTEXT("Drafts"), VMessage(kDraft, QVTEXT("draft")));
  sms().Receive(VMessage(kReceivedUnread, QVTEXT("unread")));
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  const Item draft = client.List(CA_MESSAGE_FOLDER_DRAFTS).items.at(0);
  const Item unread = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);

  const std::string text(qvsim::AsChars(VMessage(kDraft, QVTEXT("given"))));
  // The mark goes in as a line of its own ahead of the first BEGIN:VENV, outside the message body.
  const auto marked = [&](const std::string& mark) {
    std::string with_mark = text;
    return with_mark.insert(with_mark.find("BEGIN:VENV"), mark);
  };
  // The library converts each text again for this phone, unless the conversion fails.
  On("ConvertToVersit2").Always().Fail(QV_ERR_FAILED);
  // With the conversion failing, the texts go out as they are and the phone judges the test's own
  // marks. Naming the draft's uid or 0 is accepted, for a new message as well as for the draft
  // where it fits. A foreign uid, a foreign phone and a missing mark are refused.
  client.WriteVersit(marked("X-TARGET:33554448;16;" + std::to_string(uid) + ";0\n"), draft);
  client.WriteVersit(marked("X-TARGET:33554448;16;0;0\n"), {CA_MESSAGE_FOLDER_DRAFTS});
  client.WriteVersit(marked("X-TARGET:33554448;16;0;0\n"), draft);
  client.WriteVersit(marked("X-TARGET:33554448;16;99;0\n"), draft);  // Another message's.
  client.WriteVersit(marked("X-TARGET:33554464;520;0;0\n"), draft);  // Another phone's.
  client.WriteVersit(text, draft);                                   // No converter's.
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_OK, QV_OK, QV_OK, QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER,
                          QV_ERR_INVALID_PARAMETER));
  // The phone strips the mark from what it stores, so a message read back later carries none.
  for (const qvsim::PimItem& item : sms().Items()) {
    EXPECT_EQ(std::string(qvsim::AsChars(item.body)).find("X-TARGET"), std::string::npos);
  }

  // The failing conversion has to be lifted first. The read would still answer QV_OK with it, but
  // the message would stay unread.
  qvsim::ClearRules();
  CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
  ASSERT_EQ(client.Read(unread, CA_READ_MARK_ONLY, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  EXPECT_THAT(Arguments("ConvertToVersit2", "uid"), Contains(0));
  EXPECT_THAT(SmsOnPhone(), Contains("Inbox: 1511 unread"));
}

TEST_F(SmartphoneMessages, OnlyTheIdentifierOfOneOfTheContentsMessagesIsTaken) {
  Make();
  sms().Put(QVTEXT("Drafts"), VMessage(kDraft, QVTEXT("draft")));
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  const Item draft = client.List(CA_MESSAGE_FOLDER_DRAFTS).items.at(0);
  // Each row spoils one part of an otherwise good identifier, so a refusal can be put down to that
  // part.
  const struct {
    const char* change;
    void (*apply)(CA_ITEM_ID&);
  } foreign[] = {
      {"device", [](CA_ITEM_ID& id) { ++id.device_key; }},
      {"content", [](CA_ITEM_ID& id) { id.content_type = CA_CONTENT_MMS; }},
      {"reserved word", [](CA_ITEM_ID& id) { id.reserved = 1; }},
      {"root's uid", [](CA_ITEM_ID& id) { std::ranges::fill(id.uid, 0); }},
  };
  for (const auto& row : foreign) {
    // A fresh copy for each row keeps the changes from adding up.
    Item other = draft;
    row.apply(*other.id);
    CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
    EXPECT_EQ(client.Read(other, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &message),
              QV_ERR_INVALID_PARAMETER)
        << row.change;
  }
  // The identifiers were refused before the phone was asked for anything.
  EXPECT_THAT(Journal("ReadItem"), IsEmpty());
  Item other = draft;
  ++other.id->device_key;
  client.Delete(other);
  // As with contacts, a deletion by a foreign identifier is told in the commit's results, and as
  // not found.
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_NOT_FOUND));
}

TEST_F(SmartphoneMessages, OnlyAnSmsReadFallsBackOnThePhoneWhenTheDatabaseFails) {
  Make();
  sms().Put(QVTEXT("Drafts"), VMessage(kDraft, QVTEXT("draft")));
  mms().Put(QVTEXT("Drafts"), Bytes{0x8C, 0x80, 0x84, 0xA3});
  ContentClient sms_client(kId, CA_CONTENT_SMS);
  Refreshed(sms_client);
  ContentClient mms_client(kId, CA_CONTENT_MMS);
  Refreshed(mms_client);
  const Item sms_item = sms_client.List(CA_MESSAGE_FOLDER_DRAFTS).items.at(0);
  const Item mms_item = mms_client.List(CA_MESSAGE_FOLDER_DRAFTS).items.at(0);
  CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
  ASSERT_EQ(sms_client.Read(sms_item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  EXPECT_EQ(TextOf(message), "draft");
  CAFreeItemData(sms_client.connection(), CA_DATA_FORMAT_RECORD, &message);
  // An undisturbed default read is answered by the database. The journal has to be checked here,
  // before the rule below sends reads to the phone.
  EXPECT_THAT(Journal("ReadItem"), IsEmpty());

  // From here on each read of an item from the database fails. The SMS still arrives in full
  // although its options ask for the database only.
  On("DBCMD_READ_ITEM").Always().Fail(QV_ERR_BUSY);
  EXPECT_EQ(sms_client.Read(sms_item, CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &message),
            QV_OK);
  EXPECT_EQ(TextOf(message), "draft");
  CAFreeItemData(sms_client.connection(), CA_DATA_FORMAT_RECORD, &message);

  CA_DATA_MMS multimedia{CA_DATA_MMS_SIZE};
  // An MMS read with the same option reports the error and leaves the record empty. It takes
  // CA_READ_DATABASE_FIRST to let it go on to the phone, which gives the 4 bytes stored above.
  EXPECT_EQ(mms_client.Read(mms_item, CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &multimedia),
            QV_ERR_BUSY);
  EXPECT_EQ(multimedia.length, 0u);
  EXPECT_EQ(mms_client.Read(mms_item, CA_READ_DATABASE_FIRST, CA_DATA_FORMAT_RECORD, &multimedia),
            QV_OK);
  EXPECT_EQ(multimedia.length, 4u);
  CAFreeItemData(mms_client.connection(), CA_DATA_FORMAT_RECORD, &multimedia);

  // The folders too.
  On("DBCMD_CHECK_FOLDER").Always().Fail(QV_ERR_BUSY);
  // The MMS question succeeds, as a failure would give a row starting with "failed", but the root
  // stays unfilled. The SMS question gets its six folders in spite of the option.
  EXPECT_THAT(Folders(mms_client.connection(), CA_LIST_DATABASE_ONLY), ElementsAre("0 000 "));
  EXPECT_THAT(Folders(sms_client.connection(), CA_LIST_DATABASE_ONLY), SizeIs(6));
}

const Bytes kMms = {0x8C, 0x84, 0x85, 0x04, 0x48, 0x6A, 0x1C, 0x40, 0x89, 0x14, 0x80,
                    '+',  '4',  '9',  '1',  '2',  '3',  '4',  '5',  '/',  'T',  'Y',
                    'P',  'E',  '=',  'P',  'L',  'M',  'N',  0x00, 0x84, 0xA3};

TEST_F(SmartphoneMessages, AnMmsIsItsPduWithTheDateAndOneAddressOfItsHeader) {
  Make();
  mms().Put(QVTEXT("Inbox"), kMms, PIM_FORMAT_UNREAD);
  // The same PDU is stored in Inbox and in Sent, so any difference between the two reads comes
  // from the folder.
  mms().Put(QVTEXT("Sent"), kMms, PIM_FORMAT_UNREAD);
  mms().Put(QVTEXT("Sent"), Bytes{0x8C, 0x80, 0x97, 'a', '@', 'b', 0x00, 0x84, 0xA3});
  ContentClient client(kId, CA_CONTENT_MMS);
  Refreshed(client);

  const MmsRead received =
      ReadMms(client, client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0), CA_READ_WITHOUT_DETAILS);
  EXPECT_EQ(received.result, QV_OK);
  EXPECT_EQ(received.status, 0x1400u);
  // The address in the header goes on with /TYPE=PLMN, and the record gives the number without
  // that ending.
  EXPECT_THAT(received.addresses, ElementsAre("2 +4912345"));
  EXPECT_EQ(received.date, "2008-7-1 12:0:0");
  EXPECT_EQ(received.pdu, kMms);
  // This read fetched the item from the phone once. The count is the same after the database-only
  // read below, which shows that the second answer came from the database.
  EXPECT_THAT(Journal("ReadItem"), SizeIs(1));

  // The database, which the listing has filled, tells the same.
  const MmsRead stored =
      ReadMms(client, client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0), CA_READ_DATABASE_ONLY);
  EXPECT_EQ(stored.result, QV_OK);
  EXPECT_EQ(stored.status, received.status);
  EXPECT_EQ(stored.date, received.date);
  EXPECT_EQ(stored.pdu, kMms);
  EXPECT_THAT(Journal("ReadItem"), SizeIs(1));

  const ItemsAnswer sent = client.List(CA_MESSAGE_FOLDER_SENT);
  const MmsRead from_us = ReadMms(client, sent.items.at(0), CA_READ_WITHOUT_DETAILS);
  // In Sent the status is that of a sent message, and the address that Inbox gave is left out. The
  // other message there has an address of its own in the header, and that one is given.
  EXPECT_EQ(from_us.status, 0x3400u);
  EXPECT_THAT(from_us.addresses, IsEmpty());
  EXPECT_THAT(ReadMms(client, sent.items.at(1), CA_READ_WITHOUT_DETAILS).addresses,
              ElementsAre("1 a@b"));
  // Reading with CA_READ_WITHOUT_DETAILS leaves the messages unmarked, although two of them are
  // stored as unread.
  EXPECT_THAT(Journal("Execute"), IsEmpty());
}

TEST_F(SmartphoneMessages, AnMmsReadEmptiesTheRecordBeforeItFillsIt) {
  Make();
  mms().Put(QVTEXT("Sent"), kMms);
  mms().Put(QVTEXT("Sent"), {});  // The phone gives no PDU, and the record no more.
  ContentClient client(kId, CA_CONTENT_MMS);
  Refreshed(client);
  const ItemsAnswer listed = client.List(CA_MESSAGE_FOLDER_SENT);
  const Item sent = listed.items.at(0);

  // What the caller left in the address fields is not the library's to release.
  CA_MESSAGE_ADDRESS left{CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, nullptr};
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  message.address_count = 1;
  message.addresses = &left;
  ASSERT_EQ(
      client.Read(listed.items.at(1), CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message),
      QV_OK);
  // These two are ASSERTs because CAFreeItemData below must not be handed the caller's own
  // address, which is a local variable.
  ASSERT_EQ(message.address_count, 0);
  ASSERT_EQ(message.addresses, nullptr);
  EXPECT_EQ(message.date.size, CA_DATA_DATE_SIZE);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);

  // A stored message whose header the database cannot parse is refused empty, or read from the
  // phone as if the database had not been asked.
  On("TUBAPI_ParseDataObject").Always().Fail(QV_ERR_BAD_FILE_FORMAT);
  // The parser fails from here on. With the database alone, the read hands on the parser's error,
  // and neither status, date nor PDU may be left half filled.
  const MmsRead stored = ReadMms(client, sent, CA_READ_DATABASE_ONLY);
  EXPECT_EQ(stored.result, QV_ERR_BAD_FILE_FORMAT);
  EXPECT_EQ(stored.status, 0u);
  EXPECT_THAT(stored.pdu, IsEmpty());
  EXPECT_EQ(stored.date, "0-0-0 0:0:0");
  const MmsRead read = ReadMms(client, sent, CA_READ_DATABASE_FIRST);
  EXPECT_EQ(read.result, QV_OK);
  // This copy was stored without PIM_FORMAT_UNREAD, so its status is 0x3500, where the copy stored
  // as unread in the test before gives 0x3400.
  EXPECT_EQ(read.status, 0x3500u);
  EXPECT_EQ(read.pdu, kMms);
}

TEST_F(SmartphoneMessages, AnMmsIsSentThroughTheOutboxAndMarkedReadWhereItIs) {
  Make();
  mms().Receive(kMms);
  ContentClient client(kId, CA_CONTENT_MMS);
  Refreshed(client);
  const Item received = client.List(CA_MESSAGE_FOLDER_INBOX).items.at(0);
  // As with an SMS, the record tells the status from before the mark.
  EXPECT_EQ(ReadMms(client, received, CA_READ_PHONE).status, 0x1400u);
  const qvsim::Call mark = Journal("Execute").at(0);
  EXPECT_EQ(mark.Number("action"), PIM_ACTION_REPLACE_ITEM);
  EXPECT_EQ(mark.Text("argument"), QVTEXT("Inbox"));
  // An MMS keeps its read state in the format and not in the PDU, so the mark replaces the item
  // with format default and an unchanged body.
  EXPECT_EQ(mark.Number("format"), PIM_FORMAT_DEFAULT);
  EXPECT_EQ(mms().Items().at(0).format, PIM_FORMAT_DEFAULT);
  EXPECT_EQ(mms().Items().at(0).body, kMms);

  Bytes pdu = kMms;
  CA_DATA_MMS message{CA_DATA_MMS_SIZE, CA_MESSAGE_STATE_UNREAD};
  message.length = static_cast<DWORD>(pdu.size());
  message.data = pdu.data();
  ASSERT_EQ(client.Write({CA_MESSAGE_FOLDER_OUTBOX}, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  ASSERT_EQ(client.Write({CA_MESSAGE_FOLDER_DRAFTS}, CA_DATA_FORMAT_RECORD, &message), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK));
  // The first format belongs to the read mark. The other two come from one and the same unread
  // record: the Outbox turns it into a send, and Drafts keeps it as unread.
  EXPECT_THAT(Arguments("Execute", "format"),
              ElementsAre(PIM_FORMAT_DEFAULT, PIM_FORMAT_SEND, PIM_FORMAT_UNREAD));
  std::vector<String> folders;
  for (const qvsim::PimItem& item : mms().Items()) folders.push_back(mms().FolderPath(item.folder));
  EXPECT_THAT(folders, ElementsAre(QVTEXT("Inbox"), QVTEXT("Sent"), QVTEXT("Drafts")));

  // An MMS without a PDU is refused by the write itself, and so is a vMessage text, which is a
  // form for SMS.
  message.length = 0;
  EXPECT_EQ(client.Write({CA_MESSAGE_FOLDER_DRAFTS}, CA_DATA_FORMAT_RECORD, &message),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(client.WriteVersit("BEGIN:VMSG\nEND:VMSG\n", {CA_MESSAGE_FOLDER_DRAFTS}),
            QV_ERR_INVALID_PARAMETER);
}

// What each content's listener has heard from the messaging service, whose reports name no item.
struct Reports {
  // Guards the lists below, as the listeners may add to them while a test waits.
  std::mutex mutex;
  std::condition_variable added;
  std::vector<std::string> sms, mms;
  std::vector<std::string> changes;  // Those of the store, which name their items.

  // The reports live as long as the program, so a test that uses them empties them before it
  // registers a listener.
  void Clear() {
    const std::lock_guard lock(mutex);
    sms.clear();
    mms.clear();
    changes.clear();
  }

  // Waiting gives up the mutex, so a listener can add its report meanwhile. A count that is
  // already reached returns at once. There is no time limit, so the count must be one that is sure
  // to come.
  void Await(const std::vector<std::string>& list, size_t count) {
    std::unique_lock lock(mutex);
    added.wait(lock, [&] { return list.size() >= count; });
  }
} reports;

// The list is a template argument, so each content gets a callback function of its own and the
// unused context pointer need not tell them apart.
template <std::vector<std::string> Reports::*kList>
QVRESULT QVCALL Hear(void*, DWORD type, DWORD value, CA_ID_LIST_ENTRY* item) {
  // Reports that name an item come from the store and are left to HearChange. Progress is dropped
  // as well, so what stays are the messaging service's reports.
  if (type == CA_NOTIFY_PROGRESS || (item && item->id_length != 0)) return QV_OK;
  const std::lock_guard lock(reports.mutex);
  (reports.*kList)
      .push_back(std::to_string(type) + ":" + std::to_string(value) + " in " +
                 (item ? std::to_string(item->folder_id) : "none"));
  reports.added.notify_all();
  return QV_OK;
}

TEST_F(SmartphoneMessages, TheMessagingServiceTellsEachContentOfItsOwnNewMessages) {
  Make();
  reports.Clear();
  {
    // The clients end with this block. The SMS one is never unregistered, so closing its handle is
    // left to its destruction, and the count of two after the block covers both.
    ContentClient sms_client(kId, CA_CONTENT_SMS);
    ContentClient mms_client(kId, CA_CONTENT_MMS);
    Refreshed(sms_client);
    Refreshed(mms_client);
    CARegisterNotifyCallback(sms_client.connection(), CA_REGISTER_WITH_DETAILS,
                             Hear<&Reports::sms>);
    CARegisterNotifyCallback(mms_client.connection(), CA_REGISTER, Hear<&Reports::mms>);
    EXPECT_THAT(Arguments("WEMBAPI_RegisterNotification", "notification"),
                ElementsAre(WEMBAPI_NOTIFY_NEW_MESSAGE, WEMBAPI_NOTIFY_NEW_MESSAGE));

    // A listing returns once the content's listener has heard all that was posted to it.
    mms().Receive(kMms);
    reports.Await(reports.mms, 1);
    // The listing makes sure that anything posted to the SMS listener has been heard. Without it,
    // an empty list could just mean that a report was still on its way.
    sms_client.List(CA_MESSAGE_FOLDER_INBOX);
    EXPECT_THAT(reports.sms, IsEmpty());
    sms().Receive(VMessage(kReceivedUnread, QVTEXT("hi")));
    reports.Await(reports.sms, 1);
    mms_client.List(CA_MESSAGE_FOLDER_INBOX);
    // Type 2 with value 0 in folder 1, the Inbox. Each listener has heard one report, though both
    // kinds of message arrived.
    EXPECT_THAT(reports.mms, ElementsAre("2:0 in 1"));
    EXPECT_THAT(reports.sms, ElementsAre("2:0 in 1"));

    CARegisterNotifyCallback(mms_client.connection(), CA_UNREGISTER, Hear<&Reports::mms>);
    EXPECT_THAT(Arguments("WEMBAPI_RegisterNotificationIF", "state"),
                ElementsAre(WEMBAPI_REGISTER, WEMBAPI_REGISTER, WEMBAPI_UNREGISTER));
  }
  EXPECT_THAT(Journal("WEMBAPI_CloseHandle"), SizeIs(2));
}

// As "kind in folder: last byte of the uid", or "kind" for a report without a record.
QVRESULT QVCALL HearChange(void*, DWORD type, DWORD, CA_ID_LIST_ENTRY* item) {
  // The reverse of the filter in Hear: an entry without an identifier is the messaging service's
  // and is dropped. A null entry is kept, as the store sends one for a change that names no item.
  if (type == CA_NOTIFY_PROGRESS || (item && item->id_length == 0)) return QV_OK;
  const std::lock_guard lock(reports.mutex);
  reports.changes.push_back(
      std::to_string(type) +
      (item ? " in " + std::to_string(item->folder_id) + ": " + std::to_string(item->id->uid[7])
            : ""));
  reports.added.notify_all();
  return QV_OK;
}

// A change in one of the phone's own folders names the folder, and one elsewhere names no item.
TEST_F(SmartphoneMessages, TheStoresChangesNameThePhonesOwnFolders) {
  Make();
  sms().AddFolder(QVTEXT("MyFolders\\Work"));
  reports.Clear();
  ContentClient client(kId, CA_CONTENT_SMS);
  Refreshed(client);
  CARegisterNotifyCallback(client.connection(), CA_REGISTER, HearChange);
  // The mailbox keeps one report: the next waits until the last is heard.
  const auto heard = [&](size_t count) {
    qvsim::ClearRules();
    On("ReportProgress").With("percent", uint64_t{100}).Run([=](const qvsim::Call&) {
      reports.Await(reports.changes, count);
    });
  };

  const uint64_t sent = sms().Put(QVTEXT("Sent"), VMessage(kDraft, QVTEXT("sent")));
  heard(1);
  // Sent is listed after the first change was announced, and the item it gives is needed for the
  // deletion below.
  const Item listed = client.List(CA_MESSAGE_FOLDER_SENT).items.at(0);
  sms().Put(QVTEXT("MyFolders\\Work"), VMessage(kDraft, QVTEXT("kept")));
  heard(2);
  client.List(CA_MESSAGE_FOLDER_SENT);
  heard(3);
  ASSERT_EQ(client.Delete(listed), QV_OK);
  EXPECT_EQ(client.Commit().results(), Results{QV_OK});
  // The rule is dropped as soon as the last change is in, so nothing later waits on it.
  qvsim::ClearRules();

  // The lowest byte of the uid, which is what HearChange prints from uid[7]: a uid of 258 would
  // give 2.
  const std::string last_byte = std::to_string(sent & 0xFF);
  // The new message in Sent, folder 3, is named with its uid. The one in the user's folder gives a
  // bare "2", and the deletion comes as type 3 with the same uid as the first.
  EXPECT_THAT(reports.changes, ElementsAre("2 in 3: " + last_byte, "2", "3 in 3: " + last_byte));
}

QVRESULT QVCALL Ignore(void*, DWORD, DWORD, CA_ID_LIST_ENTRY*) { return QV_OK; }

TEST_F(SmartphoneMessages, AMessagingServiceThatFailedToOpenIsOpenedAtTheNextRegistration) {
  Make();
  ContentClient client(kId, CA_CONTENT_MMS);
  // The rule fails one opening. The registration still answers QV_OK, so the journal is where the
  // missing service registration shows.
  On("WEMBAPI_OpenHandle").Fail(QV_ERR_DEVICE_NOT_FOUND);
  ASSERT_EQ(CARegisterNotifyCallback(client.connection(), CA_REGISTER, Ignore), QV_OK);
  EXPECT_THAT(Journal("WEMBAPI_RegisterNotificationIF"), IsEmpty());

  ASSERT_EQ(CARegisterNotifyCallback(client.connection(), CA_REGISTER, Ignore), QV_OK);
  ASSERT_EQ(CARegisterNotifyCallback(client.connection(), CA_UNREGISTER, Ignore), QV_OK);
  // Two openings for two registrations: the failed one was tried again and its failure was not
  // remembered.
  EXPECT_THAT(Journal("WEMBAPI_OpenHandle"), SizeIs(2));
  // The first registration left no trace at the service, so a single register is followed by its
  // unregister.
  EXPECT_THAT(Arguments("WEMBAPI_RegisterNotificationIF", "state"),
              ElementsAre(WEMBAPI_REGISTER, WEMBAPI_UNREGISTER));
}

}  // namespace
}  // namespace qvtest
