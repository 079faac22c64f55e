#include "frame/exports/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

namespace qvapi {
namespace {

Failure Caught(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "nothing was thrown";
  return Failure(QV_OK, {});
}

bool IsThisFile(const Origin& origin) {
  const char* const name = "error_unit_test.cpp";
  const size_t length = std::strlen(origin.file), name_length = std::strlen(name);
  return length >= name_length && std::strcmp(origin.file + length - name_length, name) == 0;
}

TEST(FailureTest, KnowsItsCodeAndTheLineThatRaisedIt) {
  const unsigned line = __LINE__ + 1;
  const Failure thrown = Caught([] { ThrowError(QV_ERR_NOT_FOUND); });
  EXPECT_EQ(thrown.code(), QV_ERR_NOT_FOUND);
  EXPECT_TRUE(IsThisFile(thrown.origin())) << thrown.origin().file;
  EXPECT_EQ(thrown.origin().line, line);

  const unsigned checked_line = __LINE__ + 1;
  const Failure checked = Caught([] { ThrowIfFailed(QV_ERR_DEVICE_MEMORY_LOW); });
  EXPECT_EQ(checked.code(), QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_TRUE(IsThisFile(checked.origin())) << checked.origin().file;
  EXPECT_EQ(checked.origin().line, checked_line);

  EXPECT_EQ(ThrowIfFailed(QV_OK), QV_OK);
  EXPECT_EQ(ThrowIfFailed(QVRESULT{1}), QVRESULT{1});  // A positive success passes.
}

// A code that one step answered and its caller raises again is the same failure: it names the line
// that first failed. A boundary ends that, so a later failure of the same code names its own line.
TEST(FailureTest, KeepsTheFirstOriginThroughAHop) {
  const unsigned first_line = __LINE__ + 1;
  const auto step = [] { ThrowError(QV_ERR_DEVICE_MEMORY_LOW); };
  const Failure hopped = Caught([&] { ThrowIfFailed(CodeOfFailure(step)); });
  EXPECT_TRUE(IsThisFile(hopped.origin())) << hopped.origin().file;
  EXPECT_EQ(hopped.origin().line, first_line);

  EXPECT_EQ(Guard([&] { return CodeOfFailure(step); }), QV_ERR_DEVICE_MEMORY_LOW);
  const unsigned fresh_line = __LINE__ + 1;
  const Failure fresh = Caught([] { ThrowIfFailed(QV_ERR_DEVICE_MEMORY_LOW); });
  EXPECT_EQ(fresh.origin().line, fresh_line);
  const Failure other = Caught([&] {
    CodeOfFailure(step);
    ThrowIfFailed(QV_ERR_BUSY);
  });
  EXPECT_NE(other.origin().line, first_line);
}

TEST(GuardTest, AnswersWhatTheBodyAnsweredOrThrew) {
  const struct {
    const char* what;
    std::function<QVRESULT()> body;
    QVRESULT expected;
  } cases[] = {
      {"an answer", [] { return QV_ERR_NO_MORE_ITEMS; }, QV_ERR_NO_MORE_ITEMS},
      {"a positive answer", [] { return QVRESULT{3}; }, QVRESULT{3}},
      {"a failure", []() -> QVRESULT { ThrowError(QV_ERR_BUSY); }, QV_ERR_BUSY},
      {"memory running out", []() -> QVRESULT { throw std::bad_alloc(); }, QV_ERR_OUT_OF_MEMORY},
      {"an array too long", []() -> QVRESULT { throw std::bad_array_new_length(); },
       QV_ERR_OUT_OF_MEMORY},
      {"a library error", []() -> QVRESULT { throw std::length_error(""); }, QV_ERR_FAILED},
      {"a bare code", []() -> QVRESULT { throw QV_ERR_NOT_FOUND; }, QV_ERR_FAILED},
  };
  for (const auto& [what, body, expected] : cases) {
    EXPECT_EQ(Guard(body), expected) << what;
    bool ran = false;
    CleanUp([&] {
      ran = true;
      return body();
    });
    EXPECT_TRUE(ran) << what;  // And nothing left it.
  }
  EXPECT_EQ(Guard([] {}), QV_OK);
}

// A function that answers its own failures turns a Failure into its code, and leaves memory running
// out and faults of ours to the boundary.
TEST(GuardTest, CodeOfFailureAnswersOnlyAFailure) {
  EXPECT_EQ(CodeOfFailure([] {}), QV_OK);
  EXPECT_EQ(CodeOfFailure([] { return QVRESULT{3}; }), QVRESULT{3});
  EXPECT_EQ(CodeOfFailure([]() -> QVRESULT { ThrowError(QV_ERR_BUSY); }), QV_ERR_BUSY);
  EXPECT_THROW(CodeOfFailure([]() -> QVRESULT { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_THROW(CodeOfFailure([] { throw std::length_error(""); }), std::length_error);
}

}  // namespace
}  // namespace qvapi
