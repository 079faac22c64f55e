#include <gmock/gmock.h>

#include "tests/support/failure_origins.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new qvtest::FailureOrigins);
  return RUN_ALL_TESTS();
}
