/*
 * Pairs operations with PC faults for the sweep, and runs an operation under one fault set in the
 * posix layer, answering whether that fault was met. A run leaves its fault set, so ClearFaults
 * has to follow before anything runs on a healthy PC.
 */
#include "tests/system/fault_sweep_posix.h"

#include "simulator/core/calls/listeners.h"

namespace qvtest {

namespace posix = qvapi::posix;

std::vector<SweepCase> PcSweepCases(std::span<const Operation> operations,
                                    std::span<const PcFault> faults) {
  std::vector<SweepCase> cases;
  for (const Operation& operation : operations) {
    // Each case points into both spans, so their arrays must outlive the cases.
    for (const PcFault& fault : faults) cases.push_back({&operation, Fault::kPcCall, &fault});
  }
  return cases;
}

namespace pc_side {

bool MakesFaults() { return true; }

bool RunWithFault(FaultSweepTest& test, const Operation& operation, Fault fault,
                  const PcFault* pc_fault, uint64_t position, Outcome& outcome) {
  // This branch never reads pc_fault. A full disk counts as met only if the outcome tells of a
  // failure.
  if (fault == Fault::kFullDisk) {
    posix::FillDiskAfter(position);
    outcome = operation.run(test);
    return !outcome.clean();
  }
  posix::FailFileCall(pc_fault->call, {}, pc_fault->error,
                      {.after = static_cast<unsigned>(position), .times = 1});
  outcome = operation.run(test);
  qvsim::Settle();
  return posix::FailedCallCount() > 0;
}

void ClearFaults() { posix::ClearFaults(); }

size_t OpenHandles() { return posix::OpenHandleCount(); }

const char* Name(const PcFault& fault) { return fault.name; }

}  // namespace pc_side
}  // namespace qvtest
