// Content-type sections that only a damaged or a foreign file holds, read by the item find and
// the restore.
#include <qvapi/content.h>

#include "backup/handlers/common/content_parts.h"
#include "tests/backup/backup_fixture.h"
#include "tests/backup/qvk_builder.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

constexpr char kAnn[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\nFN:Ann\r\nEND:VCARD\r\n";
constexpr char kBob[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bob\r\nFN:Bob\r\nEND:VCARD\r\n";
constexpr char kEntry[] = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n";

struct Listed {
  DWORD sub;
  std::string location;
  uint64_t time;
  bool operator==(const Listed&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Listed& item) {
    return out << "(0x" << std::hex << item.sub << std::dec << ", " << item.location << ", "
               << item.time << ")";
  }
};

class ContentSectionsTest : public BackupTest {
 protected:
  void Put(const QvkBuilder& file) { PutPcFile(kFile, file.Build()); }

  // The items of a kind, or nothing when the find cannot begin.
  std::vector<Listed> Find(DWORD kind, QVRESULT expected = QV_OK) {
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    EXPECT_EQ(DEItemFindBegin(path_.c_str(), kind, nullptr, &count, &find), expected);
    std::vector<Listed> items;
    for (DWORD i = 0; i < count; ++i) {
      DE_ITEM_INFO info{DE_ITEM_INFO_SIZE};
      EXPECT_EQ(DEItemFindGetInfo(find, i, &info), QV_OK);
      EXPECT_EQ(info.index, i);
      items.push_back({info.sub, qvapi::ToUtf8(qvapi::ViewOf(info.location)),
                       uint64_t{info.time.dwHighDateTime} << 32 | info.time.dwLowDateTime});
      DEFreeItemInfoStructure(&info);
    }
    if (find) {
      EXPECT_EQ(DEItemFindEnd(find), QV_OK);
    }
    return items;
  }

  std::vector<std::string> ContactNames() {
    ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
    std::vector<std::string> names;
    for (const Item& item : client.List().items) {
      names.push_back(client.ReadContact(item).at(0).value);
    }
    return names;
  }
};

// Promises three contacts and holds two, and a calendar after them.
QvkBuilder ShortContacts() {
  QvkBuilder file;
  file.Holds(DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES);
  file.Add(kContactsGuid, 3).U32(3).Versit(kAnn).Versit(kBob);
  file.Add(kCalendarGuid, 1).U32(1).Versit(kEntry);
  return file;
}

TEST_F(ContentSectionsTest, AFindStopsAtTheEndOfASection) {
  Put(ShortContacts());
  EXPECT_THAT(Find(DE_CONTENT_CONTACTS),
              ElementsAre(Listed{DE_SUB_CONTACTS, "", 0}, Listed{DE_SUB_CONTACTS, "", 0}));
  EXPECT_THAT(Find(DE_CONTENT_CALENDAR), ElementsAre(Listed{DE_SUB_CALENDAR_ENTRIES, "", 0}));
}

TEST_F(ContentSectionsTest, ARestoreOfADamagedSectionLeavesThePhoneAlone) {
  OpenNewPhone("mav-secure");
  {
    ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
    ASSERT_EQ(client.WriteContact({{CA_FIELD_SUB_TYPE_FN, "Old"}}), QV_OK);
    ASSERT_EQ(client.Commit().result, QV_OK);
  }
  Put(ShortContacts());
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_CONTACTS,
                                  .clear_first = qvapi::kClearBit};
  EXPECT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
  EXPECT_THAT(log_.failures(), ElementsAre(Notice{kContentRestoreFailure, 0, QV_ERR_FILE_CORRUPT}));
  EXPECT_THAT(ContactNames(), ElementsAre("Old"));
}

// The messages end with the failure of the part that ran last, on a smartphone only when their
// SMS failed too.
TEST_F(ContentSectionsTest, AFailedMessagePartSpeaksForTheMessages) {
  const auto file_with = [](bool sms_damaged, bool mms_damaged) {
    QvkBuilder file;
    file.Holds(DE_CONTENT_MESSAGES, DE_SUB_SMS | DE_SUB_MMS);
    auto& sms = file.Add(kSmsGuid, 1);
    if (sms_damaged) sms.Sub(1).Text("Inbox").U32(2).Versit("BEGIN:VMSG");  // Promises two.
    auto& mms = file.Add(kMmsGuid, 1);
    if (mms_damaged) mms.Sub(1).Text("Inbox").U32(2).U32(44);
    return file;
  };
  const Notice sms_failed{kContentRestoreFailure, DE_SUB_SMS, QV_ERR_FILE_CORRUPT};
  const Notice mms_failed{kContentRestoreFailure, DE_SUB_MMS, QV_ERR_FILE_CORRUPT};
  const Notice messages_failed{kContentRestoreFailure, 0, QV_ERR_FILE_CORRUPT};
  const struct {
    const char* profile;
    bool sms_damaged, mms_damaged;
    DWORD parts;
    std::vector<Notice> failures;
  } kCases[] = {
      {"kel-files", true, false, DE_SUB_SMS, {sms_failed, messages_failed}},
      {"mav-secure", true, false, DE_SUB_SMS, {sms_failed, messages_failed}},
      {"kel-files", false, true, DE_SUB_SMS | DE_SUB_MMS, {mms_failed, messages_failed}},
      {"mav-secure", false, true, DE_SUB_SMS | DE_SUB_MMS, {mms_failed}},
      {"mav-secure",
       true,
       true,
       DE_SUB_SMS | DE_SUB_MMS,
       {sms_failed, mms_failed, messages_failed}},
  };
  int phone = 0;
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message() << test.profile << " " << test.sms_damaged << test.mms_damaged);
    Put(file_with(test.sms_damaged, test.mms_damaged));
    const qvapi::String id = qvapi::FromUtf8("phone " + std::to_string(++phone));
    OpenNewPhone(test.profile, {}, id.c_str());
    log_.Clear();
    const DE_BACKUP_OPTIONS what = {
        .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = DE_CONTENT_MESSAGES, .ct_sub = test.parts};
    EXPECT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
    EXPECT_THAT(log_.failures(), testing::ElementsAreArray(test.failures));
  }
}

TEST_F(ContentSectionsTest, CalendarFoldersAreNumberedAcrossThem) {
  QvkBuilder file;
  file.Holds(DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES);
  auto& calendar = file.Add(kCalendarGuid, 5);
  calendar.Sub(1).Text("Work").U32(3).Versit(kEntry).Versit(kEntry).Versit(kEntry);
  calendar.Sub(2).Text("Home").U32(2).Versit(kEntry).Versit(kEntry);
  Put(file);
  const Listed work{DE_SUB_CALENDAR_ENTRIES, "Work", 0}, home{DE_SUB_CALENDAR_ENTRIES, "Home", 0};
  EXPECT_THAT(Find(DE_CONTENT_CALENDAR), ElementsAre(work, work, work, home, home));
}

TEST_F(ContentSectionsTest, AMultimediaMessageKeepsItsDate) {
  QvkBuilder file;
  file.Holds(DE_CONTENT_MESSAGES, DE_SUB_MMS);
  auto& mms = file.Add(kMmsGuid, 2);
  const auto message = [&](uint16_t year) -> QvkBuilder::Section& {
    mms.U32(44).U32(0).U8(1).U32(12).U32(1).Text("+4912345");
    mms.U32(20).U8(year & 0xFF).U8(year >> 8).U8(5).U8(17).U8(8).U8(30).U8(0).U8(0);
    return mms.U32(0).U32(0).U32(3).Bytes("PDU");
  };
  mms.Sub(1).Text("Inbox").U32(2);
  message(2008);
  message(0);  // No date.
  Put(file);
  const uint64_t time = 128554866000000000;  // 2008-05-17 08:30 UTC.
  EXPECT_THAT(Find(DE_CONTENT_MESSAGES),
              ElementsAre(Listed{DE_SUB_MMS, "Inbox", time}, Listed{DE_SUB_MMS, "Inbox", 0}));
}

TEST_F(ContentSectionsTest, AnOlderClientGetsTheShorterRecord) {
  Put(ShortContacts());
  for (const DWORD version : {DWORD{40}, DWORD{DEAPI_VERSION}}) {
    DEAPI_Terminate(0);
    ASSERT_EQ(DEAPI_Initialize(version, 0), 1u);
    const bool short_form = version == 40;
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    ASSERT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_CONTACTS, nullptr, &count, &find), QV_OK);
    DE_ITEM_INFO info{short_form ? DE_ITEM_INFO_SIZE : DE_ITEM_INFO_SIZE_V1};
    EXPECT_EQ(DEItemFindGetInfo(find, 0, &info), QV_ERR_INVALID_PARAMETER);
    info.size = short_form ? DE_ITEM_INFO_SIZE_V1 : DE_ITEM_INFO_SIZE;
    EXPECT_EQ(DEItemFindGetInfo(find, 0, &info), QV_OK);
    DEFreeItemInfoStructure(&info);
    DE_ITEM_DATA data{0};
    EXPECT_EQ(DEItemFindGetItem(find, 0, &data), QV_ERR_INVALID_PARAMETER);
    EXPECT_EQ(DEItemFindEnd(find), QV_OK);
    EXPECT_EQ(DEItemFindEnd(find), QV_ERR_INVALID_HANDLE);
  }
}

TEST_F(ContentSectionsTest, AFileWithoutTheKindHasNoItems) {
  Put(ShortContacts());
  Find(DE_CONTENT_BOOKMARKS, QV_ERR_NOT_FOUND);
  Find(DE_CONTENT_USER_FILES, QV_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace qvtest
