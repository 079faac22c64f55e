// Every long operation, failed at each of its calls to the phone in turn, and on a PC disk that
// fills. Whatever the fault, nothing is lost that the operation did not tell of, nothing else
// changes, the simulator gets back all it handed out, and the operation then succeeds.
#include <qvapi/core.h>

#include <atomic>

#include "platform/posix/testing.h"
#include "simulator/core/listeners.h"
#include "simulator/core/phone.h"
#include "tests/backup/mav_secure_fixture.h"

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
  constexpr std::string_view kReleases[] = {"Close", "Uninit", "Terminate", "Unregister", "Free"};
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
      PhoneTest::PutPhoneFile, PhoneTest::PutPcFile, PhoneTest::PcTree, PhoneTest::PcPath;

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

  std::map<std::string, int64_t> counts_of_library_;  // What its initialisation holds.
};

FaultSweepTest::FaultSweepTest() {
  EXPECT_EQ(QVInitialize(QVAPI_VERSION, 0, 0), QV_OK);
  EXPECT_EQ(DEAPI_Initialize(DEAPI_VERSION, 0), 1u);
  qvsim::Settle();
  counts_of_library_ = qvsim::Outstanding();
}

FaultSweepTest::~FaultSweepTest() {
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
  ASSERT_TRUE(BackUpUserFiles(test).clean());
  test.MakePhone("mav-secure", {}, FaultSweepTest::kOtherDeviceId);
  test.PutPhoneFile(R"(E:\Images\mine.jpg)", "the user's own");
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

constexpr Operation kOperations[] = {
    {"user files backup", PrepareUserFilesBackup, BackUpUserFiles, CheckUserFilesBackup, true},
    {"user files restore", PrepareUserFilesRestore, RestoreUserFiles, CheckUserFilesRestore, true},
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
