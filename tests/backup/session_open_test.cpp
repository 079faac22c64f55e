// How the phones' own backups wait for a phone whose file system is not ready for a session.
#include "peers/vexulink.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

using testing::Contains;

using SessionOpenTest = BackupTest;

// Only the opens of a backup session, which the media word marks.
std::vector<qvsim::Call> SessionOpens() {
  std::vector<qvsim::Call> opens;
  for (const qvsim::Call& call : qvsim::Journal("VEXUOpenFileSystem")) {
    if (call.Number("media") & VEXU_MEDIA_BACKUP_SESSION) opens.push_back(call);
  }
  return opens;
}

TEST_F(SessionOpenTest, APhoneThatStaysUnreadyIsAskedAFewTimesWithPauses) {
  const struct {
    const char* profile;
    const WCHAR* device_id;
    DWORD contents;
    size_t attempts;
    DWORD pause_ms;
    size_t pauses;  // A backup server pauses after its last attempt too.
  } cases[] = {
      {"kel-server", kDeviceId, DE_CONTENT_CONTACTS, 3, 2000, 3},
      {"mav-list", kOtherDeviceId, DE_CONTENT_CONTACTS, 4, 2000, 3},
      {"mav-secure", QVTEXT("111111111111111"), kAllPlatformContents, 3, 5000, 2},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.profile);
    OpenNewPhone(each.profile, {}, each.device_id);
    qvsim::ClearJournal();
    const size_t pauses_before = clock_.pauses().size();
    qvsim::On("VEXUOpenFileSystem")
        .Where([](const qvsim::Call& call) {
          return (call.Number("media") & VEXU_MEDIA_BACKUP_SESSION) != 0;
        })
        .Always()
        .Fail(QV_ERR_FILE_SYSTEM_UNAVAILABLE);

    BackUpPlatform(each.contents);
    EXPECT_EQ(SessionOpens().size(), each.attempts);
    const std::vector<DWORD> pauses = clock_.pauses();
    EXPECT_THAT(std::vector(pauses.begin() + pauses_before, pauses.end()),
                Contains(each.pause_ms).Times(each.pauses));
    EXPECT_THAT(log_.failures(),
                Contains(testing::Field(&Notice::value2, QV_ERR_FILE_SYSTEM_UNAVAILABLE)));
    qvsim::ClearRules();
  }
}

}  // namespace
}  // namespace qvtest
