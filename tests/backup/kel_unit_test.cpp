#include <gtest/gtest.h>

#include "backup/handlers/kel/pass.h"
#include "backup/handlers/kel/phone_files.h"
#include "peers/ruq_phonebook.h"

namespace qvtest {
namespace {

using namespace qvapi;

TEST(KelMasks, MatchByTheWholeNameOrTheTextAroundTheLastDot) {
  constexpr StringView kApplications[] = {QVTEXT("*.jar"), QVTEXT("readme"), QVTEXT("game.*")};
  const std::pair<StringView, bool> cases[] = {
      {QVTEXT("a.jar"), true},        {QVTEXT("b.JAR"), false},  // Case counts.
      {QVTEXT("jar"), false},         {QVTEXT("x.tar.jar"), true}, {QVTEXT("readme"), true},
      {QVTEXT("readme.txt"), false},  {QVTEXT("game.sav"), true},  {QVTEXT("game"), false},
      {QVTEXT("my.game.sav"), false},
  };
  for (const auto& [name, matches] : cases) {
    EXPECT_EQ(MatchesMask(name, kApplications), matches) << ToUtf8(name);
  }
  EXPECT_FALSE(MatchesMask(QVTEXT("a.jar"), {}));
}

TEST(KelStatuses, MapByTheTableAndPassTheLibrarysCodes) {
  const std::pair<QVRESULT, QVRESULT> cases[] = {
      {0, QV_OK},
      {RUQ_PB_STATUS_BUSY, QV_ERR_DEVICE_BLOCKED},
      {814, QV_ERR_ENTRY_REFUSED},
      {RUQ_PB_STATUS_NO_ENTRY, QV_ERR_NOT_FOUND},
      {RUQ_PB_STATUS_BAD_FIELD, QV_ERR_UNKNOWN},
      {837, QV_ERR_MESSAGE_UNREADABLE},
      {0x1307, QV_ERR_NO_MORE_ITEMS},
      {0x130D, QV_ERR_UNKNOWN},
      {0x3E0B, QV_ERR_UNKNOWN},
      {0x3F09, QV_ERR_DEVICE_MEMORY_LOW},
      {0x8004360A, QV_ERR_DEVICE_DISCONNECTED},
      {QV_ERR_FILE_READ, QV_ERR_FILE_READ},
      {0x80070005, 0x80070005},
  };
  for (const auto& [status, result] : cases) EXPECT_EQ(MapKelStatus(status), result) << status;
}

}  // namespace
}  // namespace qvtest
