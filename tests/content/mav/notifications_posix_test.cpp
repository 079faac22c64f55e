// What listeners hear from a smartphone's store. On Windows, a test cannot move the DLL's clock.
#include <condition_variable>
#include <mutex>

#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

using testing::AnyOf;

// Both callbacks write here.
class Heard {
 public:
  std::vector<std::string> All() {
    const std::lock_guard lock(mutex_);
    return reports_;
  }

  QVRESULT Add(std::string report) {
    const std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    added_.notify_all();
    return QV_OK;
  }

  void Await(const std::string& report) {
    std::unique_lock lock(mutex_);
    added_.wait(lock, [&] { return std::ranges::count(reports_, report) != 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> reports_;
};

Heard* heard;

QVRESULT QVCALL OnNotify(void*, DWORD type, DWORD value, CA_ID_LIST_ENTRY* item) {
  std::string report = std::to_string(type) + ":" + std::to_string(value);
  if (item)
    report += " in " + std::to_string(item->folder_id) + ": " + Item{.id = *item->id}.HexId();
  return heard->Add(report);
}

QVRESULT QVCALL OnOperation(CAOPERATIONHANDLE, DWORD kind, DWORD, DWORD, DWORD percent, DWORD) {
  return heard->Add(std::to_string(kind) + ":" + std::to_string(percent));
}

class SmartphoneNotifications : public SmartphoneTest {
 protected:
  SmartphoneNotifications() {
    heard = &heard_;
    Make();
    client_.emplace(kId, CA_CONTENT_CONTACTS);
  }

  void Listen() { CARegisterNotifyCallback(client_->connection(), CA_REGISTER, OnNotify); }

  Heard heard_;
  std::optional<ContentClient> client_;
};

TEST_F(SmartphoneNotifications, ACommitReportsAtMostOnceASecond) {
  CARegisterOperationCallback(client_->operation(), CA_REGISTER, OnOperation);
  // The fourth of five additions takes long. Reports that are still queued at the end are dropped.
  qvsim::On("RunOperation").Nth(4).Run([&](const qvsim::Call&) { clock_.Advance(1'000); });
  qvsim::On("RunOperation").Nth(5).Run([&](const qvsim::Call&) { heard_.Await("9:80"); });
  for (int i = 0; i < 5; ++i) client_->WriteContact(Named("Ann"));
  EXPECT_EQ(client_->Commit().results(), Results(5, QV_OK));
  EXPECT_THAT(heard_.All(), AnyOf(ElementsAre("9:0", "9:80"), ElementsAre("9:0", "9:80", "9:100")));
}

TEST_F(SmartphoneNotifications, ARefreshReportsWhatChangedAndAlwaysItsEnd) {
  client_->List();
  AddContact(QVTEXT("Ann"), 7);
  Listen();
  // A newer report would replace one that is not yet delivered.
  qvsim::On("ReportProgress").With("percent", uint64_t{100}).Run([&](const qvsim::Call&) {
    heard_.Await("2:0 in 1: 18 05 00 00 01 00 00 00 00 00 00 00 00 00 00 07");
  });
  client_->List();
  EXPECT_EQ(heard_.All().back(), "1:100");
}

TEST_F(SmartphoneNotifications, ALostPhoneIsReportedOnce) {
  MakePhone("mav-secure", {}, kOtherDeviceId).Unplug();
  EXPECT_EQ(client_->List().result, QV_OK);
  Listen();
  phone(kId).Unplug();
  heard_.Await("7:0");
  EXPECT_THAT(heard_.All(), ElementsAre("7:0"));
  EXPECT_EQ(client_->List().result, QV_ERR_DEVICE_DISCONNECTED);
}

}  // namespace
}  // namespace qvtest
