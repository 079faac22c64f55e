// The runner of the fault sweep: every long operation, failed at each of its calls to the phone in
// turn, on a PC disk that fills, and, for the folder synchronisation, at each of its PC calls of a
// kind in turn with each error that matters. Whatever the fault, nothing is lost that the operation
// did not tell of, nothing else changes, the simulator gets back all it handed out, and the
// operation then succeeds.
//
// The phone's faults are the simulator's, and every build sweeps them. Those of the PC are the
// posix layer's (fault_sweep_posix.h), so only the Linux build makes them; a Windows build runs on
// the real PC.
//
// The rows are tables of `Operation`, one table and one instantiation per area:
//
//   constexpr Operation kOperations[] = {{"a backup", Prepare, BackUp, CheckBackup, true}, ...};
//   class FaultSweepBackup : public FaultSweep {};
//   TEST_P(FaultSweepBackup, NothingIsLostThatWasNotReported) { Sweep(); }
//   INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepBackup,
//                            testing::ValuesIn(SweepCases(kOperations)), CaseName);
#pragma once

#include <qvapi/core.h>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/owners.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {

// The phone's two faults, then the PC's.
enum class Fault { kError, kUnplug, kFullDisk, kPcCall };

// The PC call that a sweep of Fault::kPcCall fails (fault_sweep_posix.h).
struct PcFault;

// What a run told its caller: its result, and the failures of its entries and notifications.
struct Outcome {
  bool clean() const { return QV_SUCCEEDED(result) && failures.empty(); }

  QVRESULT result = QV_OK;
  std::vector<QVRESULT> failures;
  // The results that a run had for what it asked item by item, by the names the row gives them.
  std::map<std::string, QVRESULT> entries;
  // What the run announced that it would change, in a form that its row gives.
  std::vector<std::string> announced;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

class FaultSweepTest;

// A row of the sweep. `prepare` makes the phones and the PC as the operation finds them, and
// `run` carries it out through the exports, from opening its session to closing it. `check`
// holds after every run: what the operation was not asked to change is as it was, and what it was
// asked to do is done unless the outcome told of a failure.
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

  void Sweep(const Operation& operation, Fault fault, const PcFault* pc_fault = nullptr);

  // ---- For the rows ---------------------------------------------------------------------------

  String BackupPath() const { return PcPath(kBackup); }

  // Puts the backup in place that `back_up` made at its first call; the restores of a sweep start
  // from the same file.
  void BackUpOnce(const std::string& kind, Outcome (*back_up)(FaultSweepTest&));
  bool HasPcFolder(std::string_view path) const;
  // Keeps the simulator's modules loaded until the sweep ends, so that its runs load none anew:
  // under ASan loading them took half of each run, and the process kept memory at each loading.
  // The other rows, and the suite, still see the modules unloaded after each session.
  void KeepModulesLoaded();
  // Puts the phone in place that `make` made at its first call, and answers what `make` answered
  // then: making a phone with samples costs more than most runs, and every run starts from it.
  FileTree MakePhoneOnce(const std::string& kind, StringView device_id,
                         const std::function<FileTree()>& make);

  // A new phone of that profile, to look at what a backup holds, and answers its id. Each has an
  // id of its own, so the phones of the process stay as they are; all go before the next run.
  String MakeSparePhone(std::string_view profile, const qvsim::Settings& overrides = {});
  // The same for any other phone.
  void RemakePhone(std::string_view profile, const qvsim::Settings& overrides,
                   StringView device_id);

  // A session of the backup family on that phone, opened and closed around `operation`.
  Outcome WithBackupSession(const WCHAR* device_id,
                            const std::function<QVRESULT(DEHANDLE)>& operation);

  // The trees of the phone's two memories, as "C/..." and "E/...".
  FileTree PhoneFiles(StringView device_id = kDeviceId);

  // What the phones and the PC held once the row had prepared them.
  FileTree phone_before_;
  FileTree other_phone_before_;
  std::string backup_before_;
  // What a row keeps of the phones' items once it has prepared them, in a form of its own.
  FileTree items_before_;
  FileTree other_items_before_;

 private:
  void Prepare(const Operation& operation);
  bool RunWithFault(const Operation& operation, Fault fault, const PcFault* pc_fault,
                    uint64_t position, Outcome& outcome);
  void Heal();
  void ExpectBalanced(size_t handles_before);

  const qvapi::ComApartment apartment_;               // File export reads its settings through COM.
  std::map<std::string, int64_t> counts_of_library_;  // What its initialisation holds.
  std::map<std::string, std::string> backups_;
  std::map<std::string, FileTree> phone_images_;   // What `make` answered, by kind.
  std::vector<qvapi::UniqueModule> kept_modules_;  // Freed once the library has ended.
  unsigned spare_phones_ = 0;
};

// Each file's size and a hash of its contents, which print briefly.
std::map<std::string, std::pair<size_t, size_t>> Summary(const FaultSweepTest::FileTree& files);

// A row with the fault that the sweep injects into it.
struct SweepCase {
  const Operation* operation;
  Fault fault;
  const PcFault* pc_fault = nullptr;  // For Fault::kPcCall.
};

// Every row with each fault of the phone, and, where the build makes the PC's faults, with a full
// disk if it writes on the PC.
std::vector<SweepCase> SweepCases(std::span<const Operation> operations);
std::string CaseName(const testing::TestParamInfo<SweepCase>& info);
void PrintTo(const SweepCase& sweep, std::ostream* out);

// ---- The PC's side, which fault_sweep_posix.cpp makes on Linux and fault_sweep_windows.cpp on
// Windows ----------------------------------------------------------------------------------------

namespace pc_side {

// Whether the build can fill the PC's disk and fail its calls.
bool MakesFaults();
// Runs the operation with the PC's fault at that position, and answers whether the run met it.
bool RunWithFault(FaultSweepTest& test, const Operation& operation, Fault fault,
                  const PcFault* pc_fault, uint64_t position, Outcome& outcome);
void ClearFaults();
// The handles of the PC that are open, which a run must leave as it found them.
size_t OpenHandles();
const char* Name(const PcFault& fault);

}  // namespace pc_side

// The parameterised fixture; each area derives one of its own.
class FaultSweep : public FaultSweepTest, public testing::WithParamInterface<SweepCase> {
 protected:
  void Sweep() {
    FaultSweepTest::Sweep(*GetParam().operation, GetParam().fault, GetParam().pc_fault);
  }
};

}  // namespace qvtest
