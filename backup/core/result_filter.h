// Which failures of a step end a backup or restore, and which are only reported.
#pragma once

#include <qvapi/results.h>

#include <cstdint>

namespace qvapi {

// The places that decide. Each is a column of one table (result_filter.cpp).
enum class ResultFilter : uint8_t {
  kStep,                     // A handler's step: CDEHandlerBase::FilterResult.
  kOperation,                // The session's: Operation::FilterResult.
  kPass,                     // A whole pass, which also ends at a missing file or path.
  kPlatformBackup,           // A platform backup pass, which also ends at a name refused.
  kFeaturePhoneBackup,       // A content of a feature phone's own backup.
  kContentTypeFeaturePhone,  // A content-type step on a feature phone.
  kContentTypeSmartphone,    // A content-type step on a smartphone.
};
inline constexpr size_t kResultFilterCount = 7;

// What a filter does with a code.
enum class Fate : uint8_t {
  kReported,      // Only reported: the filter answers QV_OK and the pass goes on.
  kEnds,          // Ends the pass with the code itself.
  kEndsLost,      // Ends it as QV_ERR_DEVICE_DISCONNECTED.
  kEndsNoMemory,  // Ends it as QV_ERR_OUT_OF_MEMORY.
};

Fate FateOf(ResultFilter filter, QVRESULT result);

// What is left of a step's failure: the code that ends the pass, or QV_OK for one that is only to
// be reported.
QVRESULT FilterResult(ResultFilter filter, QVRESULT result);

}  // namespace qvapi
