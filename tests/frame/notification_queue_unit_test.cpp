#include "frame/threads/notification_queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/signal.h"
#include "tests/support/test_clock.h"

namespace qvapi {
namespace {

using Job = std::function<void()>;

class JobQueue : public CRuqNotification<Job> {
 public:
  explicit JobQueue(qvtest::Signal& destroyed) : destroyed_(destroyed) {}
  ~JobQueue() override { destroyed_.Raise(); }

  Job on_timeout;

 private:
  void OnNotify(Job& job) override { job(); }
  QVRESULT OnTimeout() override {
    on_timeout();
    return QV_OK;
  }

  qvtest::Signal& destroyed_;
};

class NotificationQueueTest : public testing::Test {
 protected:
  void TearDown() override { StopAndAwaitDestruction(); }

  void StopAndAwaitDestruction() {
    if (queue_) queue_->Stop();
    queue_.reset();
    destroyed_.Await();
  }

  qvtest::TestClock clock_;
  qvtest::Signal destroyed_;
  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>(destroyed_);
};

TEST_F(NotificationQueueTest, DeliversInOrderOnAnotherThreadWhateverAHandlerThrows) {
  std::vector<int> delivered;
  const auto poster = std::this_thread::get_id();
  for (int number : {1, 2, 3}) {
    queue_->Post([&, number] {
      if (std::this_thread::get_id() != poster) delivered.push_back(number);
      ThrowError(QV_ERR_FAILED);
    });
  }
  EXPECT_EQ(queue_->GetQueuedCount(), 3u);
  ASSERT_EQ(queue_->Start(queue_), QV_OK);
  EXPECT_TRUE(queue_->WaitUntilDrained(1000));
  EXPECT_EQ(delivered, (std::vector{1, 2, 3}));
}

TEST_F(NotificationQueueTest, HandlerMayStopItsOwnQueue) {
  qvtest::Signal stopped;
  queue_->Post([&, queue = queue_.get()] {
    EXPECT_EQ(queue->Stop(), QV_OK);
    stopped.Raise();
  });
  queue_->Post([] { ADD_FAILURE() << "delivered after the stop"; });
  ASSERT_EQ(queue_->Start(queue_), QV_OK);
  stopped.Await();
  StopAndAwaitDestruction();
}

TEST_F(NotificationQueueTest, HandlerThatOutlastsStopKeepsItsOwner) {
  qvtest::Signal entered, released;
  queue_->Post([&, queue = queue_.get()] {
    entered.Raise();
    released.Await();
    EXPECT_EQ(queue->GetQueuedCount(), 0u);
  });
  ASSERT_EQ(queue_->Start(queue_), QV_OK);
  entered.Await();
  const std::jthread time([&] { clock_.ExpireWait(2000); });
  EXPECT_EQ(queue_->Stop(2000), QV_OK);
  queue_.reset();
  released.Raise();
  destroyed_.Await();
}

TEST_F(NotificationQueueTest, SilenceForTheWaitTimeoutCallsOnTimeout) {
  qvtest::Signal timed_out;
  queue_->on_timeout = [&] { timed_out.Raise(); };
  queue_->set_wait_timeout(5000);
  ASSERT_EQ(queue_->Start(queue_), QV_OK);
  clock_.ExpireWait(5000);
  timed_out.Await();
  StopAndAwaitDestruction();
}

}  // namespace
}  // namespace qvapi
