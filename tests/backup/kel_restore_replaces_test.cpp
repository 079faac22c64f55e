// A platform restore of a feature phone's messages or bookmarks replaces the ones that the phone
// holds: what the backup has is all that is left.
#include "simulator/core/settings/phone_settings.h"
#include "simulator/core/sms/pieces.h"
#include "simulator/core/sms/store.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

class KelRestoreReplacesTest : public BackupTest {
 protected:
  KelRestoreReplacesTest() { OpenNewPhone("kel-messages"); }

  static qvsim::SmsSegment Message(BYTE folder, StringView text) {
    const qvsim::UserData data = qvsim::EncodeText(text);
    return {.folder = folder,
            .type = RUQ_SMS_TYPE_SUBMIT,
            .status = RUQ_SMS_STATUS_UNSENT,
            .scheme = data.scheme,
            .party = qvsim::AddressField(QVTEXT("+4917612345")),
            .user_data_length = data.length,
            .user_data = data.data};
  }

  static std::vector<String> FolderNames(qvsim::SmsStore& store) {
    std::vector<String> names;
    for (const auto& folder : store.Folders()) names.push_back(folder.name);
    return names;
  }
};

TEST_F(KelRestoreReplacesTest, OnlyTheBackupsMessagesAndFoldersAreLeft) {
  qvsim::SmsStore& source = qvsim::SmsStoreOf(phone());
  const WORD backed_up = source.Put(Message(RUQ_SMS_FOLDER_ARCHIVE, QVTEXT("backed up")));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  const std::vector<String> backed_up_folders = FolderNames(source);

  OpenNewPhone("kel-messages", {}, kOtherDeviceId);
  qvsim::SmsStore& target = qvsim::SmsStoreOf(phone(kOtherDeviceId));
  target.Put(Message(RUQ_SMS_FOLDER_ARCHIVE, QVTEXT("older")));
  target.Put(Message(RUQ_SMS_FOLDER_INBOX, QVTEXT("older")));
  const BYTE own_folder = target.CreateFolder(QVTEXT("Only here"));
  target.Put(Message(own_folder, QVTEXT("in it")));
  ASSERT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  EXPECT_EQ(FolderNames(target), backed_up_folders);
  EXPECT_FALSE(target.HasFolder(own_folder));
  EXPECT_THAT(target.Locations(RUQ_SMS_FOLDER_INBOX), IsEmpty());
  const std::vector<WORD> archived = target.Locations(RUQ_SMS_FOLDER_ARCHIVE);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(target.At(RUQ_SMS_FOLDER_ARCHIVE, archived[0])->user_data,
            source.At(RUQ_SMS_FOLDER_ARCHIVE, backed_up)->user_data);
}

TEST_F(KelRestoreReplacesTest, OnlyTheBackupsBookmarksAreLeft) {
  qvsim::SettingsOf(phone()).bookmarks = {
      {.value = 4, .kind = 2, .flag = 1, .title = QVTEXT("News"), .address = QVTEXT("https://a/")}};
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_BOOKMARKS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  OpenNewPhone("kel-messages", {}, kOtherDeviceId);
  qvsim::PhoneSettings& target = qvsim::SettingsOf(phone(kOtherDeviceId));
  target.bookmarks = {
      {.value = 1, .kind = 2, .flag = 1, .title = QVTEXT("Old"), .address = QVTEXT("https://b/")},
      {.value = 9,
       .kind = 2,
       .flag = 1,
       .title = QVTEXT("Older"),
       .address = QVTEXT("https://c/")}};
  ASSERT_EQ(RestorePlatform(DE_CONTENT_BOOKMARKS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());

  ASSERT_EQ(target.bookmarks.size(), 1u);
  EXPECT_EQ(target.bookmarks[0].title, QVTEXT("News"));
  EXPECT_EQ(target.bookmarks[0].address, QVTEXT("https://a/"));
}

}  // namespace
}  // namespace qvtest
