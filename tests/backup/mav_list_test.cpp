#include "peers/backup_requests.h"
#include "peers/vexulink.h"
#include "tests/backup/mav_list_fixture.h"

namespace qvtest {
namespace {

using testing::Contains;

constexpr DWORD kAll = kAllPlatformContents;

class MavListTest : public BackupTest {
 protected:
  MavListTest() {
    OpenNewPhone("mav-list");
    FillListPhone(phone());
  }

  void OpenEmptyPhone() {
    OpenNewPhone("mav-list", kListTarget, kOtherDeviceId);
    qvsim::ClearJournal();
  }

  FileTree Restored(const char* folder) { return PhoneTree(folder, kOtherDeviceId); }

  static std::vector<uint64_t> Requests() {
    std::vector<uint64_t> codes;
    for (const qvsim::Call& call : qvsim::Journal("VEXUWriteFile")) {
      if (call.Text("mime_type") == BACKUP_LIST_MIME_TYPE) {
        codes.push_back(call.Number("attributes"));
      }
    }
    return codes;
  }

  static On Reading(const WCHAR* path) { return On("VEXUReadFile").Path(path); }
};

TEST_F(MavListTest, EveryListedFileIsStoredOnceAndComesBack) {
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(Requests(), ElementsAre(52, 51));
  EXPECT_EQ(StoredSections().size(), 6u);
  EXPECT_EQ(StoredPlatformContents(), 0x100001Fu);
  // The list, twice, and the files of the message stores, which the full image takes.
  EXPECT_EQ(qvsim::Journal("VEXUReadFile").size(), std::size(kStored) + 2 + kMessageStoreFiles);

  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(Requests(), ElementsAre(54, 53));
  EXPECT_EQ(log_.Get().back(), Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE});
  for (const char* path : kStored) EXPECT_EQ(PhoneFile(path, kOtherDeviceId), path);
  for (const char* path : kLeftOut) EXPECT_FALSE(PhoneFile(path, kOtherDeviceId)) << path;
  EXPECT_EQ(phone_files(kOtherDeviceId).File(QVTEXT("C:\\System\\a.set")).modified, SampleTime());
}

TEST_F(MavListTest, NotifiesTheSessionTheContentAndItsParts) {
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  constexpr DWORD kPass = DE_PLATFORM_BACKUP;
  constexpr DWORD kPlainPart = 1, kAtomicPart = 2;  // The sub-sections.
  const Notices expected = {{DE_NOTIFY_START | kPass, 0, 1},
                            {DE_NOTIFY_OPENING | kPass},
                            {DE_NOTIFY_PHONE_BUSY | kPass},
                            {DE_NOTIFY_OPENED | kPass},
                            {DE_NOTIFY_BEGIN | kPass, 0, 2},
                            {DE_NOTIFY_BEGIN | kPass, kPlainPart},
                            {DE_NOTIFY_PROGRESS | kPass, kPlainPart, 50},
                            {DE_NOTIFY_PROGRESS | kPass, kPlainPart, 99},
                            {DE_NOTIFY_END | kPass, kPlainPart},
                            {DE_NOTIFY_BEGIN | kPass, kAtomicPart},
                            {DE_NOTIFY_PROGRESS | kPass, kAtomicPart, 50},
                            {DE_NOTIFY_PROGRESS | kPass, kAtomicPart, 99},
                            {DE_NOTIFY_END | kPass, kAtomicPart},
                            {DE_NOTIFY_END | kPass},
                            {DE_NOTIFY_CLOSING | kPass},
                            {DE_NOTIFY_PHONE_WAITING | kPass},
                            {DE_NOTIFY_CLOSED | kPass}};
  EXPECT_EQ(log_.Get(), expected);
}

TEST_F(MavListTest, TheImageNeedsAllFiveContents) {
  ASSERT_EQ(BackUpPlatform(0x1E), QV_OK);
  EXPECT_EQ(StoredSections().size(), 4u);
}

TEST_F(MavListTest, TheImageTakesDriveDOfAKeyboardPhone) {
  OpenNewPhone("mav-list", {{"device_type", VEXU_DEVICE_MAV_KEYBOARD}, {"memory.E.name", "D:"}},
               kOtherDeviceId);
  phone_files(kOtherDeviceId).Put(QVTEXT("D:\\System\\d"), qvsim::ToBytes("on the card"));
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_THAT(*PcFile(kFile), testing::HasSubstr("on the card"));
  EXPECT_THAT(log_.failures(),
              Contains(Notice{kPlatformBackupFailure, 0, QV_ERR_NOT_FOUND}));  // No messages.
}

TEST_F(MavListTest, ARequiredFileMayBeMissingButNotWithheld) {
  Reading(QVTEXT("Contacts.cdb")).Fail(QV_ERR_FILE_PROTECTED);
  EXPECT_EQ(BackUpPlatform(kAll), QV_ERR_ACCESS_DENIED);
  EXPECT_THAT(Requests(), ElementsAre(52, 51));
  EXPECT_THAT(StoredSections(), IsEmpty());

  Reading(QVTEXT("Contacts.cdb")).Fail(QV_ERR_FILE_NOT_FOUND);
  Reading(QVTEXT("a.ini")).Times(3).Fail(QV_ERR_FILE_BUSY);
  EXPECT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(clock_.pauses(), ElementsAre(1000, 1000, 1000));
  OpenEmptyPhone();
  EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(Restored(R"(C:\System\Book)"), ElementsAre(testing::Key("a.ini")));
}

TEST_F(MavListTest, ACancelEndsThePausesOfABusyPhone) {
  const auto backup_session = [](const qvsim::Call& call) {
    return (call.Number("media") & VEXU_MEDIA_BACKUP_SESSION) != 0;
  };
  const auto file_a = [](const qvsim::Call& call) { return call.path.ends_with(QVTEXT("a.ini")); };
  const struct {
    const char* call;
    std::function<bool(const qvsim::Call&)> is_attempt;
    QVRESULT busy;
    bool restore;
  } cases[] = {
      {"VEXUWriteFile", file_a, QV_ERR_FILE_BUSY, true},  // Before a backup replaces the file.
      {"VEXUOpenFileSystem", backup_session, QV_ERR_FILE_SYSTEM_UNAVAILABLE, false},
      {"VEXUReadFile", file_a, QV_ERR_FILE_BUSY, false},
  };
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  OpenEmptyPhone();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.call);
    // The cancel comes with the phone's answer to the first attempt.
    const auto cancel_with = [&](QVRESULT answer) {
      Open(each.restore ? kOtherDeviceId : kDeviceId);
      qvsim::ClearJournal();
      On(each.call).Where(each.is_attempt).Run([&, answer](auto&) {
        DECancel(session_);
        qvsim::Refuse(answer);
      });
      return each.restore ? RestorePlatform(DE_CONTENT_CONTACTS)
                          : BackUpPlatform(DE_CONTENT_CONTACTS);
    };
    const size_t pauses_before = clock_.pauses().size();
    EXPECT_EQ(cancel_with(each.busy), QV_ERR_CANCELLED);
    EXPECT_EQ(clock_.pauses().size(), pauses_before);
    EXPECT_EQ(std::ranges::count_if(qvsim::Journal(each.call), each.is_attempt), 1);
    // The file is reported as cancelled, as when the cancel stops its transfer, and not as busy.
    const Notices failures = log_.failures();
    EXPECT_THAT(failures, testing::Each(testing::Field(&Notice::value2, testing::Ne(each.busy))));
    EXPECT_EQ(cancel_with(QV_ERR_CANCELLED), QV_ERR_CANCELLED);
    EXPECT_EQ(log_.failures(), failures);
  }
}

TEST_F(MavListTest, AnIncompleteAtomicPartIsDroppedAndThePlainOneStays) {
  const std::pair<std::function<void(const qvsim::Call&)>, QVRESULT> cases[] = {
      {[](auto&) { qvsim::Refuse(QV_ERR_FILE_PROTECTED); }, QV_OK},
      {[](auto&) { qvsim::Refuse(QV_ERR_CONNECTION_FAILED); }, QV_ERR_DEVICE_DISCONNECTED},
      {[&](auto&) { DECancel(session_); }, QV_ERR_CANCELLED},
  };
  OpenEmptyPhone();
  for (const auto& [mishap, result] : cases) {
    Open();
    Reading(QVTEXT("Index\\1")).Run(mishap);
    EXPECT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), result);
    Open(kOtherDeviceId);
    EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
    EXPECT_THAT(log_.Get(), Contains(Notice{DE_NOTIFY_BEGIN | DE_PLATFORM_RESTORE, 0, 1}));
    EXPECT_EQ(Restored(R"(C:\System\Book)").size(), 2u);
    EXPECT_THAT(Restored(R"(C:\System\Index)"), IsEmpty());
  }
}

TEST_F(MavListTest, WhatIsLeftOutIsReported) {
  On("VEXUGetFolderListing").Path(QVTEXT("Post")).Fail(QV_ERR_FOLDER_BUSY);
  EXPECT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformBackupFailure, 1, QV_ERR_FOLDER_BUSY},
                                      {kPlatformBackupFailure, 0, QV_ERR_NOT_FOUND}}));

  qvsim::ClearJournal();
  On("VEXUWriteFile").Fail(QV_ERR_REQUEST_FAILED);
  EXPECT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformBackupFailure, 0, QV_ERR_REQUEST_FAILED}}));
  EXPECT_THAT(Requests(), ElementsAre(52));

  phone_files().Delete(QVTEXT("C:\\System\\backup.xml"));
  EXPECT_EQ(BackUpPlatform(kAll), QV_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformBackupFailure, 0, QV_ERR_FILE_NOT_FOUND}}));
}

TEST_F(MavListTest, ContactsGetNoFoldersAndTheirAtomicPartStopsAtAFailure) {
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  OpenNewPhone("mav-list", {}, kOtherDeviceId);
  EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  std::vector<DWORD> parts;
  for (const Notice& failure : log_.failures()) parts.push_back(failure.value1);
  EXPECT_THAT(parts, ElementsAre(1, 1, 2, 0));
}

// The phone keeps some of its files locked: one that it refuses is reported and passed over, in the
// atomic part too, where any other failure ends the part.
TEST_F(MavListTest, ARestorePassesOverAFileThePhoneRefuses) {
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  OpenEmptyPhone();
  On("VEXUWriteFile").Path(QVTEXT("Book\\a.ini")).Always().Fail(QV_ERR_ACCESS_DENIED);
  On("VEXUWriteFile").Path(QVTEXT("Index\\1")).Always().Fail(QV_ERR_ACCESS_DENIED);
  EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(Restored(R"(C:\System\Book)"), ElementsAre(testing::Key("Contacts.cdb")));
  EXPECT_THAT(Restored(R"(C:\System\Index)"), ElementsAre(testing::Key("2")));
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformRestoreFailure, 1, QV_ERR_ACCESS_DENIED},
                                      {kPlatformRestoreFailure, 2, QV_ERR_ACCESS_DENIED}}));
}

TEST_F(MavListTest, ADamagedSectionWritesNothing) {
  constexpr size_t kForm = 116 + 44, kFolderLength = kForm + 9, kFolder = kFolderLength + 2;
  const std::string no_drive("\\\0\\\0M\0i\0s\0s\0i\0n\0", 16);
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_MESSAGES), QV_OK);
  const std::string good = *PcFile(kFile);
  const auto patched = [&](size_t offset, const std::string& bytes) {
    return Sealed(std::string(good).replace(offset, bytes.size(), bytes));
  };
  const std::pair<std::string, Notices> cases[] = {
      {patched(kForm, "\4"), {{kPlatformRestoreFailure, 0, QV_ERR_BAD_FILE_FORMAT}}},
      {patched(kFolderLength, "\x70"), {{kPlatformRestoreFailure, 0, QV_ERR_FILE_CORRUPT}}},
      {patched(kFolderLength, std::string(2, 0)), {}},
      {patched(kFolder, no_drive), {{kPlatformRestoreFailure, 1, QV_ERR_PATH_NOT_FOUND}}},
      {patched(good.find(std::string("I\0n\0", 4), kFolder), std::string(".\0.\0", 4)),
       {{kPlatformRestoreFailure, 1, QV_ERR_BAD_FILE_NAME}}},
  };
  OpenEmptyPhone();
  for (const auto& [file, failures] : cases) {
    PutPcFile(kFile, file);
    qvsim::ClearJournal();
    EXPECT_EQ(RestorePlatform(DE_CONTENT_MESSAGES), QV_OK);
    EXPECT_EQ(log_.failures(), failures);
    EXPECT_EQ(qvsim::Journal("VEXUWriteFile").size(), 2u);
  }
}

}  // namespace
}  // namespace qvtest
