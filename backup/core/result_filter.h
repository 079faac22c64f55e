// Which failures of a step end a backup or restore, and which are only reported.
#pragma once

#include <qvapi/results.h>

#include <cstdint>

#include "frame/exports/result_sets.h"
#include "frame/failure.h"

namespace qvapi {

// The places that decide. Each is a column of one table (result_filter.cpp).
enum class ResultFilter : uint8_t {
  kStep,                // A handler's step: CDEHandlerBase::FilterResult.
  kOperation,           // The session's: Operation::FilterResult.
  kPass,                // A whole pass, which also ends at a missing file or path.
  kPlatformBackup,      // A platform backup pass, which also ends at a name refused.
  kFeaturePhoneBackup,  // A content of a feature phone's own backup.
  // A feature phone's own restore once one of its contents is restored: the pass then succeeds
  // unless it was cancelled or the phone went away.
  kFeaturePhoneRestored,
  kContentTypeFeaturePhone,  // A content-type step on a feature phone.
  kContentTypeSmartphone,    // A content-type step on a smartphone.
  // One file among many that a step sends to or takes from the phone. The phone keeps some of its
  // files locked, so a file it refuses (QV_ERR_ACCESS_DENIED) is only reported, and the step goes
  // on with the next; otherwise as kStep.
  kFileOfStep,
  // One file of a set that is stored or restored whole: any failure ends the set, but a file the
  // phone refuses.
  kFileOfWholeSet,
};
inline constexpr size_t kResultFilterCount = 10;
static_assert(kResultFilterCount == static_cast<size_t>(ResultFilter::kFileOfWholeSet) + 1);

// What a filter does with a code.
enum class Fate : uint8_t {
  kReported,      // Only reported: the filter answers QV_OK and the pass goes on.
  kEnds,          // Ends the pass with the code itself.
  kEndsLost,      // Ends it as QV_ERR_DEVICE_DISCONNECTED.
  kEndsNoMemory,  // Ends it as QV_ERR_OUT_OF_MEMORY.
};

Fate FateOf(ResultFilter filter, QVRESULT result);

// What is left of a step's result: the code that ends the pass, or QV_OK for a success and for a
// failure that is only to be reported.
QVRESULT FilterResult(ResultFilter filter, QVRESULT result);

// Runs one step of a longer work. Throws the step's failure if `filter` says that it ends the
// work; otherwise answers the step's result, a failure then being the caller's to report or drop.
template <class Step>
QVRESULT Tolerate(Step&& step, ResultFilter filter = ResultFilter::kStep) {
  const QVRESULT result = CodeOfFailure(step);
  ThrowIfFailed(FilterResult(filter, result));
  return result;
}

// ---- The sets of codes that end a work, named once: those of frame/exports/result_sets.h
// (IsPhoneLost, IsInterruption, IsMissingFolder), which content access shares, and these. Each
// place adds only what its Part adds.

// A folder that content access lists no longer, or one that the phone's file system lacks.
constexpr bool IsMissingContentFolder(QVRESULT result) {
  return result == QV_ERR_NOT_FOUND || IsMissingFolder(result);
}

// Nothing more can be asked of the phone: a cancel, or a code that the filter of a step takes for a
// lost phone.
inline bool EndsContact(QVRESULT result) {
  return IsInterruption(FilterResult(ResultFilter::kStep, result));
}

// The same, or memory running out: the work ends, whatever else it would still do.
inline bool EndsWork(QVRESULT result) {
  return EndsContact(result) || result == QV_ERR_OUT_OF_MEMORY;
}

}  // namespace qvapi
