#pragma once

#include "backup/handlers/mav_secure/owners.h"
#include "simulator/core/backup/data_owners.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {

inline constexpr WCHAR kContactsOwner[] = QVTEXT("10003a73");
inline constexpr WCHAR kMessagesOwner[] = QVTEXT("1000484b");
inline constexpr WCHAR kApplication[] = QVTEXT("2000aaaa");

// The data owners of the tests' secure phones: one of each type.
inline const qvsim::Settings kSecureOwners = {
    {"owners.stores", uint64_t{0}},
    {"owners", "10003a73, 1000484b, 2000aaaa"},
    {"owner.10003a73.type", 3},
    {"owner.2000aaaa.type", uint64_t{0}},
    {"owner.2000aaaa.has_files", 3},
    {"owner.2000aaaa.package", "Café & co"},
    {"owner.2000aaaa.public_folders", R"(C:\App\Files, E:\App)"},
};

// Phones whose only owners are those that the test names: by default one of each type.
class MavSecureTest : public BackupTest {
 protected:
  static constexpr DWORD kAll = kAllPlatformContents;

  void OpenSecurePhone(const qvsim::Settings& overrides = {}, const WCHAR* device_id = kDeviceId) {
    OpenNewPhone("mav-secure", kSecureOwners + overrides, device_id);
    qvsim::ClearJournal();
  }
  void OpenEmptyPhone(const qvsim::Settings& overrides = {}) {
    OpenSecurePhone(overrides, kOtherDeviceId);
  }

  void PutData(StringView uid, DWORD data_type, std::string_view data) {
    qvsim::OwnerData(phone(), uid, QVTEXT("C"), data_type).Put(qvsim::ToBytes(data));
  }
  std::string RestoredData(StringView uid, DWORD data_type) {
    const qvsim::Bytes data =
        qvsim::OwnerData(phone(kOtherDeviceId), uid, QVTEXT("C"), data_type).Get();
    return {data.begin(), data.end()};
  }
  FileTree RestoredFiles(const char* folder = R"(C:\App\Files)") {
    return PhoneTree(folder, kOtherDeviceId);
  }

  // One argument of the tasks of that name, without their continuations.
  static std::vector<std::string> Sent(const char* task, const char* argument) {
    std::vector<std::string> values;
    for (const qvsim::Call& call : qvsim::Journal(task)) {
      if (call.Number("task_id") == 0) values.push_back(qvapi::ToUtf8(call.Text(argument)));
    }
    return values;
  }
  static std::vector<std::string> Modes() { return Sent("SetBURMode", "mode"); }

  // The phone keeps the task waiting, and the caller cancels it while it is polled.
  void CancelWhileWaiting(const char* task) {
    qvsim::On(task).Fail(202);
    qvsim::On("TaskStatus").Nth(5).Run([&](auto&) { DECancel(session_); });
    qvsim::On("TaskStatus").Always().Fail(202);
  }

  static qvsim::On ForOwner(const char* task, StringView uid) {
    return qvsim::On(task).With("uid", String(uid));
  }
};

}  // namespace qvtest
