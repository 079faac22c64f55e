#pragma once

#include <qvapi/backup.h>
#include <qvapi/file_info.h>

#include <condition_variable>
#include <mutex>

#include "platform/win32.h"
#include "tests/backup/qvk_builder.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

struct Notice {
  bool operator==(const Notice&) const = default;

  DWORD code;
  DWORD value1 = 0;
  DWORD value2 = 0;
};
std::ostream& operator<<(std::ostream& stream, const Notice& notice);

using Notices = std::vector<Notice>;

// The failure codes that tests expect, by the operation of the pass.
inline constexpr DWORD kPlatformBackupFailure = DE_NOTIFY_FAILURE | DE_PLATFORM_BACKUP;
inline constexpr DWORD kPlatformRestoreFailure = DE_NOTIFY_FAILURE | DE_PLATFORM_RESTORE;
inline constexpr DWORD kContentBackupFailure = DE_NOTIFY_FAILURE | DE_CONTENT_BACKUP;
inline constexpr DWORD kContentRestoreFailure = DE_NOTIFY_FAILURE | DE_CONTENT_RESTORE;

// Keeps the notifications that it hears. Any thread may call it.
class NoticeLog final : public IDENotify {
 public:
  DWORD QVCALL DENotify(DWORD code, DWORD content, DWORD value1, DWORD value2,
                        WCHAR* text) override;

  // All of them, or those of one class.
  Notices Get(DWORD notify_class = 0) const;
  Notices failures() const { return Get(DE_NOTIFY_FAILURE); }
  // The content that each of them names, which Notice leaves out.
  std::vector<DWORD> Contents(DWORD notify_class = 0) const;
  void Clear();

  // Waits until one of that class has been heard; false if none comes within a generous limit.
  bool AwaitClass(DWORD notify_class);

 private:
  mutable std::mutex mutex_;
  std::condition_variable heard_;
  Notices notices_;
  std::vector<DWORD> contents_;  // Of each of `notices_`.
};

inline constexpr DWORD kPhoneAndCard = DE_MEMORY_PHONE | DE_MEMORY_CARD;

// The contents of a platform pass but the user files and the device image.
inline constexpr DWORD kAllPlatformContents = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR |
                                              DE_CONTENT_SETTINGS | DE_CONTENT_MESSAGES |
                                              DE_CONTENT_BOOKMARKS;

// User files of these memories.
DE_BACKUP_OPTIONS UserFiles(DWORD memories = DE_MEMORY_CARD);

// Bytes that differ from place to place.
std::string Pattern(size_t size);

// A stored backup of a mav-secure phone whose card held "hello" as Images\a.jpg, changed and backed
// up at SampleTime.
std::string SampleBackup();
FILETIME SampleTime();

// The library initialised, and at most one session, whose notifications go to `log_`.
class BackupTest : public PhoneTest {
 protected:
  static constexpr char kFile[] = "Phone.qvk";

  BackupTest();
  ~BackupTest() override;

  // Closes the session that is open.
  void Open(const WCHAR* device_id = kDeviceId, DWORD client_version = DEAPI_VERSION);
  void OpenNewPhone(std::string_view profile = "mav-secure", const qvsim::Settings& overrides = {},
                    const WCHAR* device_id = kDeviceId);

  // Both clear the log first.
  QVRESULT BackUp(DWORD memories = DE_MEMORY_CARD);
  QVRESULT Restore(DWORD memories = DE_MEMORY_CARD, DWORD options = DE_CONTENT_RESTORE);

  // The same by content (DE_CONTENT_*) and sub-bits, with the clearing word for a restore.
  QVRESULT BackUpContents(DWORD content, DWORD sub = 0);
  QVRESULT RestoreContents(DWORD content, DWORD clear = 0, DWORD sub = 0);

  // The same through the phone's own facilities.
  QVRESULT BackUpPlatform(DWORD contents, DWORD memories = 0);
  QVRESULT RestorePlatform(DWORD contents, DWORD memories = 0);
  DWORD StoredPlatformContents();

  QVRESULT CheckFile() { return DECheckFileIntegrity(path_.c_str(), nullptr); }

  // The sub-bit and the number of files of each section.
  using Sections = std::vector<std::pair<DWORD, DWORD>>;
  Sections StoredSections();

  const String path_ = PcPath(kFile);
  DEHANDLE session_ = nullptr;
  NoticeLog log_;
};

}  // namespace qvtest
