#include <cstring>
#include <map>

#include "backup/core/file/sections.h"
#include "simulator/core/calendar/calendar.h"
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/samples.h"
#include "simulator/core/settings/phone_settings.h"
#include "simulator/core/sms/store.h"
#include "tests/backup/kel_fixture.h"

namespace qvtest {
namespace {

using qvsim::PhonebookEntry;
using qvsim::PhonebookField;
using testing::Contains;
using testing::Not;

constexpr size_t kSectionHeaderSize = 44;

class KelHandlerTest : public BackupTest {
 protected:
  explicit KelHandlerTest(std::string_view profile = "kel-messages") {
    OpenNewPhone(profile, kPhonebook);
  }

  qvsim::Phonebook& book(StringView device_id = kDeviceId) {
    return qvsim::PhonebookOf(phone(device_id));
  }

  void OpenEmptyPhone(std::string_view profile = "kel-messages") {
    OpenNewPhone(profile, kPhonebook, kOtherDeviceId);
    qvsim::ClearJournal();
  }

  // Where the data of a section of the backup file begin, and how long they are.
  std::pair<size_t, size_t> SectionData(const GUID& section) {
    const std::string file = *PcFile(kFile);
    const size_t at =
        file.find(std::string(reinterpret_cast<const char*>(&section), sizeof section));
    if (at == std::string::npos) return {0, 0};
    uint64_t size = 0;
    std::memcpy(&size, file.data() + at + sizeof section, sizeof size);
    return {at + kSectionHeaderSize, size - (kSectionHeaderSize - sizeof section)};
  }

  std::string ContactsData() {
    const auto [at, size] = SectionData(qvapi::kPlatformContactsSection);
    return size ? PcFile(kFile)->substr(at, size) : std::string();
  }

  // Sealed again, so that the restore reaches the section's own checks.
  void ChangeFileByte(size_t offset, char value) {
    std::string file = *PcFile(kFile);
    file[offset] = value;
    PutPcFile(kFile, Sealed(file));
  }

  static bool Sent(const char* message) { return !qvsim::Journal(message).empty(); }
};

TEST_F(KelHandlerTest, AContactIsStoredFieldByFieldWithItsNamesLast) {
  PhonebookField address = {.code = RUQ_PB_FIELD_POSTAL};
  address.postal[0] = QVTEXT("S");
  address.postal[3] = QVTEXT("C");
  PhonebookField number = Text(RUQ_PB_FIELD_NUMBER, QVTEXT("12"));
  number.number_kind = RUQ_PB_NUMBER_MOBILE;
  book().Put(
      {.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("A B")), Text(RUQ_PB_FIELD_LAST_NAME, QVTEXT("B")),
                  address, Text(RUQ_PB_FIELD_FIRST_NAME, QVTEXT("A")), number}});

  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  constexpr uint8_t kExpected[] = {0x01, 0x01, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05,
                                   0x4B, 0x01, 0x00, 0x53, 0x00, 0x4E, 0x01, 0x00, 0x43, 0x00,
                                   0x0B, 0x03, 0x02, 0x00, 0x31, 0x00, 0x32, 0x00, 0x46, 0x01,
                                   0x00, 0x41, 0x00, 0x47, 0x01, 0x00, 0x42, 0x00};
  EXPECT_EQ(ContactsData(), std::string(std::begin(kExpected), std::end(kExpected)));
  EXPECT_EQ(CheckFile(), QV_OK);

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  const std::vector<PhonebookEntry> restored = book(kOtherDeviceId).All(RUQ_PB_MEMORY_PHONE);
  ASSERT_EQ(restored.size(), 1u);
  const PhonebookEntry& contact = restored[0];
  EXPECT_EQ(contact.Field(RUQ_PB_FIELD_FIRST_NAME)->text, QVTEXT("A"));
  EXPECT_EQ(contact.Field(RUQ_PB_FIELD_LAST_NAME)->text, QVTEXT("B"));
  EXPECT_EQ(contact.Field(RUQ_PB_FIELD_NUMBER)->number_kind, RUQ_PB_NUMBER_MOBILE);
  EXPECT_EQ(contact.Field(RUQ_PB_FIELD_POSTAL)->postal[3], QVTEXT("C"));
  EXPECT_EQ(contact.Field(RUQ_PB_FIELD_NAME), nullptr);
}

TEST_F(KelHandlerTest, AMemberJoinsItsGroupUnderTheGroupsNumber) {
  for (const WORD number : {1, 2, 5}) {
    book().Put({.fields = {Text(RUQ_PB_FIELD_NAME,
                                qvapi::Concat(QVTEXT("group "), qvapi::ToDecimal(number)))},
                .memory = RUQ_PB_MEMORY_GROUPS,
                .location = number});
  }
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("member")),
                         {.code = RUQ_PB_FIELD_GROUP, .number = 5}}});
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_EQ(book(kOtherDeviceId).All(RUQ_PB_MEMORY_GROUPS).size(), 3u);
  const auto contacts = book(kOtherDeviceId).All(RUQ_PB_MEMORY_PHONE);
  ASSERT_EQ(contacts.size(), 1u);
  ASSERT_NE(contacts[0].Field(RUQ_PB_FIELD_GROUP), nullptr);
  EXPECT_EQ(contacts[0].Field(RUQ_PB_FIELD_GROUP)->number, 5u);
}

TEST_F(KelHandlerTest, APictureIsStoredAsItsFileOrAsItsPath) {
  const PhonebookField picture = book().AddFile(qvsim::ToBytes("jpeg"));
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann")), picture}});
  const std::string path = qvapi::ToUtf8(*book().FilePath(picture.number));
  const auto stored = [&] {
    EXPECT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
    return ContactsData();
  };
  EXPECT_NE(stored().find("jpeg"), std::string::npos);

  phone_files().Delete(qvapi::FromUtf8(path));  // A missing file: an empty record.
  const std::string empty = stored();
  EXPECT_NE(empty.find(std::string("\x33\x00\x00", 3)), std::string::npos);

  phone_files().DeleteFolder(QVTEXT("C:\\predefcontacts"));  // A missing folder: its path.
  const std::string marked = stored();
  EXPECT_NE(marked.find(std::string("\xFE\x33", 2)), std::string::npos);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  const auto restored = book(kOtherDeviceId).All(RUQ_PB_MEMORY_PHONE);
  ASSERT_EQ(restored.size(), 1u);
  ASSERT_NE(restored[0].Field(RUQ_PB_FIELD_PICTURE), nullptr);
  EXPECT_EQ(restored[0].Field(RUQ_PB_FIELD_PICTURE)->number, 0u);
}

TEST_F(KelHandlerTest, ADamagedContactsSectionLeavesThePhoneAlone) {
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann"))}});
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  const size_t data = SectionData(qvapi::kPlatformContactsSection).first;
  const std::string original = *PcFile(kFile);

  struct Damage {
    size_t offset;
    char value;
    QVRESULT reported;
  };
  const Damage cases[] = {{0, 9, QV_ERR_BAD_FILE_FORMAT},  // The form byte.
                          {5, 2, QV_ERR_FILE_CORRUPT}};    // The entry count.
  for (const Damage& damage : cases) {
    PutPcFile(kFile, original);
    ChangeFileByte(data + damage.offset, damage.value);
    qvsim::ClearJournal();
    EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
    EXPECT_THAT(log_.failures(), ElementsAre(Notice{kPlatformRestoreFailure, 0, damage.reported}));
    EXPECT_FALSE(Sent("RUQ_MSG_PB_DELETE_ENTRY"));
    EXPECT_EQ(book().Count(RUQ_PB_MEMORY_PHONE), 1u);
  }
}

TEST_F(KelHandlerTest, ACancelDropsTheContactsSection) {
  for (const StringView name : {QVTEXT("Ann"), QVTEXT("Bob"), QVTEXT("Cy")}) {
    book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, name)}});
  }
  On("RUQ_MSG_PB_READ_ENTRY").Nth(2).Run([&](auto&) { DECancel(session_); });
  EXPECT_EQ(BackUpPlatform(0x1F), QV_ERR_CANCELLED);
  EXPECT_EQ(SectionData(qvapi::kPlatformContactsSection).second, 0u);
}

TEST_F(KelHandlerTest, ALostPhoneEndsThePass) {
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann"))}});
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Bob"))}});
  On("RUQ_MSG_PB_READ_ENTRY").Nth(2).Unplug();
  EXPECT_EQ(BackUpPlatform(0x1F), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_THAT(log_.failures(),
              Contains(Notice{kPlatformBackupFailure, 0, QV_ERR_DEVICE_DISCONNECTED}));
  EXPECT_EQ(SectionData(qvapi::kPlatformContactsSection).second, 0u);
}

TEST_F(KelHandlerTest, APhoneWithoutContactsGivesASectionOfItsFormByte) {
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_EQ(ContactsData(), std::string(1, '\x01'));
}

TEST_F(KelHandlerTest, StatusesMapByTheTable) {
  // Through the contact count, whose failure the content reports.
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann"))}});
  const std::pair<QVRESULT, QVRESULT> cases[] = {{RUQ_PB_STATUS_NO_ENTRY, QV_ERR_NOT_FOUND},
                                                 {RUQ_PB_STATUS_BAD_FIELD, QV_ERR_UNKNOWN},
                                                 {0x130D, QV_ERR_UNKNOWN},  // Listed nowhere.
                                                 {RUQ_PB_STATUS_BUSY, QV_ERR_DEVICE_BLOCKED},
                                                 {QV_ERR_FILE_READ, QV_ERR_FILE_READ}};
  for (const auto& [status, result] : cases) {
    On("RUQ_MSG_PB_GET_ENTRY_COUNT").Fail(status);
    BackUpPlatform(DE_CONTENT_CONTACTS);
    EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformBackupFailure, 1, result})) << status;
  }
}

TEST_F(KelHandlerTest, EveryCalendarStoreComesBack) {
  qvsim::Calendar& calendar = qvsim::CalendarOf(phone());
  calendar.Put(CalendarEntry(RUQ_CAL_STORE_ENTRIES, QVTEXT("meeting")));
  calendar.Put(CalendarEntry(RUQ_CAL_STORE_TODOS, QVTEXT("to do")));
  calendar.Put(CalendarEntry(RUQ_CAL_STORE_NOTES, QVTEXT("note")));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CALENDAR), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenEmptyPhone();
  qvsim::Calendar& other = qvsim::CalendarOf(phone(kOtherDeviceId));
  other.Put(CalendarEntry(RUQ_CAL_STORE_ENTRIES, QVTEXT("replaced")));
  ASSERT_EQ(RestorePlatform(DE_CONTENT_CALENDAR), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  for (const auto& [store, text] : {std::pair{RUQ_CAL_STORE_ENTRIES, QVTEXT("meeting")},
                                    std::pair{RUQ_CAL_STORE_TODOS, QVTEXT("to do")},
                                    std::pair{RUQ_CAL_STORE_NOTES, QVTEXT("note")}}) {
    const std::vector<DWORD> ids = other.Ids(store);
    ASSERT_EQ(ids.size(), 1u) << int{store};
    const qvsim::CalendarEntry entry = *other.Find(ids[0]);
    EXPECT_EQ(entry.Field(RUQ_CAL_FIELD_TEXT1)->text, String(text));
    EXPECT_EQ(entry.Field(RUQ_CAL_FIELD_START)->date.second, 30);
    EXPECT_EQ(entry.Field(RUQ_CAL_FIELD_START)->date.zone_offset, 60u);
    EXPECT_EQ(entry.Field(0xFF01), nullptr);  // Not a field that the section keeps.
  }
}

// A store that cannot be listed is reported, unless the phone says that it is empty.
TEST_F(KelHandlerTest, AnUnlistedCalendarStoreIsReported) {
  qvsim::CalendarOf(phone()).Put(CalendarEntry(RUQ_CAL_STORE_TODOS, QVTEXT("to do")));
  const std::pair<QVRESULT, Notices> cases[] = {
      {RUQ_CAL_STATUS_EMPTY, {}},
      {RUQ_CAL_STATUS_NO_ENTRY, {}},
      {RUQ_SMS_STATUS_NO_LOCATION, {Notice{kPlatformBackupFailure, 1, QV_ERR_INVALID_PARAMETER}}}};
  for (const auto& [status, reported] : cases) {
    SCOPED_TRACE(status);
    On("RUQ_MSG_CAL_LIST_IDS").Nth(1).Fail(status);
    ASSERT_EQ(BackUpPlatform(DE_CONTENT_CALENDAR), QV_OK);
    EXPECT_EQ(log_.failures(), reported);
  }
}

TEST_F(KelHandlerTest, AnEmptyCalendarStoreHasNoSubSection) {
  qvsim::CalendarOf(phone()).Put(CalendarEntry(RUQ_CAL_STORE_TODOS, QVTEXT("to do")));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CALENDAR), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  const auto [at, size] = SectionData(qvapi::kPlatformCalendarSection);
  const std::string data = PcFile(kFile)->substr(at, size);
  EXPECT_EQ(data.substr(0, 6), std::string("\x01\x13\x03\x00\x00\x02", 6));  // Only store 2.
  EXPECT_EQ(data.find(std::string("\x12\x03\x00\x00", 4)), std::string::npos);
}

qvsim::SmsSegment Template(WORD location, StringView text) {
  const qvsim::UserData data = qvsim::EncodeText(text);
  return {.folder = RUQ_SMS_FOLDER_TEMPLATES,
          .location = location,
          .type = RUQ_SMS_TYPE_SUBMIT,
          .status = RUQ_SMS_STATUS_UNSENT,
          .scheme = data.scheme,
          .party = qvsim::AddressField(QVTEXT("+4917612345")),
          .user_data_length = data.length,
          .user_data = data.data};
}

TEST_F(KelHandlerTest, ShortMessagesComeBackIntoTheirFolders) {
  qvsim::AddSamples(phone(), 6, "messages/sms");
  qvsim::SmsStore& store = qvsim::SmsStoreOf(phone());
  store.Put(Template(17, QVTEXT("template")));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_EQ(log_.Get(DE_NOTIFY_BEGIN).at(0),
            (Notice{DE_NOTIFY_BEGIN | DE_PLATFORM_RESTORE, 0, 1}));  // At least one step.
  qvsim::SmsStore& restored = qvsim::SmsStoreOf(phone(kOtherDeviceId));
  const auto names = [](qvsim::SmsStore& from) {
    std::vector<String> folders;
    for (const auto& folder : from.Folders()) folders.push_back(folder.name);
    return folders;
  };
  EXPECT_EQ(names(restored), names(store));
  for (const auto& folder : store.Folders()) {
    const std::vector<WORD> before = store.Locations(folder.code);
    const std::vector<WORD> after = restored.Locations(folder.code);
    ASSERT_EQ(after.size(), before.size()) << int{folder.code};
    for (size_t i = 0; i < before.size(); ++i) {
      const qvsim::SmsSegment was = *store.At(folder.code, before[i]);
      const qvsim::SmsSegment is = *restored.At(folder.code, after[i]);
      EXPECT_EQ(is.user_data, was.user_data);
      EXPECT_EQ(is.party, was.party);
      EXPECT_EQ(is.time_stamp, was.time_stamp);
      EXPECT_EQ(is.type, was.type);
      // The restore writes the sent ones as stored, which the phone keeps as sent.
      EXPECT_EQ(is.status, folder.code == RUQ_SMS_FOLDER_SENT ? RUQ_SMS_STATUS_SENT : was.status);
    }
  }
  EXPECT_EQ(restored.Locations(RUQ_SMS_FOLDER_TEMPLATES), std::vector<WORD>{17});
}

TEST_F(KelHandlerTest, AMessageGoesBackWithEveryRunOfItsRecord) {
  qvsim::SmsSegment kept = Template(17, QVTEXT("template"));
  kept.centre = qvsim::AddressField(QVTEXT("+491710760000"));
  kept.kept1 = {1, 2, 3};
  kept.kept2 = {4, 5};
  qvsim::SmsStore& store = qvsim::SmsStoreOf(phone());
  store.Put(kept);
  qvsim::SmsSegment sent = Template(0, QVTEXT("sent"));
  sent.folder = RUQ_SMS_FOLDER_SENT;
  sent.status = RUQ_SMS_STATUS_SENT;
  store.Put(sent);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  std::map<uint64_t, qvsim::Call> writes;
  for (const qvsim::Call& call : qvsim::Journal("RUQ_MSG_SMS_WRITE")) {
    writes.emplace(call.Number("folder"), call);
  }
  ASSERT_EQ(writes.size(), 2u);
  const qvsim::Call& placed = writes.at(RUQ_SMS_FOLDER_TEMPLATES);
  EXPECT_EQ(placed.Number("location"), 17u);
  EXPECT_EQ(placed.Number("centre_kind"), RUQ_SMS_SLOT_CENTRE);
  EXPECT_EQ(placed.Data("kept1"), kept.kept1);
  EXPECT_EQ(placed.Data("kept2"), kept.kept2);
  EXPECT_EQ(placed.Data("party"), kept.party);
  EXPECT_EQ(placed.Data("user_data"), kept.user_data);
  EXPECT_EQ(writes.at(RUQ_SMS_FOLDER_SENT).Number("location"), 0u);
  EXPECT_EQ(writes.at(RUQ_SMS_FOLDER_SENT).Number("storage"), 1u);
  const auto restored = qvsim::SmsStoreOf(phone(kOtherDeviceId)).At(RUQ_SMS_FOLDER_TEMPLATES, 17);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->kept1, kept.kept1);
  EXPECT_EQ(restored->kept2, kept.kept2);
  EXPECT_EQ(restored->centre, kept.centre);
}

// The stored folder number is asked for; the messages follow the number that the phone gives.
TEST_F(KelHandlerTest, AUserFolderKeepsItsMessagesUnderTheNumberThePhoneGives) {
  qvsim::SmsStore& store = qvsim::SmsStoreOf(phone());
  store.CreateFolder(QVTEXT("First"));
  const BYTE code = store.CreateFolder(QVTEXT("Second"));
  store.DeleteFolder(RUQ_SMS_FIRST_USER_FOLDER);
  qvsim::SmsSegment message = Template(0, QVTEXT("kept"));
  message.folder = code;
  store.Put(message);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);

  for (const auto& [renumbered, device] :
       {std::pair(false, kOtherDeviceId), std::pair(true, QVTEXT("353918057312706"))}) {
    SCOPED_TRACE(renumbered);
    OpenNewPhone("kel-messages", {{"sms.folders_renumbered", renumbered ? "1" : "0"}}, device);
    qvsim::ClearJournal();
    ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
    const auto creates = qvsim::Journal("RUQ_MSG_SMS_CREATE_FOLDER");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Number("code"), code);
    const BYTE given = renumbered ? RUQ_SMS_FIRST_USER_FOLDER : code;
    EXPECT_EQ(qvsim::SmsStoreOf(phone(device)).Locations(given).size(), 1u);
  }
}

TEST_F(KelHandlerTest, ADamagedMessagesSectionLeavesThePhoneAlone) {
  qvsim::SmsStoreOf(phone()).Put(Template(1, QVTEXT("template")));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  // The named folders counted there run past the section's end.
  ChangeFileByte(SectionData(qvapi::kPlatformMessagesSection).first + 1, 0x7F);
  qvsim::ClearJournal();
  EXPECT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(),
              ElementsAre(Notice{kPlatformRestoreFailure, 0, QV_ERR_FILE_CORRUPT}));
  EXPECT_FALSE(Sent("RUQ_MSG_SMS_DELETE"));
  EXPECT_EQ(qvsim::SmsStoreOf(phone()).Locations(RUQ_SMS_FOLDER_TEMPLATES).size(), 1u);
}

TEST_F(KelHandlerTest, AnUnreadableMessageIsReportedAndSkipped) {
  qvsim::SmsStore& store = qvsim::SmsStoreOf(phone());
  for (WORD location = 1; location <= 5; ++location) {
    store.Put(Template(location, QVTEXT("template")));
  }
  On("RUQ_MSG_SMS_READ").Nth(4).Fail(RUQ_SMS_STATUS_NO_LOCATION);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(),
              ElementsAre(Notice{kPlatformBackupFailure, 1, QV_ERR_INVALID_PARAMETER}));

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_EQ(qvsim::SmsStoreOf(phone(kOtherDeviceId)).Locations(RUQ_SMS_FOLDER_TEMPLATES),
            (std::vector<WORD>{1, 2, 3, 5}));
}

// The phone takes UCS-2 user data only as whole characters, as many octets as the length says.
TEST_F(KelHandlerTest, AMessageThatThePhoneRefusesIsReportedAndTheOthersGoBack) {
  qvsim::SmsStore& store = qvsim::SmsStoreOf(phone());
  store.Put(Template(1, QVTEXT("first")));
  qvsim::SmsSegment broken = Template(2, QVTEXT("\u4E2D\u6587"));  // Cut within a character.
  broken.user_data.resize(3);
  broken.user_data_length = 3;
  store.Put(broken);
  store.Put(Template(3, QVTEXT("third")));
  qvsim::SmsSegment sent = Template(0, QVTEXT("sent"));
  sent.folder = RUQ_SMS_FOLDER_SENT;
  store.Put(sent);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenEmptyPhone();
  EXPECT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  // The phone's status 0x208 is one that the status table does not name.
  EXPECT_THAT(log_.failures(), ElementsAre(Notice{kPlatformRestoreFailure, 1, QV_ERR_UNKNOWN},
                                           Notice{kPlatformRestoreFailure, 0, QV_ERR_FAILED}));
  qvsim::SmsStore& restored = qvsim::SmsStoreOf(phone(kOtherDeviceId));
  EXPECT_EQ(restored.Locations(RUQ_SMS_FOLDER_TEMPLATES), (std::vector<WORD>{1, 3}));
  EXPECT_THAT(restored.Locations(RUQ_SMS_FOLDER_SENT), SizeIs(1));
}

TEST_F(KelHandlerTest, AnEmptyTemplatePlaceIsSkippedSilently) {
  qvsim::Settings listing = kPhonebook;
  listing.emplace_back("sms.template_places", 4);
  OpenNewPhone("kel-messages", listing, QVTEXT("353918057312706"));
  qvsim::SmsStore& store = qvsim::SmsStoreOf(phone(QVTEXT("353918057312706")));
  store.Put(Template(2, QVTEXT("second")));
  store.Put(Template(4, QVTEXT("fourth")));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_EQ(qvsim::SmsStoreOf(phone(kOtherDeviceId)).Locations(RUQ_SMS_FOLDER_TEMPLATES),
            (std::vector<WORD>{2, 4}));
}

TEST_F(KelHandlerTest, ALostPhoneKeepsTheContentsBeforeIt) {
  FillWholePhone(phone());
  On("RUQ_MSG_SMS_READ").Nth(3).Unplug();
  EXPECT_EQ(BackUpPlatform(0x1F), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(StoredPlatformContents(), DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR);
}

// A content's failure that the phone itself gives is reported, and the backup goes on with the
// next content; one that tells of a broken link or a phone it does not understand ends the pass.
TEST_F(KelHandlerTest, AFeaturePhoneBackupEndsWhereItsLinkFails) {
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann"))}});
  qvsim::CalendarOf(phone()).Put(CalendarEntry(RUQ_CAL_STORE_TODOS, QVTEXT("to do")));
  const struct {
    QVRESULT failure;
    bool goes_on;
    QVRESULT result;  // Of the operation, which ends at less than the pass.
  } cases[] = {{QV_ERR_ACCESS_DENIED, true, QV_OK},
               {QV_ERR_INVALID_STRING, true, QV_OK},
               {QV_ERR_BACKUP_SERVER_REFUSED, true, QV_OK},
               {RUQ_PB_STATUS_BAD_FIELD, false, QV_OK},  // Unknown to the pass.
               {QV_ERR_CONNECTION_REFUSED, false, QV_OK},
               {QV_ERR_FILE_READ, false, QV_OK},
               {QV_ERR_INVALID_HANDLE, false, QV_ERR_INVALID_HANDLE},
               {QV_ERR_OUT_OF_MEMORY, false, QV_ERR_OUT_OF_MEMORY}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.failure);
    On("RUQ_MSG_PB_GET_ENTRY_COUNT").Fail(each.failure);
    EXPECT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR), each.result);
    if (QV_FAILED(each.result)) continue;
    EXPECT_EQ(StoredPlatformContents(), each.goes_on ? DWORD{DE_CONTENT_CALENDAR} : 0u);
  }
}

// Once a content is back, the restore succeeds although a later content ends it, unless the phone
// went away; with none back, that content's failure is the restore's.
TEST_F(KelHandlerTest, ARestoreWithAContentBackSucceedsUnlessThePhoneWentAway) {
  FillWholePhone(phone());
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR), QV_OK);
  const struct {
    DWORD contents;
    bool unplugged;
    QVRESULT result;
  } cases[] = {
      {DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR, false, QV_OK},
      {DE_CONTENT_CALENDAR, false, QV_ERR_ACCESS_DENIED},
      {DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR, true, QV_ERR_DEVICE_DISCONNECTED},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(&each - cases);
    const String target = qvapi::ToDecimal(&each - cases + 1);
    OpenNewPhone("kel-messages", kPhonebook, target.c_str());
    if (each.unplugged) {
      On("RUQ_MSG_CAL_WRITE_ENTRY").Nth(1).Unplug();
    } else {
      On("RUQ_MSG_CAL_WRITE_ENTRY").Nth(1).Fail(QV_ERR_ACCESS_DENIED);
    }
    EXPECT_EQ(RestorePlatform(each.contents), each.result);
    const QVRESULT ended = each.unplugged ? QV_ERR_DEVICE_DISCONNECTED : QV_ERR_ACCESS_DENIED;
    EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformRestoreFailure, 0, ended}));
  }
}

// The phone's own status drops the messages section, and the contents after it are stored.
TEST_F(KelHandlerTest, AFolderThatCannotBeListedDropsOnlyTheMessages) {
  FillWholePhone(phone());
  On("RUQ_MSG_SMS_LIST_LOCATIONS").Nth(1).Fail(RUQ_SMS_STATUS_NO_FOLDER);
  ASSERT_EQ(BackUpPlatform(0x1F), QV_OK);
  EXPECT_EQ(StoredPlatformContents() & 0x1F, 0x1Fu & ~DWORD{DE_CONTENT_MESSAGES});
  const Notices failures = log_.failures();
  ASSERT_GE(failures.size(), 2u);
  EXPECT_THAT(std::vector(failures.begin(), failures.begin() + 2),
              ElementsAre(Notice{kPlatformBackupFailure, 1, RUQ_SMS_STATUS_NO_FOLDER},
                          Notice{kPlatformBackupFailure, 0, RUQ_SMS_STATUS_NO_FOLDER}));
}

TEST_F(KelHandlerTest, TheWholePhoneComesBack) {
  FillWholePhone(phone());
  ASSERT_EQ(BackUpPlatform(0x1F), QV_OK);
  EXPECT_EQ(CheckFile(), QV_OK);
  EXPECT_EQ(StoredPlatformContents() & 0x1F, 0x1Fu);
  const Notices notices = log_.Get();
  ASSERT_GE(notices.size(), 5u);
  EXPECT_EQ(notices[0], (Notice{DE_NOTIFY_START | DE_PLATFORM_BACKUP, 0, 5}));
  EXPECT_EQ(notices[1], Notice{DE_NOTIFY_OPENING | DE_PLATFORM_BACKUP});
  EXPECT_EQ(notices[2], Notice{DE_NOTIFY_OPENED | DE_PLATFORM_BACKUP});
  // The contents 1, 2, 8, 0x10 and 4 begin in this order, each with its number of steps.
  std::vector<DWORD> steps;
  for (const Notice& begin : log_.Get(DE_NOTIFY_BEGIN)) {
    if (begin.value1 == 0) steps.push_back(begin.value2);
  }
  EXPECT_THAT(steps, ElementsAre(2, 3, 1, 1, 15));
  EXPECT_EQ(notices[notices.size() - 2], Notice{DE_NOTIFY_CLOSING | DE_PLATFORM_BACKUP});
  EXPECT_EQ(notices.back(), Notice{DE_NOTIFY_CLOSED | DE_PLATFORM_BACKUP});

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(0x1F), QV_OK);
  const Notices restored = log_.Get();
  EXPECT_THAT(std::vector(restored.end() - 3, restored.end()),
              ElementsAre(Notice{DE_NOTIFY_CLOSING | DE_PLATFORM_RESTORE},
                          Notice{DE_NOTIFY_CLOSED | DE_PLATFORM_RESTORE},
                          Notice{DE_NOTIFY_RESTORE_SETTLED | DE_PLATFORM_RESTORE}));
  qvsim::Phone& other = phone(kOtherDeviceId);
  EXPECT_EQ(qvsim::PhonebookOf(other).Count(RUQ_PB_MEMORY_PHONE), 1u);
  EXPECT_EQ(qvsim::PhonebookOf(other).All(RUQ_PB_MEMORY_GROUPS).size(), 2u);
  EXPECT_EQ(qvsim::CalendarOf(other).Ids(RUQ_CAL_STORE_NOTES).size(), 1u);
  EXPECT_EQ(qvsim::SmsStoreOf(other).Locations(RUQ_SMS_FOLDER_INBOX),
            qvsim::SmsStoreOf(phone()).Locations(RUQ_SMS_FOLDER_INBOX));

  const qvsim::PhoneSettings& was = qvsim::SettingsOf(phone());
  const qvsim::PhoneSettings& is = qvsim::SettingsOf(other);
  ASSERT_EQ(is.bookmarks.size(), 1u);
  EXPECT_EQ(is.bookmarks[0].address, was.bookmarks[0].address);
  EXPECT_EQ(is.bookmarks[0].flag, 1);
  ASSERT_EQ(is.setting_sets.size(), 1u);
  EXPECT_EQ(is.setting_sets[0].text, QVTEXT("Internet"));
  EXPECT_EQ(is.setting_sets[0].reserved_bytes1, was.setting_sets[0].reserved_bytes1);
  EXPECT_EQ(is.setting_trailer, was.setting_trailer);
  // The user's list comes back with its items at the first slots.
  ASSERT_EQ(is.item_lists.size(), 1u);
  EXPECT_EQ(is.item_lists[0].slots, (qvsim::Bytes{0, 1}));
  ASSERT_EQ(is.items.size(), 2u);
  EXPECT_EQ(is.items.at(1).text, QVTEXT("second"));
  EXPECT_EQ(is.items.at(1).values, (std::array<BYTE, 4>{5, 9, 7, 0}));
  EXPECT_EQ(is.active_group, 2);
  ASSERT_EQ(is.groups.count(2), 1u);
  ASSERT_EQ(is.groups.at(2).size(), 2u);
  EXPECT_EQ(is.groups.at(2)[0].number, 30u);
  EXPECT_EQ(is.groups.at(2)[1].text, QVTEXT("ring"));
}

class KelFilesTest : public KelHandlerTest {
 protected:
  KelFilesTest() : KelHandlerTest("kel-files") {}

  static constexpr char kFolder[] = R"(C:\predefmenuapps\predefmolbaxen\)";

  void Put(const std::string& path) { PutPhoneFile(kFolder + path, path); }
};

TEST_F(KelFilesTest, AFolderComesBackAsItsBackupHeldIt) {
  for (const char* path : {"a.jar", "c.txt", R"(sub\b.jar)", R"(sub\deep\d.txt)"}) Put(path);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  const std::string file = *PcFile(kFile);
  const auto has = [&](qvapi::StringView name) {
    return file.find(std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2)) !=
           std::string::npos;
  };
  EXPECT_TRUE(has(QVTEXT("c.txt")));
  EXPECT_TRUE(has(QVTEXT("b.jar")));
  EXPECT_FALSE(has(QVTEXT("a.jar")));
  EXPECT_FALSE(has(QVTEXT("d.txt")));

  Put("new.txt");
  Put(R"(sub\new.jar)");
  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  FileTree expected = {{"a.jar", "a.jar"},
                       {"c.txt", "c.txt"},
                       {"sub/b.jar", R"(sub\b.jar)"},
                       {"sub/deep/d.txt", R"(sub\deep\d.txt)"}};
  EXPECT_EQ(PhoneTree(kFolder), expected);
}

// The mirror delete knows the restored files whatever the case of their stored folders.
TEST_F(KelFilesTest, AFolderStoredInOtherCaseKeepsItsFiles) {
  for (const char* path : {"c.txt", R"(sub\b.jar)"}) Put(path);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  std::string file = *PcFile(kFile);
  const auto utf16 = [](std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  const std::string lower = utf16(u"predefmolbaxen"), upper = utf16(u"PREDEFMOLBAXEN");
  for (size_t at = file.find(lower); at != std::string::npos; at = file.find(lower, at)) {
    file.replace(at, lower.size(), upper);
  }
  PutPcFile(kFile, Sealed(file));

  Put("new.txt");
  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  FileTree expected = {{"c.txt", "c.txt"}, {"sub/b.jar", R"(sub\b.jar)"}};
  EXPECT_EQ(PhoneTree(kFolder), expected);
}

// A file that the phone refused to take back is kept as the phone had it.
TEST_F(KelFilesTest, AFolderWithAFileThatCouldNotBeWrittenDeletesNothing) {
  for (const char* path : {"a.txt", "b.txt"}) Put(path);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  Put("new.txt");
  qvsim::On("VEXUWriteFile").Path(QVTEXT("b.txt")).Fail(QV_ERR_FILE_PROTECTED);
  log_.Clear();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  EXPECT_THAT(log_.failures(),
              testing::Contains(testing::Field(&Notice::value2, QV_ERR_FILE_PROTECTED)));
  FileTree expected = {{"a.txt", "a.txt"}, {"b.txt", "b.txt"}, {"new.txt", "new.txt"}};
  EXPECT_EQ(PhoneTree(kFolder), expected);
}

// A list that an empty record ends before its count deletes nothing.
TEST_F(KelFilesTest, AFolderListThatEndsEarlyDeletesNothing) {
  for (const char* path : {"c.txt", R"(sub\b.jar)"}) Put(path);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  std::string file = *PcFile(kFile);
  const std::u16string_view name = u"b.jar";
  const size_t name_at =
      file.find(std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2)) - 2;
  // The folder string of that record ends where its name begins.
  size_t folder_at = std::string::npos;
  for (uint16_t length = 1; length < 200 && folder_at == std::string::npos; ++length) {
    const size_t at = name_at - 2 - size_t{length} * 2;
    uint16_t stored = 0;
    std::memcpy(&stored, file.data() + at, sizeof stored);
    if (stored == length) folder_at = at;
  }
  ASSERT_NE(folder_at, std::string::npos);
  file[folder_at] = file[folder_at + 1] = 0;
  PutPcFile(kFile, Sealed(file));

  Put("new.txt");
  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  FileTree expected = {{"c.txt", "c.txt"}, {"new.txt", "new.txt"}, {"sub/b.jar", R"(sub\b.jar)"}};
  EXPECT_EQ(PhoneTree(kFolder), expected);
}

TEST_F(KelFilesTest, MasksAreCaseSensitiveAndLookAtTheExtension) {
  for (const char* path : {"a.jar", "b.JAR", "jar", R"(x\keep.txt)"}) Put(path);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  const std::string file = *PcFile(kFile);
  EXPECT_NE(file.find(std::string("b\0.\0J\0A\0R\0", 10)), std::string::npos);
  EXPECT_EQ(file.find(std::string("a\0.\0j\0a\0r\0", 10)), std::string::npos);
}

TEST_F(KelFilesTest, SomeFoldersKeepOnlyTheirWritableSubFolders) {
  PutPhoneFile(R"(C:\predefmenuapps\predefemail\e.txt)", "e");
  PutPhoneFile(R"(C:\predefmenuapps\predefemail\marked\m.txt)", "m");
  PutPhoneFile(R"(C:\predefmenuapps\predefemail\plain\p.txt)", "p");
  phone_files().SetDetails(QVTEXT("C:\\predefmenuapps\\predefemail\\plain"),
                           {.attributes = VEXU_ATTRIBUTE_READ});
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  const std::string file = *PcFile(kFile);
  EXPECT_NE(file.find(std::string("m\0.\0t\0x\0t\0", 10)), std::string::npos);
  EXPECT_EQ(file.find(std::string("p\0.\0t\0x\0t\0", 10)), std::string::npos);

  // The restore leaves what lies in the folders that the backup did not take.
  PutPhoneFile(R"(C:\predefmenuapps\predefemail\marked\new.txt)", "new");
  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  EXPECT_FALSE(PhoneFile(R"(C:\predefmenuapps\predefemail\marked\new.txt)"));
  EXPECT_EQ(PhoneFile(R"(C:\predefmenuapps\predefemail\plain\p.txt)"), "p");
}

// A file that the phone keeps does not keep the restore from emptying the folders below it.
TEST_F(KelFilesTest, ASettingsFileThatStaysLeavesTheSubFoldersCleared) {
  PutPhoneFile(R"(C:\predefomadm\sub\b.cfg)", "b");
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  PutPhoneFile(R"(C:\predefomadm\sub\stale.cfg)", "stale");
  On("VEXUDeleteFile").Path(QVTEXT("predefomadm\\account.cfg")).Fail(QV_ERR_FILE_BUSY);

  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  EXPECT_EQ(PhoneFile(R"(C:\predefomadm\sub\b.cfg)"), "b");
  EXPECT_FALSE(PhoneFile(R"(C:\predefomadm\sub\stale.cfg)"));
}

// A restore opens the phone's files only when it is to write messages as files.
TEST_F(KelFilesTest, OnlyAMessageRestoreNeedsThePhonesFiles) {
  book().Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann"))}});
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  OpenEmptyPhone("kel-files");
  On("VEXUOpenFileSystem").Always().Fail(QV_ERR_ACCESS_DENIED);

  EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_EQ(book(kOtherDeviceId).All(RUQ_PB_MEMORY_PHONE).size(), 1u);

  book(kOtherDeviceId).Clear(RUQ_PB_MEMORY_PHONE);
  RestorePlatform(DE_CONTENT_CONTACTS, DE_SUB_SMS);
  EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformRestoreFailure, 0, QV_ERR_ACCESS_DENIED}));
  EXPECT_THAT(book(kOtherDeviceId).All(RUQ_PB_MEMORY_PHONE), IsEmpty());
}

TEST_F(KelFilesTest, MessagesAndBookmarksComeBackAsFiles) {
  PutPhoneFile(R"(C:\predefmessages\1\a.msg)", "a");
  PutPhoneFile(R"(C:\predefmessages\3\sub\b.msg)", "b");
  PutPhoneFile(R"(C:\predefmessages\2\draft.msg)", "never stored");
  PutPhoneFile(R"(C:\predefbookmarks\bookmarks\start.url)", "https://example.org/");
  PutPhoneFile(R"(C:\predefbookmarks\bookmarks\work\w.url)", "w");
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenEmptyPhone("kel-files");
  PutPhoneFile(R"(C:\predefmessages\2\old.msg)", "emptied");
  PutPhoneFile(R"(C:\predefbookmarks\bookmarks\old.url)", "cleared");
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_TRUE(Sent("RUQ_MSG_FT_RELOAD_STORE"));
  const FileTree messages = {{"1/a.msg", "a"}, {"3/sub/b.msg", "b"}};
  EXPECT_EQ(PhoneTree(R"(C:\predefmessages)", kOtherDeviceId), messages);
  const FileTree bookmarks = {{"start.url", "https://example.org/"}, {"work/w.url", "w"}};
  EXPECT_EQ(PhoneTree(R"(C:\predefbookmarks\bookmarks)", kOtherDeviceId), bookmarks);
}

TEST_F(KelFilesTest, NumberedMessageFoldersMoveIntoThisPhonesMessages) {
  PutPhoneFile(R"(C:\predefmessages\1\a.msg)", "a");
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  OpenNewPhone("kel-files", {{"folder.Messages", R"(C:\msgs\)"}}, kOtherDeviceId);
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_EQ(PhoneFile(R"(C:\msgs\1\a.msg)", kOtherDeviceId), "a");
}

TEST_F(KelFilesTest, AnEmptyMessageSettingsFolderFailsTheMessages) {
  phone_files().Delete(QVTEXT("C:\\predefhiddenfolder\\umo_msg_platform\\settings\\store.cfg"));
  PutPhoneFile(R"(C:\predefmessages\1\a.msg)", "a");
  EXPECT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);  // The session drops the code.
  EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformBackupFailure, 2, QV_ERR_NOT_FOUND}));
  EXPECT_EQ(StoredPlatformContents() & DE_CONTENT_MESSAGES, 0u);
}

}  // namespace
}  // namespace qvtest
