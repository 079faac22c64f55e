// Processor time, which hardly depends on what else the machine is doing, unlike the time that
// passes. The benchmark programs report both.
#pragma once

#include <sys/resource.h>

namespace qvbench {

// Of this process and of the programs that it has run and waited for.
inline double ProcessorSeconds() {
  double seconds = 0;
  for (const auto who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
      seconds += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    }
  }
  return seconds;
}

// The largest resident size of this process so far, the simulator included.
inline double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace qvbench
