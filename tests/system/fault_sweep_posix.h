// The PC's faults of the fault sweep, which the posix layer makes: a disk that fills, and a PC call
// of a kind that fails at each of its positions in turn.
#pragma once

#include "platform/posix/testing.h"
#include "tests/system/fault_sweep.h"

namespace qvtest {

// The PC call that a sweep of Fault::kPcCall fails, one of its kind after another, and how.
struct PcFault {
  const char* name;
  qvapi::posix::Call call;
  DWORD error;
};

// Every row with each PC fault.
std::vector<SweepCase> PcSweepCases(std::span<const Operation> operations,
                                    std::span<const PcFault> faults);

}  // namespace qvtest
