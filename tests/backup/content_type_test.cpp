// Backup and restore content by content, through the content connections of both families.
#include <qvapi/content.h>

#include <future>

#include "backup/handlers/common/content_parts.h"
#include "peers/ruq_phonebook.h"
#include "peers/ruq_sms.h"
#include "simulator/core/octets.h"
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/pim/contacts.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/backup/qvk_builder.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

using testing::UnorderedElementsAre;

constexpr DWORD kGroupsPart = 8;
constexpr DWORD kClearAll = qvapi::kClearBit;

struct ResultItem {
  DWORD content, sub, handled, restored;
  bool operator==(const ResultItem&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const ResultItem& item) {
    return out << "(" << item.content << ", 0x" << std::hex << item.sub << std::dec << ", "
               << item.handled << ", " << item.restored << ")";
  }
};

class ContentTypeTest : public BackupTest {
 protected:
  std::vector<ResultItem> Results() {
    DE_OPERATION_RESULT result{DE_OPERATION_RESULT_SIZE};
    EXPECT_EQ(DEGetOperationResult(session_, &result), QV_OK);
    std::vector<ResultItem> items;
    for (DWORD i = 0; i < result.count; ++i) {
      const DE_OPERATION_RESULT_ITEM& item = result.items[i];
      items.push_back({item.content, item.sub, item.handled, item.restored});
    }
    DEFreeOperationResultStructure(&result);
    return items;
  }

  // The names of the contacts on a phone, in its order.
  std::vector<std::string> ContactNames(const WCHAR* device_id = kDeviceId) {
    ContentClient client(device_id, CA_CONTENT_CONTACTS);
    std::vector<std::string> names;
    for (const Item& item : client.List().items) {
      const Fields fields = client.ReadContact(item);
      names.push_back(fields.empty() ? "" : fields[0].value);
    }
    return names;
  }

  void AddContacts(const std::vector<std::string>& names, const WCHAR* device_id = kDeviceId) {
    ContentClient client(device_id, CA_CONTENT_CONTACTS);
    for (const std::string& name : names) {
      ASSERT_EQ(client.WriteContact({{CA_FIELD_SUB_TYPE_FN, name}}), QV_OK);
    }
    ASSERT_EQ(client.Commit().result, QV_OK);
  }

  // A group of the phone's contacts at these positions of its list.
  void AddGroup(const std::string& name, const std::vector<size_t>& members,
                const WCHAR* device_id = kDeviceId) {
    ContentClient people(device_id, CA_CONTENT_CONTACTS);
    const std::vector<Item> contacts = people.List().items;
    std::vector<CA_GROUP_MEMBER> entries;
    for (size_t position : members) {
      entries.push_back({.size = CA_GROUP_MEMBER_SIZE, .inline_id = *contacts.at(position).id});
    }
    ContentClient groups(device_id, CA_CONTENT_CALLER_GROUPS);
    const qvapi::Bstr text(qvapi::FromUtf8(name));
    CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE, text.get(),
                               static_cast<DWORD>(entries.size()), entries.data()};
    ASSERT_EQ(groups.Write({}, CA_DATA_FORMAT_RECORD, &group), QV_OK);
    ASSERT_EQ(groups.Commit().result, QV_OK);
  }

  // Each group's name and the first fields of its members.
  std::vector<std::pair<std::string, std::vector<std::string>>> Groups(
      const WCHAR* device_id = kDeviceId) {
    ContentClient people(device_id, CA_CONTENT_CONTACTS);
    std::map<std::string, std::string> names;
    for (const Item& item : people.List().items) {
      names[item.HexId()] = people.ReadContact(item).at(0).value;
    }
    ContentClient groups(device_id, CA_CONTENT_CALLER_GROUPS);
    std::vector<std::pair<std::string, std::vector<std::string>>> result;
    for (const Item& item : groups.List().items) {
      CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE};
      if (groups.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &group) != QV_OK) continue;
      std::vector<std::string> members;
      for (DWORD i = 0; i < group.member_count; ++i) {
        members.push_back(names[Item{.id = group.members[i].inline_id}.HexId()]);
      }
      result.emplace_back(qvapi::ToUtf8(qvapi::ViewOf(group.name)), members);
      CAFreeItemData(groups.connection(), CA_DATA_FORMAT_RECORD, &group);
    }
    return result;
  }
};

using Named = std::vector<std::string>;

TEST_F(ContentTypeTest, ASmartphoneGroupKeepsItsMembersPastAnUnreadableContact) {
  OpenNewPhone("mav-secure");
  AddContacts({"A", "B", "C"});
  AddGroup("Friends", {2});
  On("ReadItem")
      .Where([](const qvsim::Call& call) { return call.Text("id") == QVTEXT("2"); })
      .Always()
      .Fail(PIM_E_FAILED);

  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_EQ(log_.failures().size(), 1u);
  EXPECT_EQ(CheckFile(), QV_OK);

  MakePhone("mav-secure", {}, kOtherDeviceId);
  Open(kOtherDeviceId);
  ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(Results(),
              ElementsAre(ResultItem{1, DE_SUB_CONTACTS, 2, 2}, ResultItem{1, kGroupsPart, 1, 1}));
  EXPECT_THAT(ContactNames(kOtherDeviceId), ElementsAre("A", "C"));
  EXPECT_THAT(Groups(kOtherDeviceId), ElementsAre(std::pair{"Friends", Named{"C"}}));

  DWORD count = 0;
  DEFINDHANDLE find = nullptr;
  ASSERT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_CONTACTS, nullptr, &count, &find), QV_OK);
  ASSERT_EQ(count, 3u);
  std::vector<DWORD> parts;
  for (DWORD i = 0; i < count; ++i) {
    DE_ITEM_INFO info{DE_ITEM_INFO_SIZE};
    ASSERT_EQ(DEItemFindGetInfo(find, i, &info), QV_OK);
    parts.push_back(info.sub);
    DEFreeItemInfoStructure(&info);
  }
  EXPECT_THAT(parts, ElementsAre(DE_SUB_CONTACTS, DE_SUB_CONTACTS, kGroupsPart));
  DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
  ASSERT_EQ(DEItemFindGetItem(find, 2, &data), QV_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data), data.length),
            std::string("\x02\0\0\0", 4));
  DEFreeItemDataStructure(&data);
  DE_ITEM_INFO info{DE_ITEM_INFO_SIZE};
  EXPECT_EQ(DEItemFindGetInfo(find, 3, &info), QV_ERR_NOT_FOUND);
  EXPECT_EQ(DEItemFindEnd(find), QV_OK);
  EXPECT_EQ(DEItemFindGetInfo(find, 0, &info), QV_ERR_INVALID_HANDLE);
  find = reinterpret_cast<DEFINDHANDLE>(uintptr_t{8});  // Unreadable: no find to keep.
  EXPECT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_MESSAGES, nullptr, &count, &find),
            QV_ERR_NOT_FOUND);
  EXPECT_EQ(find, nullptr);
}

TEST_F(ContentTypeTest, GroupsKeepTheirMembersOnEitherFamily) {
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String source = qvapi::FromUtf8(std::string(profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(profile) + "-2");
    OpenNewPhone(profile, {}, source.c_str());
    AddContacts({"Ann", "Bob", "Cy"}, source.c_str());
    AddGroup("Work", {0, 2}, source.c_str());
    AddGroup("Home", {1}, source.c_str());
    ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());

    OpenNewPhone(profile, {}, target.c_str());
    ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
    EXPECT_THAT(Groups(target.c_str()), ElementsAre(std::pair{"Work", Named{"Ann", "Cy"}},
                                                    std::pair{"Home", Named{"Bob"}}));
    EXPECT_THAT(Results(), ElementsAre(ResultItem{1, DE_SUB_CONTACTS, 3, 3},
                                       ResultItem{1, kGroupsPart, 2, 2}));
  }
}

// A feature phone whose groups cannot be listed still gets its groups' section, left empty, beside
// its contacts, however the listing fails.
TEST_F(ContentTypeTest, AFeaturePhoneKeepsAnEmptyGroupSectionWhenItsGroupsCannotBeListed) {
  OpenNewPhone("kel-files");
  AddContacts({"Ann", "Bob"});
  AddGroup("Work", {0});
  On("RUQ_MSG_PB_READ_GROUP").Always().Fail(RUQ_PB_STATUS_BUSY);

  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
  // A content's sections carry no sub-bit; the contacts' holds both, and the groups' none.
  EXPECT_EQ(StoredSections(), (Sections{{0, 2}, {0, 0}}));
  EXPECT_EQ(CheckFile(), QV_OK);
}

// No feature phone limits its cards to 1000 bytes, but a smartphone has the converter make a longer
// one again for it, as it does one with a picture.
TEST_F(ContentTypeTest, ALongCardOfAFeaturePhoneIsMadeAgainForASmartphone) {
  OpenNewPhone("kel-files");
  qvsim::Phonebook& book = qvsim::PhonebookOf(phone());
  const std::string picture = "\xFF\xD8" + std::string(1500, 'p') + "\xFF\xD9";
  book.Put({.fields = {{RUQ_PB_FIELD_NAME, QVTEXT("Ann")}, book.AddFile(qvsim::ToBytes(picture))}});
  book.Put({.fields = {{RUQ_PB_FIELD_NAME, QVTEXT("Bob")}}});
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);

  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  qvsim::ClearJournal();
  ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  std::vector<std::pair<bool, bool>> cards;  // Longer than 1000 bytes, and marked.
  for (const qvsim::Call& call : qvsim::Journal("Execute")) {
    const std::string card(qvsim::AsChars(call.Data("payload")));
    cards.emplace_back(card.size() > 1000, card.find("X-TARGET:") != std::string::npos);
  }
  EXPECT_THAT(cards, UnorderedElementsAre(std::pair(true, true), std::pair(false, false)));
  ContentClient client(kOtherDeviceId, CA_CONTENT_CONTACTS);
  const std::vector<Item> listed = client.List().items;
  ASSERT_THAT(listed, SizeIs(2));
  size_t pictures = 0;
  for (const Item& item : listed) {
    for (const Field& field : client.ReadContact(item)) {
      pictures += field.sub_type == CA_FIELD_SUB_TYPE_PICTURE;
    }
  }
  EXPECT_EQ(pictures, 1u);
}

TEST_F(ContentTypeTest, AFeaturePhoneReportsEachContactItBacksUp) {
  OpenNewPhone("kel-messages");
  AddContacts({"Ann", "Bob", "Cy"});
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.Get(),
              ElementsAre(Notice{DE_NOTIFY_START | DE_CONTENT_BACKUP, 0, 1},
                          Notice{DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP},
                          Notice{DE_NOTIFY_OPENING | DE_CONTENT_BACKUP},
                          Notice{DE_NOTIFY_OPENED | DE_CONTENT_BACKUP},
                          Notice{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_CONTACTS, 33},
                          Notice{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_CONTACTS, 66},
                          Notice{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_CONTACTS, 99},
                          Notice{DE_NOTIFY_END | DE_CONTENT_BACKUP}));
  EXPECT_EQ(CheckFile(), QV_OK);
}

TEST_F(ContentTypeTest, AFeaturePhoneCountsAnUnreadableMessageInItsProgress) {
  OpenNewPhone("kel-messages");
  qvsim::AddSamples(phone(), 3, "messages/sms");
  On("RUQ_MSG_SMS_READ").Nth(2).Fail(RUQ_SMS_STATUS_NO_LOCATION);
  ASSERT_EQ(BackUpContents(DE_CONTENT_MESSAGES, DE_SUB_SMS), QV_OK);
  EXPECT_THAT(log_.Get(DE_NOTIFY_PROGRESS),
              ElementsAre(Notice{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_SMS, 33},
                          Notice{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_SMS, 66},
                          Notice{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_SMS, 99}));
  EXPECT_THAT(log_.failures(),
              ElementsAre(Notice{kContentBackupFailure, DE_SUB_SMS, QV_ERR_INVALID_PARAMETER}));
}

// Through the buffer on a feature phone, through the connection on a smartphone.
TEST_F(ContentTypeTest, ARestoreReportsTheProgressOfItsCommit) {
  // The commit's reports reach the session from another thread, and those still queued when the
  // commit ends are dropped: the last write waits until the first report has come through.
  const struct {
    const char* profile;
    const char* last_write;
    bool groups;
  } phones[] = {{"kel-messages", "RUQ_MSG_PB_WRITE_ENTRY", false},
                {"kel-files", "RunOperation", true},
                {"mav-secure", "RunOperation", true}};
  for (const auto& phone : phones) {
    SCOPED_TRACE(phone.profile);
    const String source = qvapi::FromUtf8(std::string(phone.profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(phone.profile) + "-2");
    OpenNewPhone(phone.profile, {}, source.c_str());
    AddContacts({"Ann", "Bob", "Cy"}, source.c_str());
    if (phone.groups) AddGroup("Friends", {0}, source.c_str());
    ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
    OpenNewPhone(phone.profile, {}, target.c_str());
    bool heard = false;
    On(phone.last_write).Nth(3).Run([&](const qvsim::Call&) {
      heard = log_.AwaitClass(DE_NOTIFY_PROGRESS);
    });
    ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_OK);
    EXPECT_TRUE(heard);
    const Notices progress = log_.Get(DE_NOTIFY_PROGRESS);
    ASSERT_FALSE(progress.empty());
    DWORD percent = 0;
    for (const Notice& notice : progress) {
      EXPECT_EQ(notice.code, DE_NOTIFY_PROGRESS | DE_CONTENT_RESTORE);
      EXPECT_EQ(notice.value1, DE_SUB_CONTACTS);
      EXPECT_GE(notice.value2, percent);
      EXPECT_LE(notice.value2, 100u);
      percent = notice.value2;
    }
    if (phone.groups) {
      EXPECT_THAT(Groups(target.c_str()), ElementsAre(std::pair("Friends", Named{"Ann"})));
    }
  }
}

TEST_F(ContentTypeTest, AFeaturePhoneLostDuringTheCommitFailsTheRestore) {
  OpenNewPhone("kel-messages");
  AddContacts({"Ann", "Bob", "Cy"});
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);

  MakePhone("kel-messages", {}, kOtherDeviceId);
  Open(kOtherDeviceId);
  On("RUQ_MSG_PB_WRITE_ENTRY").Nth(2).Unplug();
  EXPECT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_THAT(Results(), ElementsAre(ResultItem{1, DE_SUB_CONTACTS, 3, 1}));
}

TEST_F(ContentTypeTest, EveryContentIsBackedUpAndRestoredInOnePass) {
  const struct {
    const char* profile;
    const WCHAR* source;
    const WCHAR* target;
  } phones[] = {{"kel-files", kDeviceId, kOtherDeviceId},
                {"mav-secure", QVTEXT("111111111111111"), QVTEXT("222222222222222")}};
  constexpr DWORD kAll =
      DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;
  constexpr DWORD kParts = DE_SUB_CALENDAR_ENTRIES | DE_SUB_NOTES | DE_SUB_SMS | DE_SUB_MMS;
  for (const auto& test : phones) {
    SCOPED_TRACE(test.profile);
    OpenNewPhone(test.profile, {}, test.source);
    AddContacts({"Ann"}, test.source);
    ASSERT_EQ(BackUpContents(kAll, kParts), QV_OK);
    EXPECT_EQ(CheckFile(), QV_OK);

    OpenNewPhone(test.profile, {}, test.target);
    ASSERT_EQ(RestoreContents(kAll, 1, kParts), QV_OK);
    EXPECT_THAT(ContactNames(test.target), ElementsAre("Ann"));
  }
}

TEST_F(ContentTypeTest, ACancelDropsTheContactsAndEndsTheBackup) {
  OpenNewPhone("kel-messages");
  AddContacts({"Ann", "Bob", "Cy"});
  // The listing reads six entries, and then each contact is read again.
  qvsim::Gate gate = On("RUQ_MSG_PB_READ_ENTRY").Nth(8).Hold();
  auto backup = std::async(std::launch::async, [&] {
    return BackUpContents(DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR, DE_SUB_NOTES);
  });
  gate.AwaitArrival();
  EXPECT_EQ(DECancel(session_), QV_OK);
  gate.Release();
  EXPECT_EQ(backup.get(), QV_ERR_CANCELLED);
  EXPECT_THAT(log_.failures(),
              ElementsAre(Notice{kContentBackupFailure, DE_SUB_CONTACTS, QV_ERR_CANCELLED},
                          Notice{kContentBackupFailure, 0, QV_ERR_CANCELLED}));
  EXPECT_THAT(log_.Get(DE_NOTIFY_BEGIN), ElementsAre(Notice{DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP}));
}

TEST_F(ContentTypeTest, ASmartphoneFinishesItsContactsBeforeACancelEndsTheBackup) {
  OpenNewPhone("mav-secure");
  AddContacts({"Ann", "Bob", "Cy"});
  qvsim::Gate gate = On("ReadItem").Nth(2).Hold();
  auto backup = std::async(std::launch::async, [&] {
    return BackUpContents(DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR, DE_SUB_NOTES);
  });
  gate.AwaitArrival();
  EXPECT_EQ(DECancel(session_), QV_OK);
  gate.Release();
  EXPECT_EQ(backup.get(), QV_ERR_CANCELLED);
  EXPECT_EQ(qvsim::Journal("ReadItem").size(), 3u);
  EXPECT_THAT(log_.Get(DE_NOTIFY_BEGIN), ElementsAre(Notice{DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP}));
}

TEST_F(ContentTypeTest, ARefusedLastContactLeavesTheOthersRestored) {
  OpenNewPhone("mav-secure");
  AddContacts({"Ann", "Bob", "Cy"});
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);

  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  On("ValidateVersitData").Nth(3).Fail(1);
  ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), ElementsAre(Notice{kContentRestoreFailure, DE_SUB_CONTACTS, 1}));
  EXPECT_THAT(Results(), ElementsAre(ResultItem{1, DE_SUB_CONTACTS, 2, 2}));
  EXPECT_THAT(ContactNames(kOtherDeviceId), ElementsAre("Ann", "Bob"));
}

TEST_F(ContentTypeTest, ACancelledRestoreCommitsNothing) {
  OpenNewPhone("mav-secure");
  AddContacts({"Ann", "Bob", "Cy"});
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);

  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  AddContacts({"Old"}, kOtherDeviceId);
  qvsim::Gate gate = On("ValidateVersitData").Nth(3).Hold();
  auto restore =
      std::async(std::launch::async, [&] { return RestoreContents(DE_CONTENT_CONTACTS, 1); });
  gate.AwaitArrival();
  EXPECT_EQ(DECancel(session_), QV_OK);
  gate.Release();
  EXPECT_EQ(restore.get(), QV_ERR_CANCELLED);
  DE_OPERATION_RESULT result{DE_OPERATION_RESULT_SIZE};
  EXPECT_EQ(DEGetOperationResult(session_, &result), QV_ERR_NOT_FOUND);
  EXPECT_THAT(ContactNames(kOtherDeviceId), ElementsAre("Old"));
}

TEST_F(ContentTypeTest, ContactsMoveAcrossFamilies) {
  OpenNewPhone("kel-files");
  AddContacts({"Ann", "Bob"});
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  MakePhone("mav-secure", {}, kOtherDeviceId);
  Open(kOtherDeviceId);
  AddContacts({"Old"}, kOtherDeviceId);
  ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS, kClearAll), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(ContactNames(kOtherDeviceId), ElementsAre("Ann", "Bob"));
}

TEST_F(ContentTypeTest, AClearingThatFailsIsToldAndTheContactsStayAsTheyWere) {
  const struct {
    const char* profile;
    const char* refused;  // From the nth call of this name on, these belong to the clearing.
    unsigned nth, times;
  } phones[] = {{"kel-messages", "RUQ_MSG_PB_READ_ENTRY", 1, 3},
                {"kel-files", "GetIDList", 1, 1},
                {"mav-secure", "PimInitialize", 2, 1}};
  for (const auto& phone : phones) {
    SCOPED_TRACE(phone.profile);
    const String source = qvapi::FromUtf8(std::string(phone.profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(phone.profile) + "-2");
    OpenNewPhone(phone.profile, {}, source.c_str());
    AddContacts({"Ann", "Bob"}, source.c_str());
    ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
    OpenNewPhone(phone.profile, {}, target.c_str());
    AddContacts({"Old"}, target.c_str());
    On(phone.refused).Nth(phone.nth).Times(phone.times).Fail(QV_ERR_FAILED);
    ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS, kClearAll), QV_OK);
    const Notices failures = log_.failures();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, kContentRestoreFailure);
    EXPECT_TRUE(QV_FAILED(failures.front().value2));
    EXPECT_EQ(log_.Contents(DE_NOTIFY_FAILURE).front(), DWORD{DE_CONTENT_CONTACTS});
    // Nothing is written beside what could not be cleared.
    EXPECT_THAT(ContactNames(target.c_str()), UnorderedElementsAre("Old"));
  }
}

// The end of the MMS part, alone of all, carries its result.
TEST_F(ContentTypeTest, TheEndOfTheMmsPartCarriesItsResult) {
  OpenNewPhone("mav-secure");
  qvsim::AddSamples(phone(kDeviceId), 2, "sms");
  ASSERT_EQ(BackUpContents(DE_CONTENT_MESSAGES, DE_SUB_SMS), QV_OK);
  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  ASSERT_EQ(RestoreContents(DE_CONTENT_MESSAGES, 0, DE_SUB_SMS | DE_SUB_MMS), QV_OK);
  EXPECT_THAT(log_.Get(DE_NOTIFY_END),
              ElementsAre(Notice{DE_NOTIFY_END | DE_CONTENT_RESTORE, DE_SUB_SMS},
                          Notice{DE_NOTIFY_END | DE_CONTENT_RESTORE, DE_SUB_MMS,
                                 QV_ERR_DEVICE_NOT_SUPPORTED},
                          Notice{DE_NOTIFY_END | DE_CONTENT_RESTORE}));
}

TEST_F(ContentTypeTest, ANoteTooLongForItsRecordIsReportedAndLeftOut) {
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String phone = qvapi::FromUtf8(profile);
    // A feature phone that takes notes of that length.
    OpenNewPhone(profile, {{"calendar.note_text_limits", "0x111,70000"}}, phone.c_str());
    {
      ContentClient notes(phone.c_str(), CA_CONTENT_NOTES);
      for (const size_t length : {size_t{70000}, size_t{5}}) {
        const qvapi::Bstr text(String(length, 'n'));
        CA_DATA_NOTE note{CA_DATA_NOTE_SIZE, text.get()};
        ASSERT_EQ(notes.Write({}, CA_DATA_FORMAT_RECORD, &note), QV_OK);
      }
      ASSERT_EQ(notes.Commit().result, QV_OK);
      ASSERT_EQ(notes.List().items.size(), 2u);
    }
    ASSERT_EQ(BackUpContents(DE_CONTENT_CALENDAR, DE_SUB_NOTES), QV_OK);
    EXPECT_THAT(log_.failures(),
                ElementsAre(Notice{kContentBackupFailure, DE_SUB_NOTES, QV_ERR_INVALID_PARAMETER}));
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    ASSERT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_CALENDAR, nullptr, &count, &find), QV_OK);
    EXPECT_EQ(count, 1u);
    DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
    ASSERT_EQ(DEItemFindGetItem(find, 0, &data), QV_OK);
    EXPECT_EQ(data.length, 5 * sizeof(WCHAR));
    DEFreeItemDataStructure(&data);
    DEItemFindEnd(find);
  }
}

TEST_F(ContentTypeTest, OnlyTheClearingBitClearsTheGroupsOfAFileWithoutThem) {
  QvkBuilder file;
  file.Holds(DE_CONTENT_CONTACTS, 0);
  file.Add(kContactsGuid, 0).U32(0);  // No contacts, and no section of groups.
  PutPcFile("no groups.qvk", file.Build());
  const String path = PcPath("no groups.qvk");
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String phone = qvapi::FromUtf8(profile);
    OpenNewPhone(profile, {}, phone.c_str());
    AddContacts({"Ann"}, phone.c_str());
    AddGroup("Friends", {0}, phone.c_str());
    for (const DWORD clear : {DWORD{1}, kClearAll}) {
      SCOPED_TRACE(clear);
      log_.Clear();
      const DE_BACKUP_OPTIONS what = {
          .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = DE_CONTENT_CONTACTS, .clear_first = clear};
      ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path.c_str()), QV_OK);
      EXPECT_THAT(ContactNames(phone.c_str()), ElementsAre("Ann"));
      if (clear == kClearAll) {
        EXPECT_THAT(log_.failures(), IsEmpty());  // The groups' clearing succeeded.
        EXPECT_THAT(Groups(phone.c_str()), IsEmpty());
      } else {
        EXPECT_THAT(log_.failures(),
                    ElementsAre(Notice{kContentRestoreFailure, 0, QV_ERR_NOT_FOUND}));
        EXPECT_THAT(Groups(phone.c_str()), ElementsAre(std::pair("Friends", Named{"Ann"})));
      }
    }
  }
}

}  // namespace
}  // namespace qvtest
