#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

using testing::ElementsAre;
using Files = Win32Test;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr FILETIME kOldTime = {0x12345678, 0x01C80000};

TEST_F(Files, EachDispositionCreatesKeepsOrEmpties) {
  const struct {
    DWORD disposition;
    LONG when_absent, when_present;
    const char* left;
  } kCases[] = {
      {CREATE_NEW, ERROR_SUCCESS, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, ERROR_SUCCESS, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, ERROR_SUCCESS, ERROR_SUCCESS, "old"},
      {TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, ""},
  };
  for (const auto& [disposition, when_absent, when_present, left] : kCases) {
    const std::string name = std::to_string(disposition);
    EXPECT_EQ(ErrorOf(Open(name, kReadWrite, disposition)), when_absent) << name;
    Put(name, "old");
    EXPECT_EQ(ErrorOf(Open(name, kReadWrite, disposition)), when_present) << name;
    EXPECT_EQ(Get(name), left) << name;
  }
  EXPECT_EQ(ErrorOf(Open("no/file", kReadWrite, CREATE_ALWAYS)), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ErrorOf(Open("a?b", kReadWrite, CREATE_ALWAYS)), ERROR_INVALID_NAME);
  EXPECT_EQ(ErrorOf(Open("temp", GENERIC_READ, OPEN_EXISTING)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorOf(Write(Open("1", GENERIC_READ, OPEN_EXISTING), "x")), ERROR_ACCESS_DENIED);
}

TEST_F(Files, ShareModesHoldInBothDirections) {
  Put("file", "data");
  UniqueHandle reader = Open("file", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  EXPECT_TRUE(Open("FILE", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ));
  EXPECT_EQ(ErrorOf(Open("file", GENERIC_READ, OPEN_EXISTING, 0)), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ErrorOf(Open("file", GENERIC_WRITE, CREATE_ALWAYS, FILE_SHARE_READ)),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ErrorOf(DeleteFileW(Path("file").c_str())), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ErrorOf(MoveFileW(Path("file").c_str(), Path("new").c_str())), ERROR_SHARING_VIOLATION);
  reader.reset();
  EXPECT_EQ(Get("file"), "data");

  EXPECT_TRUE(Open("file", kReadWrite, OPEN_EXISTING, 0, FILE_FLAG_DELETE_ON_CLOSE));
  EXPECT_FALSE(Exists("file"));
}

// A second opening is allowed when each allows what the other does.
TEST_F(Files, EveryPairOfShareModesMeetsAsOnWindows) {
  Put("file", "data");
  const auto uses = [](DWORD access) {
    return (access & GENERIC_READ ? FILE_SHARE_READ : 0) |
           (access & GENERIC_WRITE ? FILE_SHARE_WRITE : 0);
  };
  constexpr DWORD kAccesses[] = {GENERIC_READ, GENERIC_WRITE, kReadWrite};
  constexpr DWORD kAllShares = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  for (const DWORD first_access : kAccesses) {
    for (DWORD first_share = 0; first_share <= kAllShares; ++first_share) {
      const UniqueHandle first = Open("file", first_access, OPEN_EXISTING, first_share);
      ASSERT_TRUE(first);
      for (const DWORD second_access : kAccesses) {
        for (DWORD second_share = 0; second_share <= kAllShares; ++second_share) {
          const bool allowed = (uses(second_access) & ~first_share) == 0 &&
                               (uses(first_access) & ~second_share) == 0;
          EXPECT_EQ(ErrorOf(Open("file", second_access, OPEN_EXISTING, second_share)),
                    allowed ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION)
              << first_access << " " << first_share << " then " << second_access << " "
              << second_share;
        }
      }
    }
  }
  EXPECT_EQ(Get("file"), "data");
}

TEST_F(Files, OffsetsHave64BitsAndTheEndCanBeSet) {
  UniqueHandle file = Open("file", kReadWrite, CREATE_NEW);
  const auto seek = [&](LONGLONG distance, DWORD origin) {
    LARGE_INTEGER value;
    value.QuadPart = distance;
    return SetFilePointerEx(file.get(), value, &value, origin) ? value.QuadPart : -1;
  };
  ASSERT_TRUE(Write(file, "abcdef"));
  EXPECT_EQ(seek(0x100000000, FILE_CURRENT), 0x100000006);
  ASSERT_TRUE(Write(file, "z"));
  EXPECT_EQ(seek(0, FILE_END), 0x100000007);
  EXPECT_EQ(seek(-1, FILE_BEGIN), -1);
  EXPECT_EQ(ErrorOf(false), ERROR_NEGATIVE_SEEK);
  seek(2, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(file.get()));
  file.reset();
  EXPECT_EQ(Get("file"), "ab");
}

TEST_F(Files, NamesMatchInAnyCaseAndKeepTheirOwn) {
  ASSERT_TRUE(MakeFolder("Földer"));
  EXPECT_EQ(ErrorOf(MakeFolder("FÖLDER")), ERROR_ALREADY_EXISTS);
  Put("földer\\Name.txt", "one");
  Put("FÖLDER/NAME.TXT", "two");
  EXPECT_THAT(List("földer/name.txt"), ElementsAre("Name.txt"));
  EXPECT_EQ(Get("Földer/Name.txt"), "two");
}

TEST_F(Files, AttributesAreReadThroughAnySpelling) {
  ASSERT_TRUE(MakeFolder("Földer"));
  Put("Földer/Name.txt", "12345");
  const struct {
    const char* path;
    LONG error;
  } kCases[] = {
      {"Földer\\Name.txt", ERROR_SUCCESS},
      {"FÖLDER/name.TXT", ERROR_SUCCESS},
      {"földer", ERROR_SUCCESS},
      {"Földer\\", ERROR_SUCCESS},
      {"Földer/none.txt", ERROR_FILE_NOT_FOUND},
      {"none/Name.txt", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& [path, error] : kCases) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_EQ(ErrorOf(GetFileAttributesExW(Path(path).c_str(), GetFileExInfoStandard, &data)),
              error)
        << path;
    if (error == ERROR_SUCCESS && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      EXPECT_EQ(data.nFileSizeLow, 5u) << path;
    }
  }
}

TEST_F(Files, AttributesAreKeptAndReadOnlyProtects) {
  constexpr DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  Put("file");
  EXPECT_EQ(Attributes("file"), DWORD{FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(Attributes("temp\\"), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  ASSERT_TRUE(SetFileAttributesW(Path("file").c_str(), kMarks));
  EXPECT_EQ(Attributes("file") & kMarks, kMarks);
  EXPECT_EQ(ErrorOf(DeleteFileW(Path("file").c_str())), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesW(Path("file").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Attributes("file") & kMarks, 0u);
  EXPECT_TRUE(DeleteFileW(Path("file").c_str()));
}

// A find describes many files at once, and must see the same marks as a look at one of them.
TEST_F(Files, HiddenAndSystemFollowAFileThroughCopiesAndMoves) {
  constexpr DWORD kConcealed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const auto found = [&](std::string_view name) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(Path(name).c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << name;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    return data.dwFileAttributes & kConcealed;
  };
  const auto copy = [&](const char* from, const char* to) {
    return CopyFileW(Path(from).c_str(), Path(to).c_str(), TRUE);
  };
  const auto move = [&](const char* from, const char* to) {
    return MoveFileExW(Path(from).c_str(), Path(to).c_str(), 0);
  };
  for (const DWORD marks :
       {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}, kConcealed}) {
    SCOPED_TRACE(marks);
    Put("temp/shown");
    ASSERT_TRUE(Write(Open("temp/made", GENERIC_WRITE, CREATE_NEW, 0, marks), "made"));
    EXPECT_EQ(found("temp/made"), marks);
    Put("temp/set");
    ASSERT_TRUE(SetFileAttributesW(Path("temp/set").c_str(), marks | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(found("temp/set"), marks);
    EXPECT_EQ(found("temp/shown"), 0u);

    ASSERT_TRUE(copy("temp/set", "temp/copied") && move("temp/made", "temp/moved"));
    EXPECT_EQ(found("temp/copied"), marks);
    EXPECT_EQ(found("temp/moved"), marks);
    EXPECT_EQ(Attributes("temp/moved") & kConcealed, marks);

    for (const char* name : {"temp/set", "temp/copied", "temp/moved", "temp/shown"}) {
      ASSERT_TRUE(SetFileAttributesW(Path(name).c_str(), FILE_ATTRIBUTE_NORMAL)) << name;
      EXPECT_EQ(found(name), 0u) << name;
      EXPECT_TRUE(DeleteFileW(Path(name).c_str())) << name;
    }
  }
}

TEST_F(Files, ACopyKeepsTheBytesAndTheWriteTime) {
  const std::string bytes = std::string(300'000, 'x') + "end";
  Put("source", bytes);
  ASSERT_TRUE(SetFileTime(Open("source", FILE_WRITE_ATTRIBUTES, OPEN_EXISTING).get(), nullptr,
                          nullptr, &kOldTime));
  Put("target", "old");
  const auto copy = [&](const char* target, BOOL keep) {
    return ErrorOf(CopyFileW(Path("source").c_str(), Path(target).c_str(), keep));
  };
  EXPECT_EQ(copy("target", TRUE), ERROR_FILE_EXISTS);
  EXPECT_EQ(copy("SOURCE", FALSE), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(copy("target", FALSE), ERROR_SUCCESS);
  EXPECT_TRUE(Get("target") == bytes);

  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(Path("target").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(Ticks(data.ftLastWriteTime), Ticks(kOldTime));
  EXPECT_EQ(data.nFileSizeLow, bytes.size());
}

TEST_F(Files, AMoveReplacesOnlyWhenAsked) {
  Put("a", "new");
  Put("b", "old");
  EXPECT_EQ(ErrorOf(MoveFileW(Path("a").c_str(), Path("B").c_str())), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get("b"), "new");
  EXPECT_EQ(ErrorOf(MoveFileW(Path("a").c_str(), Path("c").c_str())), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, FoldersAreMadeAndRemovedOneLevelAtATime) {
  const auto remove = [&](const char* name) {
    return ErrorOf(RemoveDirectoryW(Path(name).c_str()));
  };
  EXPECT_EQ(ErrorOf(MakeFolder("a/b")), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(MakeFolder("a") && MakeFolder("a/b/"));
  Put("file");
  EXPECT_EQ(remove("a"), ERROR_DIR_NOT_EMPTY);
  EXPECT_EQ(remove("file"), ERROR_DIRECTORY);
  EXPECT_EQ(ErrorOf(DeleteFileW(Path("a/b").c_str())), ERROR_ACCESS_DENIED);
  EXPECT_EQ(remove("A/B"), ERROR_SUCCESS);
  EXPECT_EQ(remove("a/b"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, FindsMatchWildcardsInOneOrder) {
  for (const char* name : {"temp/c.TXT", "temp/B", "temp/a.txt.txt", "temp/d.old"}) Put(name);
  EXPECT_THAT(List("temp/*.*"), ElementsAre(".", "..", "a.txt.txt", "B", "c.TXT", "d.old"));
  EXPECT_THAT(List("temp/*.txt"), ElementsAre("a.txt.txt", "c.TXT"));
  EXPECT_THAT(List("temp/?.o*"), ElementsAre("d.old"));
  EXPECT_EQ(ErrorOf(List("temp/*.doc").size()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ErrorOf(List("absent/*").size()), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, TemporaryNamesAreTakenOnce) {
  WCHAR path[MAX_PATH];
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(GetTempFileNameW(Path("temp").c_str(), QVTEXT("qvapi"), 0, path), 0u);
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(List("temp/qva*.tmp").size(), 2u);
}

}  // namespace
}  // namespace qvtest
