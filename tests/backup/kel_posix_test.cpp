// A feature phone's own backup when the PC's backup file fails.
#include "platform/posix/testing.h"
#include "simulator/core/calendar/calendar.h"
#include "simulator/core/phonebook/phonebook.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/time_zones.h"

namespace qvtest {
namespace {

namespace posix = qvapi::posix;
using testing::Contains;

using KelFaultTest = BackupTest;

TEST_F(KelFaultTest, AFailedWriteDropsTheContentAndAFullDiskTheBackup) {
  OpenNewPhone("kel-messages");
  qvsim::PhonebookOf(phone()).Put({.fields = {{.code = RUQ_PB_FIELD_NAME, .text = u"Ann"}}});
  qvsim::CalendarOf(phone()).Put(
      {.store = RUQ_CAL_STORE_TODOS,
       .fields = {{.id = RUQ_CAL_FIELD_KIND, .number = RUQ_CAL_STORE_TODOS},
                  {.id = RUQ_CAL_FIELD_TEXT1, .text = String(u"to do")}}});
  const std::pair<DWORD, QVRESULT> cases[] = {{ERROR_DISK_FULL, QV_ERR_OUT_OF_MEMORY},
                                              {ERROR_ACCESS_DENIED, QV_ERR_REQUEST_FAILED}};
  for (const auto& [error, failure] : cases) {
    qvsim::On("RUQ_MSG_PB_SESSION_END").Run([&](auto&) {
      posix::FailFileCall(posix::Call::kWriteFile, u".qvk", error, {.times = 1});
    });
    const QVRESULT result = BackUpPlatform(DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR);
    EXPECT_THAT(log_.failures(), Contains(Notice{kPlatformBackupFailure, 0, failure}));
    // A full disk ends the backup; another failed write only the content.
    if (failure == QV_ERR_OUT_OF_MEMORY) {
      EXPECT_EQ(result, failure);
    } else {
      EXPECT_EQ(result, QV_OK);
      EXPECT_EQ(StoredPlatformContents(), DE_CONTENT_CALENDAR);
    }
    posix::ClearFaults();
  }
}

// The file keeps a phone file's time in UTC, and the phone takes a written one as local time: in
// any zone, restore after restore, the file keeps the time it had.
TEST_F(KelFaultTest, ARestoredFileKeepsItsTimeInEveryZone) {
  constexpr char kPath[] = R"(C:\predefmenuapps\predefmolbaxen\c.txt)";
  const FILETIME modified = UtcTime(2024, 3, 1, 12);
  OpenNewPhone("kel-files");
  for (const TIME_ZONE_INFORMATION& zone : {kCentralEurope, kUtc, kOneHourEast}) {
    qvapi::posix::SetTimeZone(zone);
    PutPhoneFile(kPath, "text", {.modified = modified});
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(BackUpPlatform(DE_CONTENT_SETTINGS), QV_OK);
      ASSERT_EQ(RestorePlatform(DE_CONTENT_SETTINGS), QV_OK);
      const FILETIME now = phone_files().File(qvapi::FromUtf8(kPath)).modified;
      EXPECT_EQ(std::pair(now.dwHighDateTime, now.dwLowDateTime),
                std::pair(modified.dwHighDateTime, modified.dwLowDateTime))
          << zone.Bias << " " << round;
    }
  }
}

}  // namespace
}  // namespace qvtest
