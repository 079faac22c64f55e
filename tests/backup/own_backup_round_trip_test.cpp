// Every profile's phone, backed up through its own facilities and restored onto an empty phone of
// its profile, compared item by item and field by field.
#include <algorithm>
#include <sstream>

#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/backup/phone_contents.h"

namespace qvtest {
namespace {

constexpr DWORD kOwnContents = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_SETTINGS |
                               DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;

struct Profile {
  const char* name;
  // What this profile's own backup does not carry yet, as parts of the lines of Differences.
  std::vector<std::string> not_carried;
};

const Profile kProfiles[] = {
    // A contact with a picture comes back without it; the counts below still compare contacts.
    {"kel-messages", {"picture", "added in contacts"}},
    {"kel-files", {"picture", "added in contacts"}},
    {"kel-server", {}},
    {"mav-list", {"lost in files \\\\Playlists", "lost in files \\\\Albums"}},
    {"mav-secure", {"lost in files \\\\Playlists", "lost in files \\\\Albums"}},
};

// The lines of Differences that none of `known` names.
std::string Unexpected(const std::string& differences, const std::vector<std::string>& known) {
  std::string unexpected;
  std::istringstream lines(differences);
  for (std::string line; std::getline(lines, line);) {
    const bool listed = std::ranges::any_of(
        known, [&](const std::string& part) { return line.find(part) != std::string::npos; });
    if (!listed) unexpected += line + "\n";
  }
  return unexpected;
}

class OwnBackupRoundTripTest : public BackupTest, public testing::WithParamInterface<Profile> {
 protected:
  // Backs up `contents` of a phone with samples and restores them onto an empty one; answers what
  // the two hold.
  std::pair<PhoneContents, PhoneContents> RoundTrip(const char* profile, DWORD contents) {
    qvsim::AddSamples(MakePhone(profile, {}, source_), 6);
    PhoneContents before = ContentsOf(phone(source_), source_.c_str());
    Open(source_.c_str());
    EXPECT_EQ(BackUpPlatform(contents), QV_OK);
    OpenNewPhone(profile, {}, target_.c_str());
    EXPECT_EQ(RestorePlatform(contents), QV_OK);
    return {std::move(before), ContentsOf(phone(target_), target_.c_str())};
  }

  const String source_ = QVTEXT("round-trip-1");
  const String target_ = QVTEXT("round-trip-2");
};

TEST_P(OwnBackupRoundTripTest, ThePhonesOwnBackupLosesNothing) {
  const auto [before, after] = RoundTrip(GetParam().name, kOwnContents);
  EXPECT_EQ(Unexpected(Differences(before, after), GetParam().not_carried), "");
  EXPECT_EQ(CountsOf(after)["contacts"], CountsOf(before)["contacts"]);
  for (const auto& [content, count] : CountsOf(before)) EXPECT_GT(count, 0u) << content;
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, OwnBackupRoundTripTest, testing::ValuesIn(kProfiles),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

// A secure backup of one content takes the data owners that it files under that content.
TEST_F(BackupTest, ASecureBackupOfMessagesOrBookmarksAloneTakesThem) {
  const String source = QVTEXT("secure-1");
  qvsim::AddSamples(MakePhone("mav-secure", {}, source), 4);
  const PhoneContents before = ContentsOf(phone(source), source.c_str());
  for (const auto& [content, names] :
       {std::pair{DE_CONTENT_MESSAGES, std::vector<std::string>{"sms", "mms"}},
        std::pair{DE_CONTENT_BOOKMARKS, std::vector<std::string>{"bookmarks"}}}) {
    SCOPED_TRACE(content);
    const String target = QVTEXT("secure-") + qvapi::ToDecimal(content);
    Open(source.c_str());
    ASSERT_EQ(BackUpPlatform(content), QV_OK);
    OpenNewPhone("mav-secure", {}, target.c_str());
    ASSERT_EQ(RestorePlatform(content), QV_OK);
    const std::map<std::string, size_t> counts =
        CountsOf(ContentsOf(phone(target), target.c_str()));
    for (const std::string& name : names) {
      EXPECT_EQ(counts.at(name), CountsOf(before).at(name)) << name;
    }
  }
}

}  // namespace
}  // namespace qvtest
