#include <gmock/gmock.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tests/support/failure_origins.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Line ends as on Linux, so that CTest reads the list of tests that a program prints.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new qvtest::FailureOrigins);
  return RUN_ALL_TESTS();
}
