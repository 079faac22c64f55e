#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/owners.h"
#include "platform/text.h"
#include "platform/win32.h"
#include "tests/support/sandbox.h"
#include "tests/support/time_zones.h"

namespace qvtest {

using qvapi::String;
using qvapi::UniqueHandle;

// The last error of a call that failed, else ERROR_SUCCESS.
template <class Result>
LONG ErrorOf(const Result& succeeded) {
  return succeeded ? ERROR_SUCCESS : static_cast<LONG>(GetLastError());
}

// Paths are relative to the sandbox.
class Win32Test : public testing::Test {
 protected:
  String Path(std::string_view name) const { return sandbox_.Path(name); }

  UniqueHandle Open(std::string_view name, DWORD access, DWORD disposition, DWORD share = 0,
                    DWORD flags = 0) const {
    return UniqueHandle(
        CreateFileW(Path(name).c_str(), access, share, nullptr, disposition, flags, nullptr));
  }

  static BOOL Write(const UniqueHandle& file, std::string_view bytes) {
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  void Put(std::string_view name, std::string_view bytes = "") const {
    ASSERT_TRUE(Write(Open(name, GENERIC_WRITE, CREATE_ALWAYS), bytes)) << name;
  }

  std::string Get(std::string_view name) const {
    const UniqueHandle file = Open(name, GENERIC_READ, OPEN_EXISTING);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file.get(), &size)) << name;
    std::string bytes(static_cast<size_t>(size.QuadPart) + 1, '\0');
    DWORD count = 0;
    EXPECT_TRUE(
        ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr));
    return bytes.substr(0, count);
  }

  DWORD Attributes(std::string_view name) const { return GetFileAttributesW(Path(name).c_str()); }
  bool Exists(std::string_view name) const { return Attributes(name) != INVALID_FILE_ATTRIBUTES; }

  BOOL MakeFolder(std::string_view name) const {
    return CreateDirectoryW(Path(name).c_str(), nullptr);
  }

  std::vector<std::string> List(std::string_view pattern) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(Path(pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      names.push_back(qvapi::ToUtf8(found.cFileName));
    } while (FindNextFileW(find, &found));
    EXPECT_EQ(ErrorOf(false), ERROR_NO_MORE_FILES);
    FindClose(find);
    return names;
  }

  Sandbox sandbox_;
};

inline uint64_t Ticks(FILETIME time) {
  return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

}  // namespace qvtest
