// A backup onto the path of an earlier one.
#include "platform/posix/testing.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

namespace posix = qvapi::posix;

// Each backup goes to target_, the same path in a PC folder of its own, so a listing of that
// folder shows the backup and anything stray left beside it.
class EarlierBackupTest : public BackupTest {
 protected:
  QVRESULT BackUpContacts() {
    log_.Clear();
    const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, DE_CONTENT_CONTACTS};
    return DEBackup(session_, DE_PLATFORM_BACKUP, &what, target_.c_str());
  }

  String target_;
};

// The earlier file stays byte for byte until a new one has succeeded, which then takes its place;
// nothing else is left beside it.
TEST_F(EarlierBackupTest, StaysUntilTheNewOneHasSucceeded) {
  // Three contacts go into the earlier file. It is kept in memory as a listing of the folder,
  // names and contents, to compare with after each failed run.
  OpenNewPhone("kel-messages");
  qvsim::AddSamples(phone(), 3, "contacts");
  target_ = MakePcFolder("out") + QVTEXT("/Phone.qvk");
  ASSERT_EQ(BackUpContacts(), QV_OK);
  const FileTree earlier = PcTree("out");
  ASSERT_EQ(earlier.size(), 1u);

  const struct {
    const char* what;
    std::function<void()> fault;
    QVRESULT result;
  } cases[] = {
      {"a cancel",
       [&] { qvsim::On("RUQ_MSG_PB_SESSION_END").Run([&](auto&) { DECancel(session_); }); },
       QV_ERR_CANCELLED},
      {"a full disk",
       [&] {
         // The write fault is armed only once the phone gets this request, so earlier writes
         // succeed and the disk fills up in the middle of a backup. It fails a single write.
         qvsim::On("RUQ_MSG_PB_SESSION_END").Run([&](auto&) {
           posix::FailFileCall(posix::Call::kWriteFile, u".qvk", ERROR_DISK_FULL, {.times = 1});
         });
       },
       QV_ERR_OUT_OF_MEMORY},
      {"a lost phone", [&] { qvsim::On("RUQ_MSG_PB_SESSION_END").Unplug(); },
       QV_ERR_DEVICE_DISCONNECTED},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    test.fault();
    EXPECT_EQ(BackUpContacts(), test.result);
    posix::ClearFaults();
    EXPECT_EQ(PcTree("out"), earlier);
    // Only the lost phone was unplugged, but reconnecting after each case gives the next one, and
    // the backup after the loop, a working session.
    phone().Plug();
    Open();
  }

  // A fourth contact makes the new backup differ from the earlier one, so an unequal listing
  // proves that the file was replaced.
  qvsim::AddSamples(phone(), 1, "contacts");
  ASSERT_EQ(BackUpContacts(), QV_OK);
  const FileTree later = PcTree("out");
  ASSERT_EQ(later.size(), 1u);
  EXPECT_NE(later, earlier);
  EXPECT_EQ(DECheckFileIntegrity(target_.c_str(), nullptr), QV_OK);
}

}  // namespace
}  // namespace qvtest
