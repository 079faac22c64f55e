/*
 * Runs an operation again and again, with the fault one position further each time, until a run
 * ends without meeting it. Each run starts from phones and a PC folder made anew by Prepare, takes
 * its fault in RunWithFault, is healed, and then has its counts, its handles and the row's own
 * check looked at. The operation is then repeated without a fault on whatever the first attempt
 * left behind. The constructor's count of what the initialised library holds is the baseline for
 * every run. The helpers for the rows save costly phones and backups between runs, since Prepare
 * wipes the working state.
 */
#include "tests/system/fault_sweep.h"

#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>

#include <atomic>

#include "peers/vexulink.h"
#include "simulator/core/calls/listeners.h"
#include "simulator/core/phone/installation.h"
#include "simulator/core/phone/phone.h"
#include "tests/support/result_names.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

constexpr QVRESULT kInjectedError = QV_ERR_FAILED;

// Far more calls than any operation of the table makes: a sweep that gets here never ends.
constexpr unsigned kMostCalls = 3000;

// Far more than the operations write on the PC.
constexpr uint64_t kMostBytes = 64 << 20;

// A refused release leaves its object counted whatever the library does, so the error spares it;
// unplugging does not.
bool IsRelease(const qvsim::Call& call) {
  // Matched anywhere in the name, so a longer export name that contains one of these words counts
  // as a release too.
  constexpr std::string_view kReleases[] = {"Close", "Uninit",     "Terminate", "Unregister",
                                            "Free",  "Disconnect", "Unadvise"};
  // One call both registers and unregisters a listener, so here the argument decides and not the
  // name.
  if (call.name == "VEXURegisterDeviceListener") return call.Number("state") == VEXU_UNREGISTER;
  return std::any_of(std::begin(kReleases), std::end(kReleases), [&](std::string_view release) {
    return call.name.find(release) != std::string::npos;
  });
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "result " << ResultName(outcome.result);
  for (const QVRESULT failure : outcome.failures) out << ", failure " << ResultName(failure);
  for (const auto& [name, result] : outcome.entries) {
    out << ", " << name << " " << ResultName(result);
  }
  for (const std::string& announced : outcome.announced) out << ", " << announced;
  return out;
}

FaultSweepTest::FaultSweepTest() {
  EXPECT_THAT(QVInitialize(QVAPI_VERSION, 0, 0), Answers(QV_OK));
  // The families answer their number of uses.
  EXPECT_THAT(DEAPI_Initialize(DEAPI_VERSION, 0), Answers(1));
  EXPECT_THAT(IEAPI_Initialize(IEAPI_VERSION, 0), Answers(1));
  EXPECT_THAT(FSyncAPI_Initialize(FSYNCAPI_VERSION, 0), Answers(1));
  qvsim::Settle();
  // Taken only after all four initialisations and Settle, because ExpectBalanced compares every
  // later count with it.
  counts_of_library_ = qvsim::Outstanding();
}

// Ends the families in the reverse order of their start. Each must answer that no use is left, so
// an initialisation that a row did not undo shows up here.
FaultSweepTest::~FaultSweepTest() {
  EXPECT_THAT(FSyncAPI_Terminate(0), Answers(0));
  EXPECT_THAT(IEAPI_Terminate(0), Answers(0));
  EXPECT_THAT(DEAPI_Terminate(0), Answers(0));
  EXPECT_THAT(QVUnInitialize(0), Answers(QV_OK));
}

void FaultSweepTest::Sweep(const Operation& operation, Fault fault, const PcFault* pc_fault) {
  // Calls to the phone are numbered from 1, while the PC's positions start at 0: for the disk,
  // that is one without any room.
  const bool from_zero = fault == Fault::kFullDisk || fault == Fault::kPcCall;
  for (uint64_t position = from_zero ? 0 : 1, runs = 1;; ++position, ++runs) {
    SCOPED_TRACE(testing::Message() << operation.name << ", fault at " << position);
    Prepare(operation);
    const size_t handles_before = pc_side::OpenHandles();

    Outcome outcome;
    const bool met = RunWithFault(operation, fault, pc_fault, position, outcome);
    Heal();
    ExpectBalanced(handles_before);
    SCOPED_TRACE(testing::Message() << "after " << outcome);
    operation.check(*this, outcome);

    // Prepare is not called again, so this run must cope with what the failed one left, such as a
    // partly written file.
    const Outcome again = operation.run(*this);
    EXPECT_TRUE(again.clean()) << "on a healthy phone: " << again;
    operation.check(*this, again);
    ExpectBalanced(handles_before);

    // A run that did not meet its fault was past the last position, and it has been checked like
    // the others. A fatal failure inside a row returns only from the row's function, so the sweep
    // has to stop here.
    if (!met || HasFatalFailure()) {
      RecordProperty("runs", static_cast<int>(runs));  // In the XML report, for the record.
      return;
    }
    ASSERT_LT(position, fault == Fault::kFullDisk ? kMostBytes : kMostCalls)
        << "The operation does not end.";
    // A disk that fills after twice as many bytes: a backup of megabytes takes a few dozen runs.
    if (fault == Fault::kFullDisk && position > 0) position = position * 2 - 1;
  }
}

// Old rules go first, so that no fault strikes the preparation, and phones are forgotten before
// their files are deleted. The snapshots follow the row's own preparation, since they are what its
// check compares with. A row without a second phone or a backup gets an empty tree or string.
void FaultSweepTest::Prepare(const Operation& operation) {
  qvsim::ClearRules();
  qvsim::ForgetPhones();
  fs::remove_all(sandbox_.simulator_home());
  fs::remove_all(sandbox_.root() / kWork);
  MakePcFolder(kWork);
  items_before_.clear();
  other_items_before_.clear();
  operation.prepare(*this);
  phone_before_ = PhoneFiles();
  other_phone_before_ = qvsim::FindPhone(kOtherDeviceId) ? PhoneFiles(kOtherDeviceId) : FileTree();
  backup_before_ = PcFile(kBackup).value_or("");
  qvsim::ClearJournal();
}

// Answers whether the fault was met.
bool FaultSweepTest::RunWithFault(const Operation& operation, Fault fault, const PcFault* pc_fault,
                                  uint64_t position, Outcome& outcome) {
  if (fault == Fault::kFullDisk || fault == Fault::kPcCall) {
    return pc_side::RunWithFault(*this, operation, fault, pc_fault, position, outcome);
  }
  std::atomic<bool> met = false;
  qvsim::On().Nth(static_cast<unsigned>(position)).Run([&met, fault](const qvsim::Call& call) {
    met = true;
    // A release at this position still counts as met although nothing is refused, so the sweep
    // goes on to the next call instead of ending early.
    if (fault == Fault::kError && !IsRelease(call)) qvsim::Refuse(kInjectedError);
    if (fault == Fault::kError) return;
    // A call that belongs to no known phone unplugs nothing, but is met all the same.
    if (const auto phone = qvsim::FindPhone(call.device_id)) phone->Unplug();
  });
  outcome = operation.run(*this);
  qvsim::Settle();
  return met;
}

// Must come before the checks, which read the phones and may run operations of their own. Only
// phones that are unplugged are plugged in again.
void FaultSweepTest::Heal() {
  qvsim::ClearRules();
  pc_side::ClearFaults();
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
      // Brings the count back to the baseline: with 1 held by the library and 3 outstanding, it
      // adds -2. A kind that the baseline lacks counts as 0 there.
      qvsim::Count(what, (held == counts_of_library_.end() ? 0 : held->second) - count);
    }
  }
  EXPECT_EQ(pc_side::OpenHandles(), handles_before) << "Handles of the PC were left open.";
}

bool FaultSweepTest::HasPcFolder(std::string_view path) const {
  return fs::is_directory(sandbox_.root() / path);
}

// The backup is kept in memory by kind, because Prepare empties the work folder before each run.
// Rows that use the same kind share one backup, so they must prepare the same phone for it.
void FaultSweepTest::BackUpOnce(const std::string& kind, Outcome (*back_up)(FaultSweepTest&)) {
  if (const auto made = backups_.find(kind); made != backups_.end()) {
    PutPcFile(kBackup, made->second);
    return;
  }
  const Outcome outcome = back_up(*this);
  ASSERT_TRUE(outcome.clean()) << outcome;
  backups_[kind] = PcFile(kBackup).value();
}

void FaultSweepTest::KeepModulesLoaded() {
  if (!kept_modules_.empty()) return;
  for (const WCHAR* file :
       {QVTEXT("RuqAPI.dll"), QVTEXT("Zimbrel.dll"), QVTEXT("HLVX_WEMBAPI.dll")}) {
    kept_modules_.emplace_back(LoadLibraryW(qvsim::ModulePath(file).c_str()));
    ASSERT_TRUE(kept_modules_.back()) << qvapi::ToUtf8(file);
  }
}

// The image is stored by kind alone, so a kind must stand for one device and one way of making it.
// Phones are forgotten before the folder is replaced or copied, so that none is open meanwhile.
FaultSweepTest::FileTree FaultSweepTest::MakePhoneOnce(const std::string& kind,
                                                       StringView device_id,
                                                       const std::function<FileTree()>& make) {
  const fs::path folder = sandbox_.simulator_home() / qvapi::ToUtf8(device_id);
  const fs::path image = sandbox_.root() / "phone images" / kind;
  if (const auto made = phone_images_.find(kind); made != phone_images_.end()) {
    qvsim::ForgetPhones();
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    fs::copy(image, folder, fs::copy_options::recursive);
    return made->second;
  }
  FileTree answer = make();
  qvsim::ForgetPhones();  // Its database is whole on disk once it is closed.
  fs::create_directories(image.parent_path());
  fs::copy(folder, image, fs::copy_options::recursive);
  return phone_images_[kind] = std::move(answer);
}

// Forgets every phone but deletes the files of this one only. A check runs twice in each run, so
// its target phone may already hold what the first check restored.
void FaultSweepTest::RemakePhone(std::string_view profile, const qvsim::Settings& overrides,
                                 StringView device_id) {
  qvsim::ForgetPhones();
  fs::remove_all(sandbox_.simulator_home() / qvapi::ToUtf8(device_id));
  MakePhone(profile, overrides, device_id);
}

String FaultSweepTest::MakeSparePhone(std::string_view profile, const qvsim::Settings& overrides) {
  // The counter is not reset between runs, so ids do not recur within a sweep; the first is
  // 111111111100001.
  const String id = qvapi::FromUtf8(std::to_string(111'111'111'100'000 + ++spare_phones_));
  MakePhone(profile, overrides, id);
  return id;
}

// The result is that of the first step that failed: opening, registering or the operation itself,
// which is skipped if either of the others fails. An opened session is closed in each case, and
// the log is read after that.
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
    EXPECT_THAT(QVCloseDE(session), Answers(QV_OK));
  }
  for (const Notice& failure : log.failures()) outcome.failures.push_back(failure.value2);
  return outcome;
}

FaultSweepTest::FileTree FaultSweepTest::PhoneFiles(StringView device_id) {
  FileTree files;
  for (const char* memory : {"C", "E"}) {
    for (auto& [path, contents] : PhoneTree(std::string(memory) + ":", device_id)) {
      // A file at E:\Images\photo.jpg gets the key "E/Images/photo.jpg".
      files[std::string(memory) + "/" + path] = std::move(contents);
    }
  }
  return files;
}

std::map<std::string, std::pair<size_t, size_t>> Summary(const FaultSweepTest::FileTree& files) {
  std::map<std::string, std::pair<size_t, size_t>> summary;
  for (const auto& [path, contents] : files) {
    // Hashes may differ from one process to another, so summaries are only for comparing within
    // one.
    summary[path] = {contents.size(), std::hash<std::string>()(contents)};
  }
  return summary;
}

// The cases point into the table, which must outlive them. A row that writes on the PC gives three
// cases where the PC's faults can be made, otherwise two; Fault::kPcCall is not added here.
std::vector<SweepCase> SweepCases(std::span<const Operation> operations) {
  std::vector<SweepCase> cases;
  for (const Operation& operation : operations) {
    cases.push_back({&operation, Fault::kError});
    cases.push_back({&operation, Fault::kUnplug});
    if (operation.writes_pc && pc_side::MakesFaults()) {
      cases.push_back({&operation, Fault::kFullDisk});
    }
  }
  return cases;
}

void PrintTo(const SweepCase& sweep, std::ostream* out) { *out << sweep.operation->name; }

std::string CaseName(const testing::TestParamInfo<SweepCase>& info) {
  std::string name = info.param.operation->name;
  // GoogleTest allows no spaces in a test name: "user files backup" with Fault::kError becomes
  // "userfilesbackup_Error".
  std::erase(name, ' ');
  // Indexed by the value of Fault, so the order must follow the enumeration. Fault::kPcCall has no
  // entry and returns before the lookup.
  constexpr const char* kFaults[] = {"Error", "Unplugging", "FullDisk"};
  if (info.param.fault == Fault::kPcCall) return name + "_" + pc_side::Name(*info.param.pc_fault);
  return name + "_" + kFaults[static_cast<int>(info.param.fault)];
}

}  // namespace qvtest
