#include "tests/support/phone_fixture.h"

#include <sstream>

#include "platform/owners.h"
#include "simulator/core/calls/listeners.h"
#include "simulator/core/phone/installation.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;
using qvapi::FromUtf8;
using qvapi::ToUtf8;
using qvsim::ToHostPath;

std::string ReadAll(std::ifstream stream) {
  std::ostringstream contents;
  contents << stream.rdbuf();
  return std::move(contents).str();
}

// Win32 sees the parts of a second, which the C++ library drops on Windows.
qvapi::UniqueHandle OpenForTimes(const String& path) {
  return qvapi::UniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

void CollectPhoneFiles(qvsim::PhoneFiles& files, StringView folder, const std::string& prefix,
                       std::map<std::string, std::string>& tree) {
  for (const qvsim::FileEntry& entry : files.List(folder)) {
    const std::string path = prefix + ToUtf8(entry.name);
    if (entry.is_folder) {
      CollectPhoneFiles(files, entry.path, path + "/", tree);
    } else {
      tree[path] = ReadAll(files.Open(entry.path));
    }
  }
}

}  // namespace

PhoneTest::PhoneTest() {
  qvsim::UseClock(&qvapi::Clock::Get());
  qvsim::SetConnectivityVersion(qvsim::kDefaultConnectivityVersion);
  qvsim::RegisterModules();
  qvsim::ResetCounts();
  qvsim::ResetCalls();
}

PhoneTest::~PhoneTest() {
  qvsim::ClearRules();
  qvsim::Settle();
  auto outstanding = qvsim::Outstanding();
  std::erase_if(outstanding, [&](const auto& count) { return allowed_.contains(count.first); });
  EXPECT_THAT(outstanding, testing::IsEmpty()) << "The simulator's counts do not balance.";
  qvsim::ForgetPhones();
  qvsim::UseClock(nullptr);
}

std::vector<std::string> PhoneTest::RequestNames(std::string_view prefix) {
  std::vector<std::string> names;
  for (const std::string& name : qvsim::JournalNames()) {
    if (name.starts_with(prefix)) names.push_back(name.substr(prefix.size()));
  }
  return names;
}

qvsim::Phone& PhoneTest::MakePhone(std::string_view profile, const qvsim::Settings& overrides,
                                   StringView device_id) {
  return *qvsim::CreatePhone(device_id, qvsim::Profile::Named(profile).With(overrides));
}

qvsim::Phone& PhoneTest::phone(StringView device_id) {
  const auto found = qvsim::FindPhone(device_id);
  if (!found) throw std::logic_error("The test has not made the phone " + ToUtf8(device_id));
  return *found;
}

qvsim::PhoneFiles& PhoneTest::phone_files(StringView device_id) { return phone(device_id).files(); }

void PhoneTest::PutPhoneFile(std::string_view path, std::string_view contents,
                             const qvsim::FileDetails& details) {
  phone_files().Put(FromUtf8(path), qvsim::ToBytes(contents), details);
}

void PhoneTest::PutPcFile(std::string_view path, std::string_view contents,
                          std::optional<FILETIME> modified) {
  const fs::path file = ToHostPath(PcPath(path));
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(std::ofstream(file, std::ios::binary) << contents << std::flush) << path;
  if (modified) {
    ASSERT_TRUE(SetFileTime(OpenForTimes(PcPath(path)).get(), nullptr, nullptr, &*modified));
  }
}

std::optional<std::string> PhoneTest::PhoneFile(std::string_view path, StringView device_id) {
  const auto entry = phone_files(device_id).Find(FromUtf8(path));
  if (!entry || entry->is_folder) return std::nullopt;
  return ReadAll(phone_files(device_id).Open(entry->path));
}

std::optional<std::string> PhoneTest::PcFile(std::string_view path) {
  const fs::path file = ToHostPath(PcPath(path));
  if (!fs::is_regular_file(file)) return std::nullopt;
  return ReadAll(std::ifstream(file, std::ios::binary));
}

PhoneTest::FileTree PhoneTest::PhoneTree(std::string_view folder, StringView device_id) {
  FileTree tree;
  CollectPhoneFiles(phone_files(device_id), FromUtf8(folder), "", tree);
  return tree;
}

PhoneTest::FileTree PhoneTest::PcTree(std::string_view folder) {
  const fs::path root = ToHostPath(PcPath(folder));
  FileTree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::u8string path = entry.path().lexically_relative(root).generic_u8string();
    tree[{path.begin(), path.end()}] = ReadAll(std::ifstream(entry.path(), std::ios::binary));
  }
  return tree;
}

String PhoneTest::MakePcFolder(std::string_view path) {
  fs::create_directories(ToHostPath(PcPath(path)));
  return PcPath(path);
}

FILETIME PhoneTest::PcFileTime(std::string_view path) {
  FILETIME modified{};
  EXPECT_TRUE(GetFileTime(OpenForTimes(PcPath(path)).get(), nullptr, nullptr, &modified)) << path;
  return modified;
}

FILETIME UtcTime(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_seconds time = sys_days(std::chrono::year(year) / month / day) + hours(hour) +
                           minutes(minute) + seconds(second);
  return qvsim::ToFileTime(time.time_since_epoch().count());
}

}  // namespace qvtest
