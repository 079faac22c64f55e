/*
 * Runs whole backups and restores on simulated phones while the disk fills up, a write fails, the
 * time zone is not UTC or the phone is slow to open. Each condition is set up before the step that
 * is to meet it. The outcome is judged by the returned code, the notices heard and what a second
 * phone holds after a restore.
 */
#include <future>

#include "platform/posix/testing.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

using SessionFaultTest = BackupTest;

TEST_F(SessionFaultTest, AFullDiskFailsTheBackupWhereverItStrikes) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\Images\a.jpg)", "hello");
  const size_t size = SampleBackup().size();
  // The last of these is one byte short of the sample's size.
  for (const size_t room : {size_t{50}, size_t{166}, size_t{260}, size - 1}) {
    qvapi::posix::FillDiskAfter(room);
    EXPECT_EQ(BackUp(), QV_ERR_OUT_OF_MEMORY) << room;
    // The fault is lifted and the file removed, so that the next round starts afresh.
    qvapi::posix::ClearFaults();
    DeleteFileW(path_.c_str());
  }
}

TEST_F(SessionFaultTest, AFailedWriteLosesNoFileThatWasStoredBefore) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\a.txt)", "small");
  PutPhoneFile(R"(E:\b.bin)", Pattern(100'000));
  PutPhoneFile(R"(E:\c.txt)", "last");
  // The failure costs b.bin alone: a notice tells of it, and the backup still returns QV_OK.
  qvapi::posix::FailFileCall(qvapi::posix::Call::kWriteFile, u"Phone.qvk", ERROR_WRITE_FAULT,
                             {.after = 1, .times = 1});
  EXPECT_EQ(BackUp(), QV_OK);
  EXPECT_EQ(
      log_.failures(),
      (Notices{{kContentBackupFailure, DE_MEMORY_CARD | DE_VALUE_FILE, QV_ERR_REQUEST_FAILED}}));
  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  EXPECT_EQ(Restore(), QV_OK);
  EXPECT_EQ(PhoneTree("E:", kOtherDeviceId), (FileTree{{"a.txt", "small"}, {"c.txt", "last"}}));
}

TEST_F(SessionFaultTest, FilesKeepTheirTimesOutsideUtc) {
  // Local time is now two hours ahead of UTC. Times restored with that shift would differ from
  // SampleTime.
  qvapi::posix::SetTimeZone({.Bias = -120});
  OpenNewPhone();
  PutPhoneFile(R"(E:\small)", Pattern(2000), {.modified = SampleTime()});
  PutPhoneFile(R"(E:\large)", Pattern(5'000'000), {.modified = SampleTime()});
  ASSERT_EQ(BackUp(), QV_OK);
  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  for (int round = 0; round < 2; ++round) ASSERT_EQ(Restore(), QV_OK);
  const auto files = phone_files(kOtherDeviceId).List(QVTEXT("E:"));
  EXPECT_EQ(files.size(), 2u) << "the second restore has not recognised them";
  for (const auto& file : files) EXPECT_EQ(file.modified, SampleTime());
}

TEST_F(SessionFaultTest, RepeatsTheOpeningNoticeWhileThePhoneIsSlow) {
  OpenNewPhone();
  qvsim::Gate gate = qvsim::On("VEXUOpenFileSystem").Nth(2).Hold();
  auto backup = std::async(std::launch::async, [&] { return BackUp(); });
  gate.AwaitArrival();
  for (int i = 0; i < 3; ++i) clock_.ExpireWait(5000);
  // Must come before the result is asked for, as the backup cannot end while its open is held.
  gate.Release();
  EXPECT_EQ(backup.get(), QV_OK);
  Notices opening = log_.Get(DE_NOTIFY_OPENING);
  opening.resize(3);  // The last time-out may have met the next notification.
  EXPECT_EQ(opening, (Notices{{DE_NOTIFY_OPENING | DE_CONTENT_BACKUP},
                              {DE_NOTIFY_OPENING | DE_CONTENT_BACKUP, 0, 0},
                              {DE_NOTIFY_OPENING | DE_CONTENT_BACKUP, 0, 1}}));
}

}  // namespace
}  // namespace qvtest
