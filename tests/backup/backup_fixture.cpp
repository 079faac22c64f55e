/*
 * Records what the backup library reports and runs the backups and restores that the tests check.
 * Each pass clears the log, fills an options record and works on the one file at path_, so a
 * restore reads what the last backup left there unless a test has put another file in its place. A
 * session has to be open first: Open registers log_ with it, and the log guards its lists with a
 * lock, since notices may come from another thread.
 */
#include "tests/backup/backup_fixture.h"

#include <qvapi/core.h>

#include <algorithm>
#include <chrono>

namespace qvtest {

// Values print in hex; the stream is left in decimal, whatever its base was before.
std::ostream& operator<<(std::ostream& stream, const Notice& notice) {
  return stream << std::hex << '(' << notice.code << ' ' << notice.value1 << ' ' << notice.value2
                << ')' << std::dec;
}

DWORD QVCALL NoticeLog::DENotify(DWORD code, DWORD content, DWORD value1, DWORD value2, WCHAR*) {
  const std::lock_guard lock(mutex_);
  // Content and notice go in under one lock, so that equal indices in the two vectors belong to
  // one notification; Contents relies on it.
  contents_.push_back(content);
  notices_.push_back({code, value1, value2});
  heard_.notify_all();
  return 0;
}

// A notice heard before the call counts too, since the whole log is searched; clear it first to
// wait for a new one.
bool NoticeLog::AwaitClass(DWORD notify_class) {
  std::unique_lock lock(mutex_);
  return heard_.wait_for(lock, std::chrono::seconds(30), [&] {
    return std::any_of(notices_.begin(), notices_.end(), [&](const Notice& notice) {
      return DE_NOTIFY_CLASS(notice.code) == notify_class;
    });
  });
}

// 0 stands for every class. The caller gets a copy, which later notifications do not change.
Notices NoticeLog::Get(DWORD notify_class) const {
  const std::lock_guard lock(mutex_);
  Notices notices = notices_;
  std::erase_if(notices, [&](const Notice& notice) {
    return notify_class != 0 && DE_NOTIFY_CLASS(notice.code) != notify_class;
  });
  return notices;
}

std::vector<DWORD> NoticeLog::Contents(DWORD notify_class) const {
  const std::lock_guard lock(mutex_);
  std::vector<DWORD> contents;
  for (size_t i = 0; i < notices_.size(); ++i) {
    if (notify_class == 0 || DE_NOTIFY_CLASS(notices_[i].code) == notify_class) {
      contents.push_back(contents_[i]);
    }
  }
  return contents;
}

void NoticeLog::Clear() {
  const std::lock_guard lock(mutex_);
  notices_.clear();
  contents_.clear();
}

DE_BACKUP_OPTIONS UserFiles(DWORD memories) {
  return {.size = DE_BACKUP_OPTIONS_SIZE, .ct_content = DE_CONTENT_USER_FILES, .ct_sub = memories};
}

std::string Pattern(size_t size) {
  std::string bytes(size, 0);
  char* const data = bytes.data();
  // 251 is prime, so the bytes do not repeat at power-of-two distances: offset 251 holds 0 again,
  // and offset 256 holds 5.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string SampleBackup() {
  std::ifstream file(SAMPLE_BACKUP, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

FILETIME SampleTime() { return UtcTime(2008, 7, 1, 12); }

BackupTest::BackupTest() {
  EXPECT_EQ(QVInitialize(QVAPI_VERSION, 0, 0), QV_OK);
  EXPECT_EQ(DEAPI_Initialize(DEAPI_VERSION, 0), 1u);
}

BackupTest::~BackupTest() {
  EXPECT_EQ(DEAPI_Terminate(0), 0u);
  EXPECT_EQ(QVUnInitialize(0), QV_OK);
}

void BackupTest::Open(const WCHAR* device_id, DWORD client_version) {
  // session_ is null before the new open, so that the closed handle is not kept if a step below
  // fails.
  QVCloseDE(std::exchange(session_, nullptr));
  DEAPI_Initialize(client_version, 0);
  DEAPI_Terminate(0);
  DWORD media = QV_MEDIA_ANY;
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_EQ(QVOpenDE(device_id, &media, nullptr, &session_), QV_OK);
  ASSERT_EQ(DERegisterNotifyIF(session_, DE_REGISTER, &log_), QV_OK);
}

void BackupTest::OpenNewPhone(std::string_view profile, const qvsim::Settings& overrides,
                              const WCHAR* device_id) {
  MakePhone(profile, overrides, device_id);
  Open(device_id);
}

QVRESULT BackupTest::BackUp(DWORD memories) {
  log_.Clear();
  const DE_BACKUP_OPTIONS what = UserFiles(memories);
  return DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str());
}

QVRESULT BackupTest::Restore(DWORD memories, DWORD options) {
  log_.Clear();
  const DE_BACKUP_OPTIONS what = UserFiles(memories);
  return DERestore(session_, options, &what, path_.c_str());
}

QVRESULT BackupTest::BackUpContents(DWORD content, DWORD sub) {
  log_.Clear();
  const DE_BACKUP_OPTIONS what = {
      .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = content, .ct_sub = sub};
  return DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str());
}

QVRESULT BackupTest::RestoreContents(DWORD content, DWORD clear, DWORD sub) {
  log_.Clear();
  const DE_BACKUP_OPTIONS what = {
      .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = content, .ct_sub = sub, .clear_first = clear};
  return DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str());
}

QVRESULT BackupTest::BackUpPlatform(DWORD contents, DWORD memories) {
  log_.Clear();
  // Filled by position: contents and memories follow the size, and the remaining fields are not
  // given.
  const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, contents, memories};
  return DEBackup(session_, DE_PLATFORM_BACKUP, &what, path_.c_str());
}

QVRESULT BackupTest::RestorePlatform(DWORD contents, DWORD memories) {
  log_.Clear();
  const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, contents, memories};
  return DERestore(session_, DE_PLATFORM_RESTORE, &what, path_.c_str());
}

DWORD BackupTest::StoredPlatformContents() {
  DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
  EXPECT_EQ(DEGetFileInfo(nullptr, path_.c_str(), &info), QV_OK);
  // Copied out before the structure is freed.
  const DWORD contents = info.platform_content;
  DEFreeFileInfoStructure(&info);
  return contents;
}

BackupTest::Sections BackupTest::StoredSections() {
  DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
  EXPECT_EQ(DEGetFileInfo(nullptr, path_.c_str(), &info), QV_OK);
  Sections sections;
  for (const auto& section : std::span(info.sections, info.section_count)) {
    sections.emplace_back(section.sub, section.flags);
  }
  DEFreeFileInfoStructure(&info);
  return sections;
}

}  // namespace qvtest
