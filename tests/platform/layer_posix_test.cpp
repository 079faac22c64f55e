// What only the Linux layer does, and what only Linux lets a test arrange.

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/posix/testing.h"
#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;
namespace posix = qvapi::posix;
using posix::Call;
using LinuxLayer = Win32Test;

// Runs a function in another process, which then stays until it is killed.
class Child {
 public:
  explicit Child(const std::function<void()>& body) : id_(fork()) {
    if (id_ != 0) return;
    body();
    while (true) pause();
  }

  ~Child() {
    kill(id_, SIGKILL);
    waitpid(id_, nullptr, 0);
  }

  // Returns once the process sleeps and has been frozen there.
  void FreezeAsleep() const {
    for (std::string id, name, state; state != "S"; std::this_thread::yield()) {
      std::ifstream("/proc/" + std::to_string(id_) + "/stat") >> id >> name >> state;
    }
    kill(id_, SIGSTOP);
    waitpid(id_, nullptr, WUNTRACED);
  }

  void Thaw() const { kill(id_, SIGCONT); }

 private:
  const pid_t id_;
};

HANDLE NamedEvent(const WCHAR* name) { return CreateEventW(nullptr, TRUE, FALSE, name); }

bool Arrives(const UniqueHandle& event) {
  return WaitForSingleObject(event.get(), 60'000) == WAIT_OBJECT_0;
}

TEST_F(LinuxLayer, AForeignOrRepeatedReleaseDoesNothing) {
  const HANDLE heap = GetProcessHeap();
  auto* block = static_cast<char*>(HeapAlloc(heap, 0, 32));
  EXPECT_FALSE(HeapFree(heap, 0, block + 16));
  EXPECT_TRUE(HeapFree(heap, 0, block));
  EXPECT_FALSE(HeapValidate(heap, 0, block));
  EXPECT_FALSE(HeapFree(heap, 0, block));
  EXPECT_EQ(HeapReAlloc(heap, 0, block, 64), nullptr);
}

TEST_F(LinuxLayer, AProbeLooksAtEveryPage) {
  const auto page = static_cast<size_t>(getpagesize());
  auto* pages =
      static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  mprotect(pages + page, page, PROT_NONE);
  EXPECT_FALSE(IsBadReadPtr(pages + page - 1, 1));
  EXPECT_TRUE(IsBadReadPtr(pages + page - 1, 2));
  EXPECT_TRUE(IsBadReadPtr(pages, 3 * page));
  EXPECT_TRUE(IsBadReadPtr(pages + 2 * page, ~size_t{0}));
  munmap(pages, 3 * page);
}

TEST_F(LinuxLayer, EventsAndShareModesCrossProcessesAndEndWithAKilledHolder) {
  const UniqueHandle ready(NamedEvent(u"ready"));
  {
    const Child holder([&] {
      CreateEventW(nullptr, TRUE, TRUE, u"held");
      static_cast<void>(Open("file", GENERIC_WRITE, CREATE_NEW).release());
      SetEvent(ready.get());
    });
    ASSERT_TRUE(Arrives(ready));
    EXPECT_TRUE(Arrives(UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, u"held"))));
    EXPECT_TRUE(UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, u"held")));
    EXPECT_EQ(ErrorOf(Open("file", GENERIC_READ, OPEN_EXISTING)), ERROR_SHARING_VIOLATION);
  }
  EXPECT_EQ(WaitForSingleObject(UniqueHandle(NamedEvent(u"held")).get(), 0), WAIT_TIMEOUT);
  EXPECT_TRUE(Open("file", GENERIC_READ, OPEN_EXISTING));
}

TEST_F(LinuxLayer, AWaiterIsReleasedByASetThatIsResetAtOnce) {
  const UniqueHandle ready(NamedEvent(u"ready"));
  const UniqueHandle pulse(NamedEvent(u"pulse"));
  const UniqueHandle woken(NamedEvent(u"woken"));
  const Child waiter([&] {
    SetEvent(ready.get());
    if (Arrives(pulse)) SetEvent(woken.get());
  });
  ASSERT_TRUE(Arrives(ready));
  waiter.FreezeAsleep();
  SetEvent(pulse.get());
  ResetEvent(pulse.get());
  waiter.Thaw();
  EXPECT_TRUE(Arrives(woken));
}

TEST_F(LinuxLayer, ALargeFolderIsFollowedThroughOtherProgramsChanges) {
  for (int i = 0; i < 100; ++i) Put("temp/File" + std::to_string(i));
  EXPECT_TRUE(Exists("temp/FILE99"));
  fs::rename(sandbox_.temp() / "File99", sandbox_.temp() / "Other");
  EXPECT_FALSE(Exists("temp/FILE99"));
  EXPECT_TRUE(Exists("temp/OTHER"));

  fs::remove_all(sandbox_.temp());
  fs::create_directories(sandbox_.temp() / "Fresh");
  EXPECT_TRUE(Exists("temp/FRESH"));
}

TEST_F(LinuxLayer, HostNamesAndLinksAppearAsWindowsWouldShowThem) {
  std::ofstream(sandbox_.root() / ".what?") << "data";
  EXPECT_EQ(Attributes(".what?"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(Get(".WHAT?"), "data");

  fs::create_directory_symlink(sandbox_.root(), sandbox_.root() / "link");
  EXPECT_EQ(Attributes("link"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_TRUE(RemoveDirectoryW(Path("link").c_str()));
  EXPECT_TRUE(Exists("temp"));
}

// Wine departs from Windows in these two.
TEST_F(LinuxLayer, AMoveCanChangeTheCaseAlone) {
  Put("Name.txt");
  EXPECT_TRUE(MoveFileW(Path("name.txt").c_str(), Path("nAME.txt").c_str()));
  EXPECT_THAT(List("*.txt"), testing::ElementsAre("nAME.txt"));
}

TEST_F(LinuxLayer, OnlyALeapYearHasALeapDay) {
  const SYSTEMTIME date = {1900, 2, 0, 29};
  FILETIME time;
  EXPECT_FALSE(SystemTimeToFileTime(&date, &time));
}

TEST_F(LinuxLayer, AReadOnlyOrHiddenFileIsNotOverwritten) {
  for (const DWORD attribute : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN}) {
    const std::string name = std::to_string(attribute);
    ASSERT_TRUE(Write(Open(name, GENERIC_WRITE, CREATE_NEW, 0, attribute), "kept"));
    EXPECT_EQ(ErrorOf(Open(name, GENERIC_WRITE, CREATE_ALWAYS)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get(name), "kept");
  }
}

// The host's rights on a folder stand for its access rights on Windows, where its read-only
// attribute keeps no one from writing into it.
TEST_F(LinuxLayer, AFolderOpensForWritingOnlyWhereTheHostLetsUsWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write into any folder";
  ASSERT_TRUE(MakeFolder("locked"));
  fs::permissions(sandbox_.root() / "locked", fs::perms::owner_write, fs::perm_options::remove);
  constexpr DWORD kFolder = FILE_FLAG_BACKUP_SEMANTICS;
  EXPECT_TRUE(Open("locked", GENERIC_READ, OPEN_EXISTING, 0, kFolder));
  EXPECT_EQ(ErrorOf(Open("locked", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0, kFolder)),
            ERROR_ACCESS_DENIED);
  fs::permissions(sandbox_.root() / "locked", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(Open("locked", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0, kFolder));
}

TEST_F(LinuxLayer, AFaultStrikesItsPathOnItsOccasions) {
  Put("temp/a.txt");
  Put("temp/b.txt");
  posix::FailFileCall(Call::kOpenFile, u"Temp\\A.txt", ERROR_FILE_NOT_FOUND,
                      {.after = 1, .times = 2});
  for (const LONG error :
       {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}) {
    EXPECT_TRUE(Open("temp/b.txt", GENERIC_READ, OPEN_EXISTING));
    EXPECT_EQ(ErrorOf(Open("temp/a.txt", GENERIC_WRITE, OPEN_ALWAYS)), error);
  }
  EXPECT_EQ(posix::FailedCallCount(), 2u);

  posix::Refuse(Call::kCreateEvent);
  EXPECT_EQ(ErrorOf(NamedEvent(nullptr)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(posix::FailedCallCount(), 3u);
  posix::ClearFaults();
  EXPECT_EQ(posix::FailedCallCount(), 0u);
  EXPECT_TRUE(UniqueHandle(NamedEvent(nullptr)));
}

TEST_F(LinuxLayer, AFullDiskTakesWhatFitsAndAFailedCopyLeavesNothing) {
  const size_t handles = posix::OpenHandleCount();
  posix::FillDiskAfter(4);
  EXPECT_EQ(ErrorOf(Write(Open("file", GENERIC_WRITE, CREATE_NEW), "abcdef")), ERROR_DISK_FULL);
  EXPECT_TRUE(Write(Open("file", GENERIC_WRITE, OPEN_EXISTING), "AB"));
  EXPECT_EQ(Get("file"), "ABcd");
  EXPECT_EQ(ErrorOf(CopyFileW(Path("file").c_str(), Path("copy").c_str(), FALSE)), ERROR_DISK_FULL);
  EXPECT_FALSE(Exists("copy"));
  EXPECT_EQ(posix::OpenHandleCount(), handles);
}

TEST_F(LinuxLayer, TheHostsZoneBecomesTwoYearlyRulesUnlessATestSetsOne) {
  sandbox_.SetVariable(u"TZ", u"CET-1CEST,M3.5.0,M10.5.0/3");
  TIME_ZONE_INFORMATION zone;
  TIME_ZONE_INFORMATION expected = kCentralEurope;
  String(u"CET").copy(expected.StandardName, 3);
  String(u"CEST").copy(expected.DaylightName, 4);
  EXPECT_THAT(GetTimeZoneInformation(&zone),
              testing::AnyOf(TIME_ZONE_ID_STANDARD, TIME_ZONE_ID_DAYLIGHT));
  EXPECT_EQ(std::memcmp(&zone, &expected, sizeof zone), 0);

  posix::SetTimeZone({.Bias = -330});
  EXPECT_EQ(GetTimeZoneInformation(&zone), TIME_ZONE_ID_UNKNOWN);
  FILETIME time{};
  FileTimeToLocalFileTime(&time, &time);
  EXPECT_EQ(Ticks(time), 330 * 600'000'000ull);
  LocalFileTimeToFileTime(&time, &time);
  EXPECT_EQ(Ticks(time), 0u);
}

}  // namespace
}  // namespace qvtest
