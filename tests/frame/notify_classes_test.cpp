#include <qvapi/backup.h>
#include <qvapi/file_export.h>
#include <qvapi/notify.h>

#include <condition_variable>
#include <mutex>

#include "platform/owners.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using Codes = std::vector<DWORD>;

// What one receiver heard. Any thread may call it.
class Codebook {
 public:
  void Add(DWORD code) {
    const std::lock_guard lock(mutex_);
    codes_.push_back(code);
    changed_.notify_all();
  }

  Codes Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(codes_, {});
  }

  // Once `code` has been heard.
  // Waits until `code` has come `times` times, then takes everything heard.
  Codes TakeThrough(DWORD code, ptrdiff_t times) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(30),
                      [&] { return std::ranges::count(codes_, code) >= times; });
    return std::exchange(codes_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Codes codes_;
};

// Hears as a caller's derived class does, or as a notification interface.
template <class Base>
struct BackupEar final : Base, Codebook {
  DWORD QVCALL DENotify(DWORD code, DWORD, DWORD, DWORD, WCHAR*) override {
    Add(code);
    return 0;
  }
};

template <class Base>
struct ExportEar final : Base, Codebook {
  DWORD QVCALL OperationState(DWORD state, DWORD, const WCHAR*) override {
    Add(state);
    return 0;
  }
};

class NotifyClassesTest : public PhoneTest {
 protected:
  NotifyClassesTest() { MakePhone("mav-secure"); }
};

TEST_F(NotifyClassesTest, BackupListenerHearsWhatTheInterfacesHearUntilItStops) {
  PutPhoneFile(R"(E:\Images\a.jpg)", "hello");
  DEAPI_Initialize(DEAPI_VERSION, 0);
  const String file = PcPath("Phone.qvk");
  const DE_BACKUP_OPTIONS card = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_USER_FILES,
                                  .ct_sub = DE_MEMORY_CARD};

  BackupEar<CDENotify> listener;
  BackupEar<IDENotify> receiver;
  DEHANDLE session = nullptr;
  DWORD media = QV_MEDIA_ANY;
  EXPECT_EQ(listener.StartListeningDE(session), QV_ERR_INVALID_HANDLE);
  ASSERT_EQ(QVOpenDE(kDeviceId, &media, nullptr, &session), QV_OK);
  ASSERT_EQ(DERegisterNotifyIF(session, DE_REGISTER, &receiver), QV_OK);
  EXPECT_EQ(listener.StartListeningDE(session), QV_OK);
  EXPECT_EQ(listener.StartListeningDE(session), QV_OK);  // Still heard once.

  // A backup returns once its notifications have been delivered.
  ASSERT_EQ(DEBackup(session, DE_CONTENT_BACKUP, &card, file.c_str()), QV_OK);
  const Codes heard = receiver.Take();
  EXPECT_FALSE(heard.empty());
  EXPECT_EQ(listener.Take(), heard);

  EXPECT_EQ(listener.StopListeningDE(session), QV_OK);
  EXPECT_EQ(listener.StopListeningDE(session), QV_OK);
  ASSERT_EQ(DEBackup(session, DE_CONTENT_BACKUP, &card, file.c_str()), QV_OK);
  EXPECT_FALSE(receiver.Take().empty());
  EXPECT_THAT(listener.Take(), testing::IsEmpty());

  ASSERT_EQ(QVCloseDE(session), QV_OK);
  EXPECT_EQ(listener.StopListeningDE(session), QV_ERR_INVALID_HANDLE);
  DEAPI_Terminate(0);
}

TEST_F(NotifyClassesTest, ExportListenerHearsWhatTheInterfacesHearUntilItStops) {
  constexpr DWORD kFindEnded = IE_NOTIFY_LISTING | IE_STATE_END;
  PutPhoneFile(R"(C:\Data\Images\a.jpg)", "bytes");
  const qvapi::ComApartment apartment;
  IEAPI_Initialize(IEAPI_VERSION, 0);
  const String log = PcPath("log.xml");
  const IE_OPTIONS options = {.size = sizeof(IE_OPTIONS), .pc_log_path = log.c_str()};
  ExportEar<CIENotify> listener;
  ExportEar<IIENotify> receiver;
  IEHANDLE session = nullptr;
  DWORD media = QV_MEDIA_ANY;
  ASSERT_EQ(QVOpenIE(kDeviceId, &media, QVTEXT("Photos"), &session, nullptr), QV_OK);
  ASSERT_EQ(IERegisterNotificationIF(session, IE_REGISTER, &receiver), QV_OK);
  EXPECT_EQ(listener.StartListeningIE(session), QV_OK);
  const auto find_all = [&] {
    IEHANDLE find = nullptr;
    ASSERT_EQ(IEFindFileBegin(session, QVTEXT(R"(\\C:\Data\Images\)"), &options, &find), QV_OK);
    IE_FILE_INFO info{};
    while (IEFindFileNext(find, &info) == QV_OK) IEFreeIEFileInfoStructure(session, &info);
    EXPECT_EQ(IEFindFileEnd(&find), QV_OK);
  };

  // A find ends two listings, the phone's and its own walk of it; its last notification is the
  // second end. Listener objects are called before the interfaces.
  constexpr ptrdiff_t kEndsOfAFind = 2;
  find_all();
  const Codes heard = receiver.TakeThrough(kFindEnded, kEndsOfAFind);
  EXPECT_THAT(heard, testing::Contains(kFindEnded));
  EXPECT_EQ(listener.Take(), heard);

  EXPECT_EQ(listener.StopListeningIE(session), QV_OK);
  find_all();
  EXPECT_THAT(receiver.TakeThrough(kFindEnded, kEndsOfAFind), testing::Contains(kFindEnded));
  EXPECT_THAT(listener.Take(), testing::IsEmpty());

  ASSERT_EQ(QVCloseIE(session), QV_OK);
  EXPECT_EQ(listener.StartListeningIE(session), QV_ERR_INVALID_HANDLE);
  IEAPI_Terminate(0);
}

}  // namespace
}  // namespace qvtest
