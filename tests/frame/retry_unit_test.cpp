#include "frame/retry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/test_clock.h"

namespace qvapi {
namespace {

constexpr QVRESULT kBusy[] = {QV_ERR_BUSY};

bool FailedButNotCancelled(QVRESULT result) {
  return result != QV_OK && result != QV_ERR_CANCELLED;
}

// Answers the given results in turn, and the last one from then on.
class Answers {
 public:
  explicit Answers(std::vector<QVRESULT> results) : results_(std::move(results)) {}

  QVRESULT operator()() {
    const size_t index = std::min(calls_++, results_.size() - 1);
    return results_[index];
  }
  size_t calls() const { return calls_; }

 private:
  std::vector<QVRESULT> results_;
  size_t calls_ = 0;
};

// Cancelled once the clock has paused `pauses_before` times.
class CancelAfterPauses : public Cancellable {
 public:
  CancelAfterPauses(const qvtest::TestClock& clock, size_t pauses_before)
      : clock_(clock), pauses_before_(pauses_before) {}
  bool cancelled() const override { return clock_.pauses().size() >= pauses_before_; }

 private:
  const qvtest::TestClock& clock_;
  size_t pauses_before_;
};

struct RetryCase {
  const char* name;
  RetryRule rule;
  std::vector<QVRESULT> answers;
  QVRESULT result;
  size_t attempts;
  std::vector<DWORD> pauses;
};

TEST(Retry, AsksAgainAsTheRuleSays) {
  const RetryCase cases[] = {
      {"an answer not in the list ends at once",
       {kBusy, 200, 3},
       {QV_ERR_FAILED},
       QV_ERR_FAILED,
       1,
       {}},
      {"success after two busy answers",
       {kBusy, 200, 3},
       {QV_ERR_BUSY, QV_ERR_BUSY, QV_OK},
       QV_OK,
       3,
       {200, 200}},
      {"the retries run out", {kBusy, 200, 2}, {QV_ERR_BUSY}, QV_ERR_BUSY, 3, {200, 200}},
      {"no retries", {kBusy, 200, 0}, {QV_ERR_BUSY}, QV_ERR_BUSY, 1, {}},
      {"a pause after the last attempt",
       {kBusy, 200, 2, true},
       {QV_ERR_BUSY},
       QV_ERR_BUSY,
       3,
       {200, 200, 200}},
      {"a predicate in place of the list",
       {.pause_ms = 50, .retries = 1, .worth_retrying = FailedButNotCancelled},
       {QV_ERR_FAILED, QV_ERR_FILE_READ},
       QV_ERR_FILE_READ,
       2,
       {50}},
      {"a predicate that refuses",
       {.pause_ms = 50, .retries = 1, .worth_retrying = FailedButNotCancelled},
       {QV_ERR_CANCELLED},
       QV_ERR_CANCELLED,
       1,
       {}},
  };
  for (const RetryCase& test : cases) {
    SCOPED_TRACE(test.name);
    qvtest::TestClock clock;
    Answers answers(test.answers);
    EXPECT_EQ(Retry(test.rule, std::ref(answers)), test.result);
    EXPECT_EQ(answers.calls(), test.attempts);
    EXPECT_EQ(clock.pauses(), test.pauses);
  }
}

TEST(Retry, ACancelDuringAPauseEndsTheTries) {
  qvtest::TestClock clock;
  const CancelAfterPauses cancel(clock, 1);
  Answers answers({QV_ERR_BUSY, QV_OK});
  EXPECT_EQ(Retry({kBusy, 1'000, 5}, std::ref(answers), &cancel), QV_ERR_CANCELLED);
  EXPECT_EQ(answers.calls(), 1u);
  EXPECT_EQ(clock.pauses(), std::vector<DWORD>{1'000});
}

TEST(Retry, AnUncancelledPauseIsOnePauseOfItsWholeLength) {
  qvtest::TestClock clock;
  const CancelAfterPauses never(clock, SIZE_MAX);
  Answers answers({QV_ERR_BUSY, QV_OK});
  EXPECT_EQ(Retry({kBusy, 250, 1}, std::ref(answers), &never), QV_OK);
  EXPECT_EQ(answers.calls(), 2u);
  EXPECT_EQ(clock.pauses(), std::vector<DWORD>{250});
}

TEST(PauseUnlessCancelled, AnswersFalseAtOnceWhenCancelledBefore) {
  qvtest::TestClock clock;
  const CancelAfterPauses cancel(clock, 0);
  EXPECT_FALSE(PauseUnlessCancelled(cancel, 1'000));
  EXPECT_TRUE(clock.pauses().empty());
}

// Counts how often it is asked.
class Flag : public Cancellable {
 public:
  bool cancelled() const override {
    ++asked_;
    asked_.notify_all();
    return set_;
  }
  void SetOnceAsked(int times) {
    for (int asked = asked_; asked < times; asked = asked_) asked_.wait(asked);
    set_ = true;
  }

 private:
  mutable std::atomic<int> asked_ = 0;
  std::atomic<bool> set_ = false;
};

// The system's clock, in real time.
TEST(PauseUnlessCancelled, ACancelFromAnotherThreadEndsALongPause) {
  Flag cancel;
  std::thread canceller([&] { cancel.SetOnceAsked(2); });  // Once the pause has begun.
  EXPECT_FALSE(PauseUnlessCancelled(cancel, 600'000));     // Else the test times out.
  canceller.join();
}

TEST(PauseUnlessCancelled, AnUncancelledPauseLastsItsLength) {
  const Flag never;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(PauseUnlessCancelled(never, 100));
  // A system timer may fall due up to one of its ticks early by another clock.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

}  // namespace
}  // namespace qvapi
