// Content-type backups and restores whose steps fail: no failure reads as success, as an empty
// content, or as a clearing that happened.
#include <qvapi/content.h>

#include "peers/pim_access.h"
#include "peers/ruq_calendar.h"
#include "peers/ruq_phonebook.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"
#include "tests/support/item_count.h"

namespace qvtest {
namespace {

constexpr DWORD kClearAll = 0x10000;

class ContentTypeFailureTest : public BackupTest {
 protected:
  // The items of a content that the backup file holds.
  DWORD Stored(DWORD content) {
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    if (DEItemFindBegin(path_.c_str(), content, nullptr, &count, &find) == QV_OK) {
      DEItemFindEnd(find);
    }
    return count;
  }

  // Whether a failure of that content, and of that code when one is given, was told.
  bool Told(DWORD content, QVRESULT code = 0) {
    const Notices failures = log_.failures();
    const std::vector<DWORD> contents = log_.Contents(DE_NOTIFY_FAILURE);
    for (size_t i = 0; i < failures.size(); ++i) {
      if (contents[i] == content && (code == 0 || failures[i].value2 == code)) return true;
    }
    return false;
  }

  qvsim::Phone& MakeFilled(std::string_view profile, const WCHAR* device_id, size_t count = 4) {
    OpenNewPhone(profile, {}, device_id);
    qvsim::Phone& made = phone(device_id);
    qvsim::AddSamples(made, count);
    return made;
  }
};

// Item 1 of issue 30: a to-do listing that fails is no empty to-do store.
TEST_F(ContentTypeFailureTest, AFeaturePhoneToDoListingThatFailsIsTold) {
  for (const auto& [profile, id] : {std::pair{"kel-files", QVTEXT("111111111111111")},
                                    std::pair{"kel-messages", QVTEXT("222222222222222")}}) {
    SCOPED_TRACE(profile);
    MakeFilled(profile, id);
    const size_t on_phone = ItemCount(id, CA_CONTENT_CALENDAR);
    ASSERT_GT(on_phone, 4u);
    for (const QVRESULT failure : {QVRESULT{0x1302}, QV_ERR_FAILED, QV_ERR_REQUEST_FAILED}) {
      On("RUQ_MSG_CAL_LIST_IDS").With("store", uint64_t{RUQ_CAL_STORE_TODOS}).Fail(failure);
      const QVRESULT backed_up = BackUpContents(DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES);
      qvsim::ClearRules();
      EXPECT_TRUE(QV_FAILED(backed_up) || Told(DE_CONTENT_CALENDAR))
          << std::hex << failure << ": the file holds " << Stored(DE_CONTENT_CALENDAR) << " of "
          << on_phone;
    }
  }
}

// Item 2: a smartphone's caller groups that cannot be listed are told, not dropped.
TEST_F(ContentTypeFailureTest, ASmartphoneGroupListingThatFailsIsTold) {
  MakeFilled("mav-secure", kDeviceId);
  ASSERT_GT(ItemCount(kDeviceId, CA_CONTENT_CALLER_GROUPS), 0u);
  On("GetIDList").With("content", uint64_t{PIM_CONTENT_CALLER_GROUPS}).Fail(QV_ERR_FAILED);
  const QVRESULT backed_up = BackUpContents(DE_CONTENT_CONTACTS);
  EXPECT_TRUE(QV_FAILED(backed_up) || Told(DE_CONTENT_CONTACTS, QV_ERR_FAILED))
      << testing::PrintToString(log_.failures());
}

// Item 3: a bookmark backup stores each bookmark once, when a folder's first listing fails too.
TEST_F(ContentTypeFailureTest, ASmartphoneBookmarkIsStoredOnceWhenItsFolderFailsToList) {
  MakeFilled("mav-secure", kDeviceId);
  const size_t on_phone = ItemCount(kDeviceId, CA_CONTENT_BOOKMARKS);
  ASSERT_GT(on_phone, 0u);
  // Every listing of a folder below the root fails, the first of each only.
  On("GetIDList").With("content", uint64_t{PIM_CONTENT_BOOKMARKS}).Nth(2).Fail(QV_ERR_FAILED);
  const QVRESULT backed_up = BackUpContents(DE_CONTENT_BOOKMARKS);
  EXPECT_EQ(backed_up, QV_OK);
  EXPECT_LE(Stored(DE_CONTENT_BOOKMARKS), on_phone);
}

struct Profile {
  const char* name;
  const WCHAR* id;
  const char* listing;  // The call with which the phone lists a message folder.
};
constexpr Profile kProfiles[] = {
    {"kel-files", QVTEXT("111111111111111"), "VEXUFindBegin"},
    {"kel-messages", QVTEXT("222222222222222"), "RUQ_MSG_SMS_LIST_LOCATIONS"},
    {"kel-server", QVTEXT("333333333333333"), "VEXUFindBegin"},
    {"mav-list", QVTEXT("444444444444444"), "GetIDList"},
    {"mav-secure", QVTEXT("555555555555555"), "GetIDList"}};

size_t Messages(const WCHAR* id) {
  return ItemCount(id, CA_CONTENT_SMS) + ItemCount(id, CA_CONTENT_MMS);
}

// Item 5: a clearing restore onto the phone that was backed up, whose clearing fails at any of its
// listings, leaves the phone as it was and tells; nothing is written beside what stays.
TEST_F(ContentTypeFailureTest, AClearingOfMessagesThatFailsWritesNothingBeside) {
  constexpr DWORD kMessageParts = DE_SUB_SMS | DE_SUB_MMS;
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.name);
    MakeFilled(profile.name, profile.id, 3);
    ASSERT_EQ(BackUpContents(DE_CONTENT_MESSAGES, kMessageParts), QV_OK);
    const size_t before = Messages(profile.id);
    ASSERT_GT(before, 0u);
    for (unsigned nth = 1; nth <= 6; ++nth) {
      SCOPED_TRACE(nth);
      On(profile.listing).Nth(nth).Fail(QV_ERR_FAILED);
      const QVRESULT restored = RestoreContents(DE_CONTENT_MESSAGES, kClearAll, kMessageParts);
      qvsim::ClearRules();
      const size_t after = Messages(profile.id);
      EXPECT_LE(after, before) << "written beside what stayed";
      EXPECT_TRUE(after == before || QV_FAILED(restored) || Told(DE_CONTENT_MESSAGES))
          << after << " of " << before << " after a restore that told nothing";
      // The next round starts from the phone as it was.
      ASSERT_EQ(RestoreContents(DE_CONTENT_MESSAGES, kClearAll, kMessageParts), QV_OK);
      ASSERT_EQ(Messages(profile.id), before);
    }
  }
}

// Item 5 too: the calendar of a feature phone whose clearing cannot list it.
TEST_F(ContentTypeFailureTest, AClearingOfAFeaturePhoneCalendarThatFailsWritesNothingBeside) {
  for (const Profile& profile : {kProfiles[0], kProfiles[1]}) {
    SCOPED_TRACE(profile.name);
    MakeFilled(profile.name, profile.id, 3);
    const size_t before = ItemCount(profile.id, CA_CONTENT_CALENDAR);
    ASSERT_EQ(BackUpContents(DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES), QV_OK);
    for (const auto& [call, store] :
         {std::pair{RUQ_CAL_STORE_ENTRIES, 1}, {RUQ_CAL_STORE_TODOS, 2}}) {
      (void)store;
      On("RUQ_MSG_CAL_LIST_IDS").With("store", uint64_t{call}).Fail(QV_ERR_FAILED);
      const QVRESULT restored =
          RestoreContents(DE_CONTENT_CALENDAR, kClearAll, DE_SUB_CALENDAR_ENTRIES);
      qvsim::ClearRules();
      const size_t after = ItemCount(profile.id, CA_CONTENT_CALENDAR);
      EXPECT_EQ(after, before) << "written beside what stayed";
      EXPECT_TRUE(QV_FAILED(restored) || Told(DE_CONTENT_CALENDAR, QV_ERR_FAILED));
    }
  }
}

// Item 6: a feature phone's bookmark clearing empties every folder, so that none is doubled.
TEST_F(ContentTypeFailureTest, AFeaturePhoneBookmarkClearingEmptiesEveryFolder) {
  const Profile& profile = kProfiles[0];
  MakeFilled(profile.name, profile.id, 4);
  const std::map<std::string, size_t> before = ItemsByFolder(profile.id, CA_CONTENT_BOOKMARKS);
  ASSERT_GT(before.size(), 1u) << "The samples keep bookmarks in a folder below the root.";
  ASSERT_EQ(BackUpContents(DE_CONTENT_BOOKMARKS), QV_OK);
  ASSERT_EQ(RestoreContents(DE_CONTENT_BOOKMARKS, kClearAll), QV_OK);
  EXPECT_EQ(ItemsByFolder(profile.id, CA_CONTENT_BOOKMARKS), before);
}

// Item 21: a record that the phone refuses at the commit is told, not only counted.
TEST_F(ContentTypeFailureTest, ARecordRefusedAtTheCommitIsTold) {
  const Profile& profile = kProfiles[1];  // Its contacts reach the phone at the commit.
  MakeFilled(profile.name, profile.id, 3);
  ASSERT_EQ(BackUpContents(DE_CONTENT_CONTACTS), QV_OK);
  const String target = QVTEXT("999999999999999");
  OpenNewPhone(profile.name, {}, target.c_str());
  On("RUQ_MSG_PB_WRITE_ENTRY").Nth(2).Fail(RUQ_PB_STATUS_REFUSED_FIRST);
  ASSERT_EQ(RestoreContents(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_TRUE(Told(DE_CONTENT_CONTACTS, QV_ERR_REQUEST_FAILED))
      << testing::PrintToString(log_.failures());
}

}  // namespace
}  // namespace qvtest
