// The PC's side of the fault sweep on Windows, where the PC is the real one: its faults cannot be
// made, and the handles that the library leaves open are counted on Linux, where the posix layer
// holds them all. (Wine answers 0 for the handles of a process.)
#include "tests/system/fault_sweep.h"

namespace qvtest::pc_side {

bool MakesFaults() { return false; }

bool RunWithFault(FaultSweepTest&, const Operation& operation, Fault, const PcFault*, uint64_t,
                  Outcome&) {
  ADD_FAILURE() << operation.name << ": the PC's faults are made on Linux alone.";
  return false;
}

void ClearFaults() {}

size_t OpenHandles() { return 0; }

const char* Name(const PcFault&) { return "PcFault"; }

}  // namespace qvtest::pc_side
