// Temporary copies of phone data in the shared temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frame/pc_file.h"
#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

TEST(TemporaryFileTest, IsReadableByItsUserAlone) {
  const qvtest::Sandbox sandbox;
  TemporaryFile file;
  ASSERT_EQ(file.Create(QVTEXT("TFR"), QVTEXT(".tmp")), QV_OK);
  struct stat status = {};
  ASSERT_EQ(stat(ToUtf8(file.path()).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // A file of the user's own choosing keeps what the user's settings give it.
  PcFile other;
  const String other_path = sandbox.Path("other.dat");
  ASSERT_EQ(other.Open(other_path, PcFile::Mode::kCreate), QV_OK);
  ASSERT_EQ(stat(ToUtf8(other_path).c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
}

}  // namespace
}  // namespace qvapi
