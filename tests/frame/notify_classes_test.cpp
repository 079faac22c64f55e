#include <qvapi/backup.h>
#include <qvapi/notify.h>

#include <mutex>

#include "tests/support/phone_test.h"

namespace qvtest {
namespace {

using Codes = std::vector<DWORD>;

// Hears as a caller's derived class does, or as a notification interface.
template <class Base>
class Heard final : public Base {
 public:
  DWORD DENotify(DWORD code, DWORD, DWORD, DWORD, WCHAR*) override {
    const std::lock_guard lock(mutex_);
    codes_.push_back(code);
    return 0;
  }

  Codes TakeCodes() {
    const std::lock_guard lock(mutex_);
    return std::exchange(codes_, {});
  }

 private:
  std::mutex mutex_;
  Codes codes_;
};

class NotifyClassesTest : public PhoneTest {
 protected:
  NotifyClassesTest() {
    MakePhone("mav-secure");
    PutPhoneFile(R"(E:\Images\a.jpg)", "hello");
    DEAPI_Initialize(DEAPI_VERSION, 0);
  }

  ~NotifyClassesTest() override {
    QVCloseDE(session_);
    DEAPI_Terminate(0);
  }

  QVRESULT OpenSession() {
    DWORD media = QV_MEDIA_ANY;
    return QVOpenDE(kDeviceId, &media, nullptr, &session_);
  }

  // Returns once everything that it notified has been delivered.
  QVRESULT BackUpCard() {
    const DE_BACKUP_OPTIONS what = {
        .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = DE_CONTENT_USER_FILES, .ct_sub = DE_MEMORY_CARD};
    return DEBackup(session_, DE_CONTENT_BACKUP, &what, PcPath("Phone.qvk").c_str());
  }

  DEHANDLE session_ = nullptr;
};

TEST_F(NotifyClassesTest, BackupListenerHearsWhatTheInterfacesHearUntilItStops) {
  Heard<CDENotify> listener;
  Heard<IDENotify> receiver;
  EXPECT_EQ(listener.StartListeningDE(session_), QV_ERR_INVALID_HANDLE);
  ASSERT_EQ(OpenSession(), QV_OK);
  ASSERT_EQ(DERegisterNotifyIF(session_, DE_REGISTER, &receiver), QV_OK);
  EXPECT_EQ(listener.StartListeningDE(session_), QV_OK);
  EXPECT_EQ(listener.StartListeningDE(session_), QV_OK);  // Still heard once.

  ASSERT_EQ(BackUpCard(), QV_OK);
  const Codes heard = receiver.TakeCodes();
  EXPECT_FALSE(heard.empty());
  EXPECT_EQ(listener.TakeCodes(), heard);

  EXPECT_EQ(listener.StopListeningDE(session_), QV_OK);
  EXPECT_EQ(listener.StopListeningDE(session_), QV_OK);
  ASSERT_EQ(BackUpCard(), QV_OK);
  EXPECT_FALSE(receiver.TakeCodes().empty());
  EXPECT_THAT(listener.TakeCodes(), testing::IsEmpty());

  DEHANDLE closed = std::exchange(session_, nullptr);
  ASSERT_EQ(QVCloseDE(closed), QV_OK);
  EXPECT_EQ(listener.StopListeningDE(closed), QV_ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace qvtest
