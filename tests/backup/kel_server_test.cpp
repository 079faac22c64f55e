#include <cstring>

#include "backup/core/file/sections.h"
#include "peers/backup_requests.h"
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/settings/phone_settings.h"
#include "tests/backup/kel_fixture.h"

namespace qvtest {
namespace {

using testing::Contains;
using testing::Not;

constexpr DWORD kAll = 0x1F;

class KelServerTest : public BackupTest {
 protected:
  KelServerTest() {
    OpenNewPhone("kel-server");
    FillServerPhone(phone());
  }

  void AddContact(StringView name, StringView device_id = kDeviceId) {
    qvsim::PhonebookField field{.code = RUQ_PB_FIELD_NAME, .text = String(name)};
    qvsim::PhonebookOf(phone(device_id)).Put({.fields = {field}});
  }

  std::vector<String> ContactNames(StringView device_id) {
    std::vector<String> names;
    for (const auto& entry : qvsim::PhonebookOf(phone(device_id)).All(RUQ_PB_MEMORY_PHONE)) {
      names.push_back(entry.Field(RUQ_PB_FIELD_NAME)->text);
    }
    return names;
  }

  void OpenEmptyPhone(const qvsim::Settings& overrides = {}) {
    OpenNewPhone("kel-server", overrides, kOtherDeviceId);
    qvsim::ClearJournal();
  }

  // The names of the files written to and read from the backup server, in order.
  static std::vector<std::string> ServerCalls() {
    std::vector<std::string> calls;
    for (const qvsim::Call& call : qvsim::Journal()) {
      const bool transfer = call.name == "VEXUReadFile" || call.name == "VEXUWriteFile";
      if (transfer && call.Text("mime_type") == BACKUP_SERVER_MIME_TYPE) {
        calls.push_back(call.name.substr(4, 4) + " " + qvapi::ToUtf8(call.Text("name")));
      }
    }
    return calls;
  }

  // The format word of a section of the backup file.
  DWORD SectionFormat(const GUID& section) {
    const std::string file = *PcFile(kFile);
    const std::string guid(reinterpret_cast<const char*>(&section), sizeof section);
    const size_t at = file.find(guid);
    if (at == std::string::npos) return 0;
    DWORD format = 0;
    std::memcpy(&format, file.data() + at + 28, sizeof format);
    return format;
  }
};

// Without its callback a session could be neither followed nor cancelled.
TEST_F(KelServerTest, ASessionWhoseCallbackIsRefusedEndsBeforeAnyRequest) {
  On("VEXURegisterFSCallback").Fail(QV_ERR_FAILED);
  qvsim::ClearJournal();
  BackUpPlatform(kAll);
  EXPECT_THAT(ServerCalls(), IsEmpty());
  EXPECT_THAT(log_.failures(), Contains(testing::Field(&Notice::value2, QV_ERR_FAILED)));
}

TEST_F(KelServerTest, TheApplicationsComeWithTheSettings) {
  qvsim::PhoneSettings& settings = qvsim::SettingsOf(phone());
  settings.setting_sets = {
      {.value = 2, .reserved1 = 0x102, .reserved_bytes1 = {1, 2}, .text = QVTEXT("Operator")}};
  settings.item_lists = {{.flag = 0, .name = QVTEXT("Favourites"), .slots = {1, 0xFF}}};
  settings.items[1] = {.values = {1, 2, 3, 4}, .number = 7, .text = QVTEXT("News")};
  settings.active_group = 2;
  settings.groups[2] = {{.id = 5, .kind = 1, .number = 3, .text = QVTEXT("Silent")}};
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_APPLICATIONS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(ServerCalls(), ElementsAre("Writ backup.start", "Read settings.obj",
                                         "Read applications.obj", "Writ backup.stop"));
  EXPECT_EQ(SectionFormat(qvapi::kPlatformSettingsSection), 2u);
  EXPECT_EQ(SectionFormat(qvapi::kPlatformOtherDataSection), 2u);
  EXPECT_THAT(log_.Get(), Contains(Notice{DE_NOTIFY_PHONE_BUSY | DE_PLATFORM_BACKUP}));
  EXPECT_THAT(log_.Get(), Contains(Notice{DE_NOTIFY_PHONE_WAITING | DE_PLATFORM_BACKUP}));
  EXPECT_EQ(CheckFile(), QV_OK);

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(ServerCalls(), ElementsAre("Writ restore.start", "Writ settings.obj",
                                         "Writ applications.obj", "Writ restore.stop"));
  EXPECT_EQ(PhoneFile(R"(C:\predefomadm\profile.cfg)", kOtherDeviceId), "settings");
  EXPECT_EQ(PhoneFile(R"(C:\predefjava\predefcollections\game.jar)", kOtherDeviceId), "jar");
  EXPECT_EQ(log_.Get().back(), Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE});
  // The phone's own settings, not only the files of its accounts.
  const qvsim::PhoneSettings& restored = qvsim::SettingsOf(phone(kOtherDeviceId));
  ASSERT_EQ(restored.setting_sets.size(), 1u);
  EXPECT_EQ(restored.setting_sets[0].text, QVTEXT("Operator"));
  EXPECT_EQ(restored.setting_sets[0].reserved_bytes1, (qvsim::Bytes{1, 2}));
  ASSERT_EQ(restored.item_lists.size(), 1u);
  EXPECT_EQ(restored.item_lists[0].slots, (qvsim::Bytes{1, 0xFF}));
  ASSERT_EQ(restored.items.count(1), 1u);
  EXPECT_EQ(restored.items.at(1).text, QVTEXT("News"));
  EXPECT_EQ(restored.items.at(1).number, 7u);
  EXPECT_EQ(restored.active_group, 2);
  ASSERT_EQ(restored.groups.count(2), 1u);
  EXPECT_EQ(restored.groups.at(2).at(0).text, QVTEXT("Silent"));
}

TEST_F(KelServerTest, ContactsGoBackIntoThePhonebook) {
  AddContact(QVTEXT("Bob"));
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_EQ(StoredPlatformContents() & kAll, kAll);

  OpenEmptyPhone();
  AddContact(QVTEXT("Zed"), kOtherDeviceId);
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_THAT(ContactNames(kOtherDeviceId), ElementsAre(QVTEXT("Ann"), QVTEXT("Bob")));
}

TEST_F(KelServerTest, ARestoreOfBookmarksAloneNeedsNoNotice) {
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  ASSERT_EQ(RestorePlatform(DE_CONTENT_BOOKMARKS), QV_OK);
  EXPECT_THAT(log_.Get(), Not(Contains(Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE})));
}

TEST_F(KelServerTest, ARefusedRestoreTellsWhetherMemoryRanOut) {
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  phone().Set({{"backup_server.stop_answer", uint64_t{QV_ERR_BACKUP_SERVER_FAILED}}});
  const std::pair<uint64_t, QVRESULT> cases[] = {{199'999, QV_ERR_DEVICE_MEMORY_LOW},
                                                 {200'000, QV_ERR_BACKUP_SERVER_FAILED}};
  for (const auto& [free, expected] : cases) {
    phone_files().SetFreeBytes(QVTEXT("DEV"), free);
    EXPECT_EQ(RestorePlatform(kAll), expected) << free;
    EXPECT_THAT(log_.Get(), Not(Contains(Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE})));
    EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformRestoreFailure, 0, expected}));
  }
}

TEST_F(KelServerTest, ACancelStopsTheReadButNotTheStopRequest) {
  On("VEXUReadFile").With("name", String(QVTEXT("calendar.obj"))).Run([&](auto&) {
    DECancel(session_);
  });
  EXPECT_EQ(BackUpPlatform(kAll), QV_ERR_CANCELLED);
  EXPECT_EQ(ServerCalls().back(), "Writ backup.stop");
  EXPECT_EQ(StoredPlatformContents() & kAll, DE_CONTENT_CONTACTS);
}

TEST_F(KelServerTest, ADamagedObjectIsReportedAndNotWritten) {
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  std::string file = *PcFile(kFile);
  const GUID& section = qvapi::kPlatformContactsSection;
  const size_t at = file.find(std::string(reinterpret_cast<const char*>(&section), sizeof section));
  file[at + 44] = 1;  // The form byte.
  PutPcFile(kFile, Sealed(file));

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(),
              ElementsAre(Notice{kPlatformRestoreFailure, 1, QV_ERR_FILE_CORRUPT},
                          Notice{kPlatformRestoreFailure, 0, QV_ERR_FILE_CORRUPT}));
  EXPECT_THAT(ServerCalls(), ElementsAre("Writ restore.start", "Writ restore.stop"));
}

TEST_F(KelServerTest, AnUnnamedApplicationsObjectIsSkipped) {
  OpenEmptyPhone({{"property.0x808004.Backup#BackupContent", "Settings=settings.obj"}});
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS | DE_CONTENT_APPLICATIONS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(ServerCalls(),
              ElementsAre("Writ backup.start", "Read settings.obj", "Writ backup.stop"));
}

TEST_F(KelServerTest, AContentThatTheServerDoesNotNameIsNotFound) {
  // The applications count only when they are asked for by their own bit.
  const std::pair<const char*, DWORD> cases[] = {{"Settings=settings.obj", DE_CONTENT_CONTACTS},
                                                 {"Applications=apps.obj", DE_CONTENT_SETTINGS}};
  const WCHAR* const devices[] = {kOtherDeviceId, QVTEXT("111111111111111")};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    OpenNewPhone("kel-server", {{"property.0x808004.Backup#BackupContent", cases[i].first}},
                 devices[i]);
    qvsim::ClearJournal();
    EXPECT_EQ(BackUpPlatform(cases[i].second), QV_OK);  // The session drops the code.
    EXPECT_THAT(ServerCalls(), IsEmpty());
    EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformBackupFailure, 0, QV_ERR_NOT_FOUND}));
  }
}

// The description of the server phone, for an older smartphone.
qvsim::Settings OlderSmartphone(uint64_t platform) {
  const qvsim::Profile server = qvsim::Profile::Named("kel-server");
  qvsim::Settings settings = {{"platform_value", platform}};
  for (const std::string& key : server.KeysBeginningWith("property.0x")) {
    settings.emplace_back(key, qvapi::ToUtf8(server.Text(key)));
  }
  return settings;
}

TEST_F(KelServerTest, OlderSmartphonesUseTheirServerWhenTheyDescribeIt) {
  OpenNewPhone("mav-list", OlderSmartphone(17), kOtherDeviceId);
  phone_files(kOtherDeviceId).Put(QVTEXT("C:\\predefomadm\\profile.cfg"), qvsim::ToBytes("x"));
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_EQ(SectionFormat(qvapi::kPlatformSettingsSection), 2u);

  OpenNewPhone("mav-list", OlderSmartphone(29), QVTEXT("111111111111111"));
  qvsim::ClearJournal();
  EXPECT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);  // The session drops the code.
  EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformBackupFailure, 0, QV_ERR_NOT_FOUND}));
  EXPECT_THAT(ServerCalls(), IsEmpty());
}

}  // namespace
}  // namespace qvtest
