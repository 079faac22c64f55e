// A session's notifications, on their way to the receivers.
#include "backup/core/session/notifier.h"

#include <stdexcept>

#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

class Notifier final : public qvapi::SessionNotifier {
  DEHANDLE session_handle() override { return nullptr; }
};

TEST(SessionNotifierTest, AReceiverThatThrowsDoesNotSilenceTheOthers) {
  struct Throwing {
    static DWORD QVCALL Notify(DEHANDLE, DWORD, DWORD, DWORD, DWORD, WCHAR*) {
      throw std::runtime_error("a receiver's fault");
    }
  };
  const auto notifier = std::make_shared<Notifier>();
  NoticeLog log;
  // Callbacks hear first.
  ASSERT_EQ(notifier->callbacks().Add(&Throwing::Notify), QV_OK);
  ASSERT_EQ(notifier->interfaces().Add(static_cast<IDENotify*>(&log)), QV_OK);
  ASSERT_EQ(notifier->Start(notifier), QV_OK);
  notifier->Notify(DE_NOTIFY_BEGIN, 0, 0, 0, {});
  notifier->Notify(DE_NOTIFY_END, 0, 0, 0, {});
  EXPECT_TRUE(log.AwaitClass(DE_NOTIFY_END));
  EXPECT_EQ(log.Get().size(), 2u);
  notifier->Stop();
}

}  // namespace
}  // namespace qvtest
