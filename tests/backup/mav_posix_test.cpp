// The smartphones' own backups when the PC's files fail.
#include "platform/posix/testing.h"
#include "tests/backup/mav_secure_fixture.h"

namespace qvtest {
namespace {

namespace posix = qvapi::posix;

using MavFaultTest = MavSecureTest;

TEST_F(MavFaultTest, AFailedWriteEndsTheSecureBackupAndItsMode) {
  OpenSecurePhone();
  PutData(kContactsOwner, 3, Pattern(200'000));
  struct Case {
    const char16_t* file;
    DWORD error;
    QVRESULT failure, result;
  };
  const Case cases[] = {
      {u".dat", ERROR_DISK_FULL, QV_ERR_OUT_OF_MEMORY, QV_ERR_OUT_OF_MEMORY},
      {u".qvk", ERROR_DISK_FULL, QV_ERR_OUT_OF_MEMORY, QV_ERR_OUT_OF_MEMORY},
      {u".qvk", ERROR_ACCESS_DENIED, QV_ERR_REQUEST_FAILED, QV_OK},
  };
  for (const Case& each : cases) {
    qvsim::ClearJournal();
    qvsim::On("RequestData").Run([&](auto&) {
      posix::FailFileCall(posix::Call::kWriteFile, each.file, each.error, {.times = 1});
    });
    EXPECT_EQ(BackUpPlatform(kAll), each.result);
    EXPECT_EQ(log_.failures().back(), (Notice{kPlatformBackupFailure, 0, each.failure}));
    EXPECT_THAT(Modes(), ElementsAre("2/100", "1/0"));
    EXPECT_THAT(StoredSections(), IsEmpty());
  }
}

// A secure restore opens the file more than once, among them to find what its backup left to the
// user files. Whichever opening fails, the restore fails or restores everything: it never answers
// QV_OK without the files that were left to the user files.
TEST_F(MavFaultTest, NoOpeningOfTheFileFailsUnnoticed) {
  const qvsim::Settings on_card = {{"owner.2000aaaa.drives", "C, E"}};
  OpenSecurePhone(on_card);
  PutPhoneFile(R"(E:\App\song.mp3)", "la la la");
  ASSERT_EQ(BackUpPlatform(kAll | DE_CONTENT_USER_FILES, DE_MEMORY_CARD), QV_OK);
  OpenEmptyPhone(on_card);
  unsigned openings = 0;
  posix::RunBeforeFileCall(posix::Call::kOpenFile, u"Phone.qvk", [&](auto, auto) { ++openings; },
                           {.times = posix::kAlways});
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  posix::ClearFaults();
  ASSERT_GE(openings, 3u);

  for (unsigned failing = 0; failing < openings; ++failing) {
    const String target = qvapi::ToDecimal(failing + 1);
    OpenSecurePhone(on_card, target.c_str());
    posix::FailFileCall(posix::Call::kOpenFile, u"Phone.qvk", ERROR_ACCESS_DENIED,
                        {.after = failing, .times = 1});
    const QVRESULT result = RestorePlatform(kAll);
    posix::ClearFaults();
    if (qvapi::Succeeded(result)) {
      EXPECT_EQ(PhoneFile(R"(E:\App\song.mp3)", target.c_str()), "la la la")
          << "opening " << failing;
    }
  }
}

TEST_F(MavFaultTest, ASectionThatCannotBeCompletedAddsNoContents) {
  OpenSecurePhone();
  PutData(kContactsOwner, 3, "small enough to stay in the buffer");
  qvsim::On("SetBURMode").Nth(2).Run([](auto&) {
    posix::FailFileCall(posix::Call::kWriteFile, u".qvk", ERROR_ACCESS_DENIED, {.times = 1});
  });
  EXPECT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformBackupFailure, 0, QV_ERR_REQUEST_FAILED}}));
  EXPECT_THAT(StoredSections(), IsEmpty());
  EXPECT_EQ(StoredPlatformContents(), 0u);
}

TEST_F(MavFaultTest, ARecordThatCannotBeCopiedIsTakenBack) {
  OpenSecurePhone();
  PutPhoneFile(R"(C:\App\Files\large)", Pattern(5'000'001));
  PutPhoneFile(R"(C:\App\Files\small)", "small");
  PutData(kContactsOwner, 3, "lost");
  PutData(kMessagesOwner, 3, "read at the fourth try");
  posix::FailFileCall(posix::Call::kReadFile, u".dat", ERROR_ACCESS_DENIED, {.times = 1 + 4 + 3});
  EXPECT_EQ(BackUpPlatform(kAll), QV_OK);
  ASSERT_EQ(log_.failures().size(), 2u);
  EXPECT_EQ(log_.failures().back(),
            (Notice{kPlatformBackupFailure, DE_SUB_CONTACTS, QV_ERR_FILE_READ}));

  OpenEmptyPhone();
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(Sent("SupplyData", "uid"), ElementsAre("1000484b"));
  EXPECT_EQ(RestoredData(kMessagesOwner, 3), "read at the fourth try");
  EXPECT_EQ(RestoredFiles(), (FileTree{{"small", "small"}}));
}

TEST_F(MavFaultTest, HalfAFileRecordDropsItsPart) {
  OpenNewPhone("mav-list");
  PutPhoneFile(R"(C:\System\Settings\a)", Pattern(200'000));
  PutPhoneFile(R"(C:\System\Settings\b)", "b");
  qvsim::On("VEXUReadFile").Path(QVTEXT("Settings\\a")).Run([](auto&) {
    posix::FailFileCall(posix::Call::kWriteFile, u".qvk", ERROR_ACCESS_DENIED, {.times = 1});
  });
  EXPECT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
  EXPECT_EQ(log_.failures().at(0), (Notice{kPlatformBackupFailure, 1, QV_ERR_REQUEST_FAILED}));
  EXPECT_THAT(StoredSections(), IsEmpty());
}

}  // namespace
}  // namespace qvtest
