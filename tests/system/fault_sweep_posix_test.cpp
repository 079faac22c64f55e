// Every long operation, failed at each of its calls to the phone in turn, and on a PC disk that
// fills. Whatever the fault, nothing is lost that the operation did not tell of, nothing else
// changes, the simulator gets back all it handed out, and the operation then succeeds.
#include <qvapi/core.h>
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>

#include <atomic>

#include "platform/owners.h"
#include "platform/posix/testing.h"
#include "simulator/core/calls/listeners.h"
#include "simulator/core/phone/phone.h"
#include "tests/backup/mav_secure_fixture.h"
#include "tests/transfer/sync_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;
namespace posix = qvapi::posix;

constexpr QVRESULT kInjectedError = QV_ERR_FAILED;

// Far more calls than any operation of the table makes: a sweep that gets here never ends.
constexpr unsigned kMostCalls = 3000;

// Far more than the operations write on the PC.
constexpr uint64_t kMostBytes = 64 << 20;

// A refused release leaves its object counted whatever the library does, so the error spares it;
// unplugging does not.
bool IsRelease(std::string_view call) {
  constexpr std::string_view kReleases[] = {"Close",      "Uninit", "Terminate",
                                            "Unregister", "Free",   "Disconnect"};
  return std::any_of(std::begin(kReleases), std::end(kReleases),
                     [&](std::string_view release) { return call.find(release) != call.npos; });
}

enum class Fault { kError, kUnplug, kFullDisk };

// What a run told its caller: its result, and the failures of its entries and notifications.
struct Outcome {
  bool clean() const { return QV_SUCCEEDED(result) && failures.empty(); }

  QVRESULT result = QV_OK;
  std::vector<QVRESULT> failures;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << std::hex << "result " << outcome.result;
  for (const QVRESULT failure : outcome.failures) out << ", failure " << failure;
  return out << std::dec;
}

class FaultSweepTest;

// A row of the sweep. `prepare` makes the phones and the PC as the operation finds them, and
// `run` carries it out through the exports, from initialising the library to terminating it.
// `check` holds after every run: what the operation was not asked to change is as it was, and
// what it was asked to do is done unless the outcome told of a failure.
struct Operation {
  const char* name;
  void (*prepare)(FaultSweepTest&);
  Outcome (*run)(FaultSweepTest&);
  void (*check)(FaultSweepTest&, const Outcome&);
  bool writes_pc;
};

class FaultSweepTest : public PhoneTest {
 public:
  // The rows are functions of their own, and reach the phones through the fixture.
  using PhoneTest::FileTree, PhoneTest::kDeviceId, PhoneTest::kOtherDeviceId;
  using PhoneTest::MakePhone, PhoneTest::phone, PhoneTest::phone_files, PhoneTest::PcFile,
      PhoneTest::PutPhoneFile, PhoneTest::PutPcFile, PhoneTest::PcTree, PhoneTest::PcPath,
      PhoneTest::PhoneTree, PhoneTest::PhoneFile, PhoneTest::MakePcFolder;

  // The sweep's own folder of the PC; it starts empty for each run.
  static constexpr char kWork[] = "work";
  static constexpr char kBackup[] = "work/Phone.qvk";
  static constexpr char kBesideBackup[] = "work/Phone";

  // The library stays initialised for the whole sweep: the operations are what it fails.
  FaultSweepTest();
  ~FaultSweepTest() override;

  void Sweep(const Operation& operation, Fault fault);

  // ---- For the rows ---------------------------------------------------------------------------

  String BackupPath() const { return PcPath(kBackup); }

  // Puts the backup in place that `back_up` made at its first call; the restores of a sweep start
  // from the same file.
  void BackUpOnce(const std::string& kind, Outcome (*back_up)(FaultSweepTest&));
  fs::path PhonesFolder() const { return sandbox_.simulator_home(); }
  bool HasPcFolder(std::string_view path) const { return fs::is_directory(sandbox_.root() / path); }

  // A session of the backup family on that phone, initialised and terminated around it.
  Outcome WithBackupSession(const WCHAR* device_id,
                            const std::function<QVRESULT(DEHANDLE)>& operation);

  // The trees of the phone's two memories, as "C/..." and "E/...".
  FileTree PhoneFiles(StringView device_id = kDeviceId);

  // Restores the stored backup onto a new phone, and answers what arrived there.
  FileTree RestoredElsewhere(DWORD contents);

  // What the phones and the PC held once the row had prepared them.
  FileTree phone_before_;
  FileTree other_phone_before_;
  std::string backup_before_;

 private:
  void Prepare(const Operation& operation);
  bool RunWithFault(const Operation& operation, Fault fault, uint64_t position, Outcome& outcome);
  void Heal();
  void ExpectBalanced(size_t handles_before);

  const qvapi::ComApartment apartment_;               // File export reads its settings through COM.
  std::map<std::string, int64_t> counts_of_library_;  // What its initialisation holds.
  std::map<std::string, std::string> backups_;
};

FaultSweepTest::FaultSweepTest() {
  EXPECT_EQ(QVInitialize(QVAPI_VERSION, 0, 0), QV_OK);
  EXPECT_EQ(DEAPI_Initialize(DEAPI_VERSION, 0), 1u);
  EXPECT_EQ(IEAPI_Initialize(IEAPI_VERSION, 0), 1u);
  EXPECT_EQ(FSyncAPI_Initialize(FSYNCAPI_VERSION, 0), 1u);
  qvsim::Settle();
  counts_of_library_ = qvsim::Outstanding();
}

FaultSweepTest::~FaultSweepTest() {
  EXPECT_EQ(FSyncAPI_Terminate(0), 0u);
  EXPECT_EQ(IEAPI_Terminate(0), 0u);
  EXPECT_EQ(DEAPI_Terminate(0), 0u);
  EXPECT_EQ(QVUnInitialize(0), QV_OK);
}

void FaultSweepTest::Sweep(const Operation& operation, Fault fault) {
  for (uint64_t position = fault == Fault::kFullDisk ? 0 : 1;; ++position) {
    SCOPED_TRACE(testing::Message() << operation.name << ", fault at " << position);
    Prepare(operation);
    const size_t handles_before = posix::OpenHandleCount();

    Outcome outcome;
    const bool met = RunWithFault(operation, fault, position, outcome);
    Heal();
    ExpectBalanced(handles_before);
    SCOPED_TRACE(testing::Message() << "after " << outcome);
    operation.check(*this, outcome);

    const Outcome again = operation.run(*this);
    EXPECT_TRUE(again.clean()) << "on a healthy phone: " << again;
    operation.check(*this, again);
    ExpectBalanced(handles_before);

    if (!met || HasFatalFailure()) return;
    ASSERT_LT(position, fault == Fault::kFullDisk ? kMostBytes : kMostCalls)
        << "The operation does not end.";
    // A disk that fills after twice as many bytes: a backup of megabytes takes a few dozen runs.
    if (fault == Fault::kFullDisk && position > 0) position = position * 2 - 1;
  }
}

void FaultSweepTest::Prepare(const Operation& operation) {
  qvsim::ClearRules();
  qvsim::ForgetPhones();
  fs::remove_all(sandbox_.simulator_home());
  fs::remove_all(sandbox_.root() / kWork);
  MakePcFolder(kWork);
  operation.prepare(*this);
  phone_before_ = PhoneFiles();
  other_phone_before_ = qvsim::FindPhone(kOtherDeviceId) ? PhoneFiles(kOtherDeviceId) : FileTree();
  backup_before_ = PcFile(kBackup).value_or("");
  qvsim::ClearJournal();
}

// Answers whether the fault was met.
bool FaultSweepTest::RunWithFault(const Operation& operation, Fault fault, uint64_t position,
                                  Outcome& outcome) {
  if (fault == Fault::kFullDisk) {
    posix::FillDiskAfter(position);
    outcome = operation.run(*this);
    return !outcome.clean();
  }
  std::atomic<bool> met = false;
  qvsim::On().Nth(static_cast<unsigned>(position)).Run([&met, fault](const qvsim::Call& call) {
    met = true;
    if (fault == Fault::kError && !IsRelease(call.name)) qvsim::Refuse(kInjectedError);
    if (fault == Fault::kError) return;
    if (const auto phone = qvsim::FindPhone(call.device_id)) phone->Unplug();
  });
  outcome = operation.run(*this);
  qvsim::Settle();
  return met;
}

void FaultSweepTest::Heal() {
  qvsim::ClearRules();
  posix::ClearFaults();
  for (const WCHAR* id : {kDeviceId, kOtherDeviceId}) {
    if (const auto phone = qvsim::FindPhone(id); phone && !phone->plugged()) phone->Plug();
  }
}

void FaultSweepTest::ExpectBalanced(size_t handles_before) {
  qvsim::Settle();
  const auto outstanding = qvsim::Outstanding();
  EXPECT_EQ(outstanding, counts_of_library_) << "The simulator's counts do not balance.";
  if (outstanding != counts_of_library_) {
    // Reported once, not at every later run.
    for (const auto& [what, count] : outstanding) {
      const auto held = counts_of_library_.find(what);
      qvsim::Count(what, (held == counts_of_library_.end() ? 0 : held->second) - count);
    }
  }
  EXPECT_EQ(posix::OpenHandleCount(), handles_before) << "Handles of the PC were left open.";
}

void FaultSweepTest::BackUpOnce(const std::string& kind, Outcome (*back_up)(FaultSweepTest&)) {
  if (const auto made = backups_.find(kind); made != backups_.end()) {
    PutPcFile(kBackup, made->second);
    return;
  }
  const Outcome outcome = back_up(*this);
  ASSERT_TRUE(outcome.clean()) << outcome;
  backups_[kind] = PcFile(kBackup).value();
}

Outcome FaultSweepTest::WithBackupSession(const WCHAR* device_id,
                                          const std::function<QVRESULT(DEHANDLE)>& operation) {
  Outcome outcome;
  NoticeLog log;
  DWORD media = QV_MEDIA_ANY;
  DEHANDLE session = nullptr;
  outcome.result = QVOpenDE(device_id, &media, nullptr, &session);
  if (QV_SUCCEEDED(outcome.result)) {
    outcome.result = DERegisterNotifyIF(session, DE_REGISTER, &log);
    if (QV_SUCCEEDED(outcome.result)) outcome.result = operation(session);
    EXPECT_EQ(QVCloseDE(session), QV_OK);
  }
  for (const Notice& failure : log.failures()) outcome.failures.push_back(failure.value2);
  return outcome;
}

FaultSweepTest::FileTree FaultSweepTest::PhoneFiles(StringView device_id) {
  FileTree files;
  for (const char* memory : {"C", "E"}) {
    for (auto& [path, contents] : PhoneTree(std::string(memory) + ":", device_id)) {
      files[std::string(memory) + "/" + path] = std::move(contents);
    }
  }
  return files;
}

// Each file's size and a hash of its contents, which print briefly.
std::map<std::string, std::pair<size_t, size_t>> Summary(const FaultSweepTest::FileTree& files) {
  std::map<std::string, std::pair<size_t, size_t>> summary;
  for (const auto& [path, contents] : files) {
    summary[path] = {contents.size(), std::hash<std::string>()(contents)};
  }
  return summary;
}

// ---- The rows -----------------------------------------------------------------------------------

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

FaultSweepTest::FileTree FaultSweepTest::RestoredElsewhere(DWORD contents) {
  const WCHAR* const kSpare = QVTEXT("111111111111119");
  qvsim::ForgetPhones();
  fs::remove_all(sandbox_.simulator_home() / qvapi::ToUtf8(kSpare));
  MakePhone("mav-secure", {}, kSpare);
  const Outcome restored = WithBackupSession(kSpare, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = UserFiles(contents);
    return DERestore(session, DE_CONTENT_RESTORE, &what, BackupPath().c_str());
  });
  EXPECT_TRUE(restored.clean()) << "restoring the backup elsewhere: " << restored;
  return PhoneFiles(kSpare);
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
  EXPECT_EQ(Summary(test.RestoredElsewhere(DE_MEMORY_CARD)), Summary(UserFileTree()))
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

constexpr DWORD kAllPlatformContents = 0x1F;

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
  qvsim::ForgetPhones();
  std::filesystem::remove_all(test.PhonesFolder() / qvapi::ToUtf8(FaultSweepTest::kOtherDeviceId));
  MakeSecurePhone(test, FaultSweepTest::kOtherDeviceId);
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

// ---- A move by file export ----------------------------------------------------------------------

constexpr char kExportFolder[] = "work/out";
const FaultSweepTest::FileTree kImages = {
    {"a.jpg", Pattern(25'000)},
    {"b.jpg", "small"},
    {"c.jpg", ""},
};

void PrepareMove(FaultSweepTest& test) {
  test.MakePhone("mav-secure");
  for (const auto& [name, contents] : kImages)
    test.PutPhoneFile("C:\\Data\\Images\\" + name, contents);
  test.PutPhoneFile(R"(C:\Data\Other\keep.txt)", "not asked for");
  test.MakePcFolder(kExportFolder);
}

Outcome MoveImages(FaultSweepTest& test) {
  Outcome outcome;
  DWORD media = QV_MEDIA_ANY;
  IEHANDLE session = nullptr;
  outcome.result = QVOpenIE(FaultSweepTest::kDeviceId, &media, QVTEXT("Sweep"), &session, nullptr);
  if (QV_FAILED(outcome.result)) return outcome;
  const String log = test.PcPath("work/logs/log.xml");
  const IE_OPTIONS options = {.size = sizeof(IE_OPTIONS), .pc_log_path = log.c_str()};
  IEHANDLE find = nullptr;
  outcome.result = IEFindFileBegin(session, QVTEXT("\\\\C:\\Data\\Images\\"), &options, &find);
  if (QV_SUCCEEDED(outcome.result)) {
    const String target = test.PcPath(kExportFolder);
    IE_FILE_INFO info{};
    QVRESULT next;
    while ((next = IEFindFileNext(find, &info)) == QV_OK) {
      target.copy(info.target_folder, std::size(info.target_folder) - 1);
      const QVRESULT fetched = IEFetchFile(find, &info, IE_FETCH_MOVE | IE_FETCH_TO_FOLDER);
      if (QV_FAILED(fetched)) outcome.failures.push_back(fetched);
      IEFreeIEFileInfoStructure(session, &info);
    }
    if (next != QV_ERR_NO_MORE_ITEMS) outcome.result = next;
    const QVRESULT ended = IEFindFileEnd(&find);
    if (QV_SUCCEEDED(outcome.result)) outcome.result = ended;
  }
  EXPECT_EQ(QVCloseIE(session), QV_OK);
  return outcome;
}

void CheckMove(FaultSweepTest& test, const Outcome& outcome) {
  const FaultSweepTest::FileTree on_pc = test.PcTree(kExportFolder);
  const FaultSweepTest::FileTree on_phone = test.PhoneTree(R"(C:\Data\Images)");
  EXPECT_EQ(test.PhoneFile(R"(C:\Data\Other\keep.txt)"), "not asked for");
  for (const auto& [name, contents] : kImages) {
    // A file leaves the phone only once it is whole on the PC.
    const bool whole_on_pc = on_pc.contains(name) && on_pc.at(name) == contents;
    const bool on_the_phone = on_phone.contains(name) && on_phone.at(name) == contents;
    EXPECT_TRUE(whole_on_pc || on_the_phone) << name << " is lost.";
    if (outcome.clean()) {
      EXPECT_TRUE(whole_on_pc && !on_phone.contains(name)) << name;
    }
  }
  for (const auto& [name, contents] : on_phone) EXPECT_TRUE(kImages.contains(name)) << name;
}

// ---- A folder synchronisation
// ---------------------------------------------------------------------

constexpr char kSyncFolder[] = "work/sync";
const FaultSweepTest::FileTree kPcOnly = {{"pc.txt", "from the PC"},
                                          {"sub/deep.bin", Pattern(9'000)}};
const FaultSweepTest::FileTree kPhoneOnly = {{"phone.txt", "from the phone"},
                                             {"Photos/p.jpg", Pattern(12'000)}};

FaultSweepTest::FileTree SyncedUnion() {
  FaultSweepTest::FileTree all = kPcOnly;
  all.insert(kPhoneOnly.begin(), kPhoneOnly.end());
  return all;
}

void PrepareSync(FaultSweepTest& test) {
  test.MakePhone("mav-secure");
  for (const auto& [path, contents] : kPcOnly)
    test.PutPcFile(std::string(kSyncFolder) + "/" + path, contents);
  for (const auto& [path, contents] : kPhoneOnly) {
    std::string phone_path = "C:\\Data\\" + path;
    std::replace(phone_path.begin(), phone_path.end(), '/', '\\');
    test.PutPhoneFile(phone_path, contents);
  }
  test.PutPhoneFile(R"(E:\Elsewhere\keep.txt)", "not asked for");
}

// Keeps the failures that the run tells of. Any thread may call it.
class SyncFailures final : public IFolderSyncNotify {
 public:
  DWORD QVCALL OnNotify(DWORD code, DWORD, void*) override {
    if (code == FOLDERSYNC_NOTIFY_FILE_FAILED || code == FOLDERSYNC_NOTIFY_FOLDER_FAILED) {
      const std::lock_guard lock(mutex_);
      failures_.push_back(QV_ERR_FAILED);
    }
    return QV_OK;
  }
  std::vector<QVRESULT> Get() const {
    const std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<QVRESULT> failures_;
};

Outcome Synchronize(FaultSweepTest& test) {
  Outcome outcome;
  FOLDERSYNC_HANDLE session = nullptr;
  outcome.result = QVOpenFolderSync(0, &session);
  if (QV_FAILED(outcome.result)) return outcome;
  SyncFailures failures;
  FolderSyncRegisterNotificationIF(session, FOLDERSYNC_REGISTER, &failures);
  FOLDERSYNC_ITEM pc = nullptr, phone = nullptr;
  outcome.result = FolderSyncItemCreate(session, FOLDERSYNC_ITEM_COMPUTER, nullptr,
                                        test.PcPath(kSyncFolder).c_str(), &pc);
  if (QV_SUCCEEDED(outcome.result)) {
    outcome.result = FolderSyncItemCreate(session, FOLDERSYNC_ITEM_DEVICE,
                                          FaultSweepTest::kDeviceId, QVTEXT("C:\\Data"), &phone);
  }
  if (QV_SUCCEEDED(outcome.result)) {
    outcome.result = FolderSyncSynchronize(session, pc, phone, 0, 0, nullptr);
  }
  if (phone) FolderSyncItemClose(phone);
  if (pc) FolderSyncItemClose(pc);
  FolderSyncRegisterNotificationIF(session, FOLDERSYNC_UNREGISTER, &failures);
  EXPECT_EQ(QVCloseFolderSync(session), QV_OK);
  outcome.failures = failures.Get();
  return outcome;
}

// The synchronised files, without the listing logs.
FaultSweepTest::FileTree SyncedFiles(FaultSweepTest::FileTree files) {
  std::erase_if(files, [](const auto& file) {
    return file.first.ends_with(".log") || file.first.ends_with(".xml") ||
           file.first.find(SyncTest::LogName()) != std::string::npos;
  });
  return files;
}

void CheckSync(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(test.PhoneFile(R"(E:\Elsewhere\keep.txt)"), "not asked for");
  const FaultSweepTest::FileTree pc = SyncedFiles(test.PcTree(kSyncFolder));
  const FaultSweepTest::FileTree phone = SyncedFiles(test.PhoneTree(R"(C:\Data)"));
  // Each file stays where it came from, and whatever arrived on the other side is whole.
  for (const auto& [path, contents] : SyncedUnion()) {
    const bool from_pc = kPcOnly.contains(path);
    const auto& origin = from_pc ? pc : phone;
    const auto& other = from_pc ? phone : pc;
    EXPECT_TRUE(origin.contains(path) && origin.at(path) == contents) << path << " is lost.";
    if (other.contains(path)) {
      EXPECT_EQ(other.at(path).size(), contents.size()) << path << " arrived in part.";
    } else {
      EXPECT_FALSE(outcome.clean()) << path << " did not arrive.";
    }
  }
}

constexpr Operation kOperations[] = {
    {"user files backup", PrepareUserFilesBackup, BackUpUserFiles, CheckUserFilesBackup, true},
    {"user files restore", PrepareUserFilesRestore, RestoreUserFiles, CheckUserFilesRestore, true},
    {"secure backup", PrepareSecureBackup, SecureBackUp, CheckSecureBackup, true},
    {"secure restore", PrepareSecureRestore, SecureRestore, CheckSecureRestore, true},
    {"export move", PrepareMove, MoveImages, CheckMove, true},
    {"folder sync", PrepareSync, Synchronize, CheckSync, true},
};

struct SweepCase {
  const Operation* operation;
  Fault fault;
};

std::vector<SweepCase> SweepCases() {
  std::vector<SweepCase> cases;
  for (const Operation& operation : kOperations) {
    for (const Fault fault : {Fault::kError, Fault::kUnplug, Fault::kFullDisk}) {
      if (fault != Fault::kFullDisk || operation.writes_pc) cases.push_back({&operation, fault});
    }
  }
  return cases;
}

void PrintTo(const SweepCase& sweep, std::ostream* out) { *out << sweep.operation->name; }

std::string CaseName(const testing::TestParamInfo<SweepCase>& info) {
  std::string name = info.param.operation->name;
  std::erase(name, ' ');
  constexpr const char* kFaults[] = {"Error", "Unplugging", "FullDisk"};
  return name + "_" + kFaults[static_cast<int>(info.param.fault)];
}

class FaultSweep : public FaultSweepTest, public testing::WithParamInterface<SweepCase> {};

TEST_P(FaultSweep, NothingIsLostThatWasNotReported) {
  Sweep(*GetParam().operation, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweep, testing::ValuesIn(SweepCases()), CaseName);

}  // namespace
}  // namespace qvtest
