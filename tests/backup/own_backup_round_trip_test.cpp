// Every profile's phone, backed up through its own facilities and restored onto an empty phone of
// its profile, compared item by item and field by field.

#include <functional>

#include "simulator/core/calls/calls.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/backup/phone_contents.h"

namespace qvtest {
namespace {

constexpr DWORD kOwnContents = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_SETTINGS |
                               DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;

struct Profile {
  const char* name;
  // A feature phone takes no contact picture from a PC: its own restore writes the contact without
  // it and reports it.
  bool loses_pictures = false;
};

const Profile kProfiles[] = {
    {"kel-messages", true}, {"kel-files", true}, {"kel-server"}, {"mav-list"}, {"mav-secure"},
};

// Those whose restore makes the phone's built-in folders hold what its backup held.
const Profile kMirroringProfiles[] = {{"kel-messages", true}, {"kel-files", true}};

// A built-in folder that the restore mirrors.
constexpr char kMirrored[] = R"(C:\predefmenuapps\predefmolbaxen\)";

class OwnBackupRoundTripTest : public BackupTest, public testing::WithParamInterface<Profile> {
 protected:
  // Backs up `contents` of a phone with samples and restores them onto an empty one; answers what
  // the two hold.
  // `on_source` runs after the samples are added, `on_target` on the empty phone before the
  // restore.
  std::pair<PhoneContents, PhoneContents> RoundTrip(
      const char* profile, DWORD contents, const std::function<void()>& on_source = [] {},
      const std::function<void()>& on_target = [] {}) {
    qvsim::AddSamples(MakePhone(profile, {}, source_), 6);
    on_source();
    PhoneContents before = ContentsOf(phone(source_), source_.c_str());
    Open(source_.c_str());
    EXPECT_EQ(BackUpPlatform(contents), QV_OK);
    OpenNewPhone(profile, {}, target_.c_str());
    on_target();
    log_.Clear();
    EXPECT_EQ(RestorePlatform(contents), QV_OK);
    return {std::move(before), ContentsOf(phone(target_), target_.c_str())};
  }

  void PutMirroredFile(const String& device_id, const std::string& name) {
    phone_files(device_id).Put(qvapi::FromUtf8(kMirrored + name), qvsim::ToBytes(name));
  }

  const String source_ = QVTEXT("round-trip-1");
  const String target_ = QVTEXT("round-trip-2");
};

TEST_P(OwnBackupRoundTripTest, ThePhonesOwnBackupLosesNothing) {
  const auto [before, after] = RoundTrip(GetParam().name, kOwnContents);
  size_t pictured = 0;
  const PhoneContents kept = GetParam().loses_pictures ? WithoutPictures(before, pictured) : before;
  EXPECT_EQ(Differences(kept, after), "");
  if (GetParam().loses_pictures) {
    EXPECT_GT(pictured, 0u);
    // One notice for each contact that came back without its picture.
    const Notices failures = log_.failures();
    const std::vector<DWORD> contents = log_.Contents(DE_NOTIFY_FAILURE);
    const Notice picture_left_out{DE_NOTIFY_FAILURE | DE_PLATFORM_RESTORE, 1,
                                  QV_ERR_DEVICE_NOT_SUPPORTED};
    size_t told = 0;
    for (size_t i = 0; i < failures.size(); ++i) {
      told += failures[i] == picture_left_out && contents[i] == DE_CONTENT_CONTACTS;
    }
    EXPECT_EQ(told, pictured);
  }
  EXPECT_EQ(CountsOf(after)["contacts"], CountsOf(before)["contacts"]);
  for (const auto& [content, count] : CountsOf(before)) EXPECT_GT(count, 0u) << content;
}

// A file of a built-in folder that the phone refuses to take back stays as the phone had it, and
// the restore says so; the folder's other files come back all the same.
class OwnBackupMirroringTest : public OwnBackupRoundTripTest {};

TEST_P(OwnBackupMirroringTest, AFileThePhoneRefusesStaysOnIt) {
  const auto on_source = [&] {
    for (const char* name : {"a.txt", "b.txt"}) PutMirroredFile(source_, name);
  };
  const auto [before, after] = RoundTrip(GetParam().name, kOwnContents, on_source, [&] {
    PutMirroredFile(target_, "b.txt");
    PutMirroredFile(target_, "new.txt");
    qvsim::On("VEXUWriteFile").Device(target_).Path(QVTEXT("b.txt")).Fail(QV_ERR_FILE_PROTECTED);
  });
  size_t pictured = 0;
  const PhoneContents kept = GetParam().loses_pictures ? WithoutPictures(before, pictured) : before;
  EXPECT_EQ(Differences(kept, after), "");
  const FileTree held = {{"a.txt", "a.txt"}, {"b.txt", "b.txt"}, {"new.txt", "new.txt"}};
  EXPECT_EQ(PhoneTree(kMirrored, target_), held);
  const Notices failures = log_.failures();
  const std::vector<DWORD> contents = log_.Contents(DE_NOTIFY_FAILURE);
  size_t told = 0;
  for (size_t i = 0; i < failures.size(); ++i) {
    told += failures[i].value2 == QV_ERR_FILE_PROTECTED && contents[i] == DE_CONTENT_SETTINGS;
  }
  EXPECT_EQ(told, 1u) << testing::PrintToString(failures);
}

std::string NameOf(const testing::TestParamInfo<Profile>& info) {
  std::string name = info.param.name;
  std::erase(name, '-');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, OwnBackupRoundTripTest, testing::ValuesIn(kProfiles),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(MirroringProfiles, OwnBackupMirroringTest,
                         testing::ValuesIn(kMirroringProfiles), NameOf);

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
