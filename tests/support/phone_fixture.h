// The fixture of every test that needs a phone.
#pragma once

#include <gmock/gmock.h>

#include <set>

#include "simulator/core/calls/calls.h"
#include "simulator/core/calls/counts.h"
#include "simulator/core/files/phone_files.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_clock.h"

namespace qvtest {

using qvapi::String;
using qvapi::StringView;

// What the tests of a phone say: its journal, the faults and gates put on its calls, and the
// matchers that nearly all of them use.
using qvsim::Journal;
using qvsim::On;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// A sandbox with the simulator registered, an empty journal and the test clock. When the test is
// over, and the members of a derived fixture are gone, all that the simulator has handed out must
// have come back.
//
// Paths and contents are UTF-8 here. PC paths are relative to the sandbox, with slashes.
class PhoneTest : public testing::Test {
 protected:
  static constexpr const WCHAR* kDeviceId = QVTEXT("356938035643809");
  static constexpr const WCHAR* kOtherDeviceId = QVTEXT("490154203237518");

  PhoneTest();
  ~PhoneTest() override;

  qvsim::Phone& MakePhone(std::string_view profile, const qvsim::Settings& overrides = {},
                          StringView device_id = kDeviceId);

  // These throw when there is no such phone.
  qvsim::Phone& phone(StringView device_id = kDeviceId);
  qvsim::PhoneFiles& phone_files(StringView device_id = kDeviceId);

  // Both make the folders that are missing.
  void PutPhoneFile(std::string_view path, std::string_view contents,
                    const qvsim::FileDetails& details = {});
  void PutPcFile(std::string_view path, std::string_view contents,
                 std::optional<FILETIME> modified = std::nullopt);

  // Nothing when there is no such file.
  std::optional<std::string> PhoneFile(std::string_view path, StringView device_id = kDeviceId);
  std::optional<std::string> PcFile(std::string_view path);

  // The contents of the files in and below a folder, by their paths from there, with slashes.
  using FileTree = std::map<std::string, std::string>;
  FileTree PhoneTree(std::string_view folder, StringView device_id = kDeviceId);
  FileTree PcTree(std::string_view folder);

  String PcPath(std::string_view path) const { return sandbox_.Path(path); }
  String MakePcFolder(std::string_view path);  // Answers its PcPath.
  FILETIME PcFileTime(std::string_view path);

  // The names of the calls so far that begin with `prefix`, oldest first, without it.
  static std::vector<std::string> RequestNames(std::string_view prefix);

  // Exempts one of the simulator's counts from the final check.
  void AllowOutstanding(std::string what) { allowed_.insert(std::move(what)); }

  Sandbox sandbox_;
  TestClock clock_;

 private:
  std::set<std::string> allowed_;
};

FILETIME UtcTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace qvtest

// For expectations.
inline bool operator==(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}
