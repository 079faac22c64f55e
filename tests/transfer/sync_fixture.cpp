#include "tests/transfer/sync_fixture.h"

#include <cstring>

#include "platform/win32.h"

namespace qvtest {
namespace {

using qvapi::ToUtf8;

std::string Describe(const char* verb, DWORD percent, const void* data) {
  const auto& action = *static_cast<const FOLDERSYNC_ACTION_INFO*>(data);
  return verb + (" " + ToUtf8(action.path)) + " side " + std::to_string(action.side) + " at " +
         std::to_string(percent);
}

// Empty for progress.
std::string Describe(DWORD code, DWORD value, const void* data) {
  switch (code) {
    case FOLDERSYNC_NOTIFY_DELETE:
      return Describe("delete", value, data);
    case FOLDERSYNC_NOTIFY_UPDATE:
      return Describe("update", value, data);
    case FOLDERSYNC_NOTIFY_CREATE:
      return Describe("create", value, data);
    case FOLDERSYNC_NOTIFY_FILE_FAILED:
      return "file failed " + ToUtf8(static_cast<const WCHAR*>(data));
    case FOLDERSYNC_NOTIFY_FOLDER_FAILED:
      return "folder failed " + ToUtf8(static_cast<const WCHAR*>(data));
    case FOLDERSYNC_NOTIFY_CANCELLING:
      return "cancelling";
    case FOLDERSYNC_NOTIFY_DELETE_CANCELLED:
      return "deletion cancelled";
    default:
      return {};
  }
}

}  // namespace

SyncTest::SyncTest() {
  MakePhone("mav-secure");
  FSyncAPI_Initialize(FSYNCAPI_VERSION, 0);
  EXPECT_EQ(QVOpenFolderSync(0, &session_), QV_OK);
  EXPECT_EQ(FolderSyncRegisterNotificationIF(session_, FOLDERSYNC_REGISTER, this), QV_OK);
  FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_COMPUTER, nullptr, MakePcFolder("pc").c_str(),
                       &item_1_);
  FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_DEVICE, kDeviceId, QVTEXT("C:\\Data"), &item_2_);
}

void SyncTest::TearDown() {
  FolderSyncItemClose(item_1_);
  FolderSyncItemClose(item_2_);
  EXPECT_EQ(FSyncAPI_Terminate(0), 0u);
}

void SyncTest::UseSecondPcFolder() {
  FolderSyncItemClose(item_2_);
  FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_COMPUTER, nullptr, PcPath("other").c_str(),
                       &item_2_);
}

QVRESULT SyncTest::Synchronize(DWORD flags) {
  {
    const std::lock_guard lock(mutex_);
    values_.clear();
    lines_.clear();
  }
  return FolderSyncSynchronize(session_, item_1_, item_2_, flags, 0, &statistics_);
}

SyncTest::Counts SyncTest::counts() const {
  Counts words(sizeof statistics_ / sizeof(DWORD));
  std::memcpy(words.data(), &statistics_, sizeof statistics_);
  return words;
}

DWORD QVCALL SyncTest::OnNotify(DWORD code, DWORD value, void* data) {
  const DWORD answer = answer_(code);
  const std::lock_guard lock(mutex_);
  values_.emplace_back(code, value);
  if (const std::string line = Describe(code, value, data); !line.empty()) lines_.push_back(line);
  heard_.notify_all();
  return answer;
}

SyncTest::Lines SyncTest::Heard(DWORD last_code, DWORD last_value) {
  std::unique_lock lock(mutex_);
  heard_.wait(lock, [&] { return std::ranges::count(values_, std::pair(last_code, last_value)); });
  return lines_;
}

std::vector<DWORD> SyncTest::ValuesOf(DWORD code) {
  const std::lock_guard lock(mutex_);
  std::vector<DWORD> values;
  for (const auto& [heard_code, value] : values_) {
    if (heard_code == code) values.push_back(value);
  }
  return values;
}

PhoneTest::FileTree SyncTest::Pc(std::string_view folder) {
  FileTree tree = PcTree(folder);
  tree.erase(LogName());
  return tree;
}

PhoneTest::FileTree SyncTest::Phone() {
  FileTree tree = PhoneTree("C:\\Data");
  tree.erase(LogName());
  return tree;
}

std::string SyncTest::LogName() {
  WCHAR name[256] = {};
  DWORD capacity = std::size(name);
  GetComputerNameW(name, &capacity);
  return ToUtf8(name) + "_foldersync.xml";
}

}  // namespace qvtest
