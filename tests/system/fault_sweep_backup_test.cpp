// The fault sweep of the backups and restores: of the user's files, and of a smartphone's secure
// backup.
#include "platform/owners.h"
#include "tests/backup/mav_secure_fixture.h"
#include "tests/system/fault_sweep.h"

namespace qvtest {
namespace {

// Files of the user's on the card, which come back where they were. (Those of the phone's memory
// may come back on the card of another phone.)
const FaultSweepTest::FileTree kUserFiles = {
    {R"(E:\Images\photo.jpg)", Pattern(40'000)},
    {R"(E:\Images\empty.jpg)", ""},
    {R"(E:\Sounds\Résumé.mp3)", Pattern(3'000)},
};

void PutUserFiles(FaultSweepTest& test, const WCHAR* device_id) {
  for (const auto& [path, contents] : kUserFiles) {
    test.phone_files(device_id).Put(qvapi::FromUtf8(path), qvsim::ToBytes(contents),
                                    {.modified = SampleTime()});
  }
}

// The user files as PhoneFiles answers them.
FaultSweepTest::FileTree UserFileTree() {
  FaultSweepTest::FileTree tree;
  for (const auto& [path, contents] : kUserFiles) {
    std::string key = path;
    key.erase(1, 1);  // "C:\Data" becomes "C\Data".
    std::replace(key.begin(), key.end(), '\\', '/');
    tree[key] = contents;
  }
  return tree;
}

Outcome BackUpUserFiles(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = UserFiles(DE_MEMORY_CARD);
    return DEBackup(session, DE_CONTENT_BACKUP, &what, test.BackupPath().c_str());
  });
}

Outcome RestoreUserFiles(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kOtherDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = UserFiles(DE_MEMORY_CARD);
    return DERestore(session, DE_CONTENT_RESTORE, &what, test.BackupPath().c_str());
  });
}

// Restores the stored backup onto a new phone, and answers what arrived there.
FaultSweepTest::FileTree RestoredElsewhere(FaultSweepTest& test, DWORD memories) {
  const String spare = test.MakeSparePhone("mav-secure");
  const Outcome restored = test.WithBackupSession(spare.c_str(), [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = UserFiles(memories);
    return DERestore(session, DE_CONTENT_RESTORE, &what, test.BackupPath().c_str());
  });
  EXPECT_TRUE(restored.clean()) << "restoring the backup elsewhere: " << restored;
  return test.PhoneFiles(spare);
}

void PrepareUserFilesBackup(FaultSweepTest& test) {
  test.MakePhone("mav-secure");
  PutUserFiles(test, FaultSweepTest::kDeviceId);
}

void CheckUserFilesBackup(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(Summary(test.PhoneFiles()), Summary(test.phone_before_))
      << "A backup changed the phone.";
  if (!outcome.clean()) return;
  EXPECT_EQ(DECheckFileIntegrity(test.BackupPath().c_str(), nullptr), QV_OK);
  EXPECT_EQ(Summary(RestoredElsewhere(test, DE_MEMORY_CARD)), Summary(UserFileTree()))
      << "A clean backup left files out.";
}

// The user files backed up from one phone, to be restored onto another that has a file of its own.
void PrepareUserFilesRestore(FaultSweepTest& test) {
  PrepareUserFilesBackup(test);
  test.BackUpOnce("user files", BackUpUserFiles);
  test.MakePhone("mav-secure", {}, FaultSweepTest::kOtherDeviceId);
  test.phone_files(FaultSweepTest::kOtherDeviceId)
      .Put(QVTEXT("E:\\Images\\mine.jpg"), qvsim::ToBytes("the user's own"));
}

// The folder of a path of PhoneFiles, and its name without a suffix such as "_(1)".
std::pair<std::string, std::string> FolderAndStem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  name = name.substr(0, name.find_first_of("._"));
  return {path.substr(0, slash), name};
}

void CheckUserFilesRestore(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_TRUE(test.PcFile(FaultSweepTest::kBackup) == test.backup_before_)
      << "A restore changed the backup.";
  EXPECT_EQ(Summary(test.PhoneFiles()), Summary(test.phone_before_));
  const FaultSweepTest::FileTree restored = test.PhoneFiles(FaultSweepTest::kOtherDeviceId);
  for (const auto& [path, contents] : test.other_phone_before_) {
    EXPECT_EQ(restored.at(path), contents) << path << " was not the restore's to change.";
  }
  // A file that a restore wrote holds what was backed up, under the name or beside it.
  const FaultSweepTest::FileTree backed_up = UserFileTree();
  for (const auto& [path, contents] : restored) {
    if (test.other_phone_before_.contains(path)) continue;
    const bool whole = std::any_of(backed_up.begin(), backed_up.end(), [&](const auto& file) {
      return FolderAndStem(file.first) == FolderAndStem(path) && file.second == contents;
    });
    EXPECT_TRUE(whole) << path << " holds " << contents.size() << " bytes that were not backed up.";
  }
  if (!outcome.clean()) return;
  // A file whose folder the phone refuses goes to the PC, beside the backup.
  std::multimap<std::string, std::string> on_pc;
  const bool any_beside = test.HasPcFolder(FaultSweepTest::kBesideBackup);
  for (const auto& [path, contents] :
       any_beside ? test.PcTree(FaultSweepTest::kBesideBackup) : FaultSweepTest::FileTree()) {
    on_pc.emplace(path.substr(path.rfind('/') + 1), contents);
  }
  for (const auto& [path, contents] : backed_up) {
    const auto [first, last] = on_pc.equal_range(path.substr(path.rfind('/') + 1));
    const bool beside =
        std::any_of(first, last, [&](const auto& file) { return file.second == contents; });
    EXPECT_TRUE((restored.contains(path) && restored.at(path) == contents) || beside)
        << path << " is missing after a clean restore.";
  }
}

// ---- A smartphone's secure backup ---------------------------------------------------------------

// The failure of the contacts' and the messages' owners is notified; that of the others (the
// application here) only leaves their content out of what the file calls complete.
constexpr DWORD kReportedContents = DE_CONTENT_CONTACTS | DE_CONTENT_MESSAGES;

DWORD ContentOf(const WCHAR* uid) {
  if (uid == StringView(kContactsOwner)) return DE_CONTENT_CONTACTS;
  return uid == StringView(kMessagesOwner) ? DE_CONTENT_MESSAGES : DE_CONTENT_SETTINGS;
}

// Data of each type of owner, and the files of an application.
struct OwnedData {
  const WCHAR* uid;
  DWORD data_type;
  std::string data;
};
const OwnedData kOwnedData[] = {
    {kContactsOwner, 6, "active"},
    {kContactsOwner, 3, "passive"},
    {kMessagesOwner, 3, Pattern(3'000)},
    {kApplication, 8, "program"},
};
const FaultSweepTest::FileTree kApplicationFiles = {
    {R"(C:\App\Files\Résumé.txt)", "text"},
    {R"(C:\App\Files\large)", Pattern(2'000)},
};

// Each owner's data, by its UID and type.
FaultSweepTest::FileTree OwnersData(FaultSweepTest& test, const WCHAR* device_id) {
  FaultSweepTest::FileTree data;
  for (const OwnedData& owned : kOwnedData) {
    const qvsim::Bytes bytes =
        qvsim::OwnerData(test.phone(device_id), owned.uid, QVTEXT("C"), owned.data_type).Get();
    data[qvapi::ToUtf8(owned.uid) + "/" + std::to_string(owned.data_type)] = {bytes.begin(),
                                                                              bytes.end()};
  }
  return data;
}

FaultSweepTest::FileTree ExpectedOwnersData() {
  FaultSweepTest::FileTree data;
  for (const OwnedData& owned : kOwnedData) {
    data[qvapi::ToUtf8(owned.uid) + "/" + std::to_string(owned.data_type)] = owned.data;
  }
  return data;
}

FaultSweepTest::FileTree ExpectedApplicationFiles() {
  FaultSweepTest::FileTree files;
  for (const auto& [path, contents] : kApplicationFiles) {
    files["C/" + path.substr(3)] = contents;
  }
  for (auto it = files.begin(); it != files.end();) {
    auto node = files.extract(it++);
    std::replace(node.key().begin(), node.key().end(), '\\', '/');
    files.insert(std::move(node));
  }
  return files;
}

void MakeSecurePhone(FaultSweepTest& test, const WCHAR* device_id) {
  test.MakePhone("mav-secure", kSecureOwners, device_id);
}

void PrepareSecureBackup(FaultSweepTest& test) {
  MakeSecurePhone(test, FaultSweepTest::kDeviceId);
  for (const OwnedData& owned : kOwnedData) {
    qvsim::OwnerData(test.phone(), owned.uid, QVTEXT("C"), owned.data_type)
        .Put(qvsim::ToBytes(owned.data));
  }
  for (const auto& [path, contents] : kApplicationFiles) test.PutPhoneFile(path, contents);
}

Outcome SecureBackUp(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, kAllPlatformContents, 0};
    return DEBackup(session, DE_PLATFORM_BACKUP, &what, test.BackupPath().c_str());
  });
}

Outcome SecureRestore(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kOtherDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, kAllPlatformContents, 0};
    return DERestore(session, DE_PLATFORM_RESTORE, &what, test.BackupPath().c_str());
  });
}

// What a restore onto the other phone brought there: the data of the owners of these contents,
// and the application's files with the other contents.
void ExpectSecureContents(FaultSweepTest& test, const WCHAR* device_id, DWORD contents) {
  FaultSweepTest::FileTree data = OwnersData(test, device_id);
  FaultSweepTest::FileTree expected = ExpectedOwnersData();
  for (const OwnedData& owned : kOwnedData) {
    if (!(contents & ContentOf(owned.uid))) {
      const std::string key = qvapi::ToUtf8(owned.uid) + "/" + std::to_string(owned.data_type);
      data.erase(key);
      expected.erase(key);
    }
  }
  EXPECT_EQ(Summary(data), Summary(expected));
  if (!(contents & DE_CONTENT_SETTINGS)) return;
  FaultSweepTest::FileTree files = test.PhoneFiles(device_id);
  std::erase_if(files, [](const auto& file) { return !file.first.starts_with("C/App/Files/"); });
  EXPECT_EQ(Summary(files), Summary(ExpectedApplicationFiles()));
}

void CheckSecureBackup(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(Summary(test.PhoneFiles()), Summary(test.phone_before_))
      << "A backup changed the phone.";
  EXPECT_EQ(Summary(OwnersData(test, FaultSweepTest::kDeviceId)), Summary(ExpectedOwnersData()));
  if (!outcome.clean()) return;
  EXPECT_EQ(DECheckFileIntegrity(test.BackupPath().c_str(), nullptr), QV_OK);
  // The owners whose failures go unreported leave their content out of the file's.
  DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
  ASSERT_EQ(DEGetFileInfo(nullptr, test.BackupPath().c_str(), &info), QV_OK);
  const DWORD stored = info.platform_content;
  DEFreeFileInfoStructure(&info);
  EXPECT_EQ(stored & kReportedContents, kReportedContents) << "A clean backup left owners out.";
  test.RemakePhone("mav-secure", kSecureOwners, FaultSweepTest::kOtherDeviceId);
  const Outcome restored = SecureRestore(test);
  EXPECT_TRUE(restored.clean()) << "restoring the backup elsewhere: " << restored;
  ExpectSecureContents(test, FaultSweepTest::kOtherDeviceId, stored);
}

void PrepareSecureRestore(FaultSweepTest& test) {
  PrepareSecureBackup(test);
  test.BackUpOnce("secure", SecureBackUp);
  MakeSecurePhone(test, FaultSweepTest::kOtherDeviceId);
  test.phone_files(FaultSweepTest::kOtherDeviceId)
      .Put(QVTEXT("E:\\Images\\mine.jpg"), qvsim::ToBytes("the user's own"));
}

void CheckSecureRestore(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_TRUE(test.PcFile(FaultSweepTest::kBackup) == test.backup_before_)
      << "A restore changed the backup.";
  const FaultSweepTest::FileTree restored = test.PhoneFiles(FaultSweepTest::kOtherDeviceId);
  EXPECT_EQ(restored.at("E/Images/mine.jpg"), "the user's own");
  if (outcome.clean())
    ExpectSecureContents(test, FaultSweepTest::kOtherDeviceId, kReportedContents);
}

constexpr Operation kOperations[] = {
    {"user files backup", PrepareUserFilesBackup, BackUpUserFiles, CheckUserFilesBackup, true},
    {"user files restore", PrepareUserFilesRestore, RestoreUserFiles, CheckUserFilesRestore, true},
    {"secure backup", PrepareSecureBackup, SecureBackUp, CheckSecureBackup, true},
    {"secure restore", PrepareSecureRestore, SecureRestore, CheckSecureRestore, true},
};

class FaultSweepBackup : public FaultSweep {};

TEST_P(FaultSweepBackup, NothingIsLostThatWasNotReported) { Sweep(); }

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepBackup, testing::ValuesIn(SweepCases(kOperations)),
                         CaseName);

}  // namespace
}  // namespace qvtest
