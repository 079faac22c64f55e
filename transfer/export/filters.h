// The options of a find, and the filters that they choose.
#pragma once

#include <qvapi/file_export.h>

#include "transfer/export/settings.h"
#include "transfer/export/transfer_log.h"

namespace qvapi {

// A copy of the caller's IE_OPTIONS.
struct FindOptions {
  // Throws QV_ERR_INVALID_PARAMETER when the flags need a log path and there is none.
  explicit FindOptions(const IE_OPTIONS& options);

  bool Has(DWORD any_of_flags) const { return (flags & any_of_flags) != 0; }
  bool NeedsPcLog() const { return Has(IE_OPT_PC_LOG | IE_OPT_DEVICE_LOG | IE_OPT_SKIP_UNCHANGED); }

  DWORD flags;
  String pc_log_path;
  String name_endings;
  String mime_prefixes;
  uint64_t reference_time;
};

// The filters that act once, while a listing is walked. The arguments must outlive this.
class BuiltInFilters {
 public:
  BuiltInFilters(const FindOptions& options, const CLogWriter& log, const CIETQXConfig& settings)
      : options_(options), log_(log), settings_(settings) {}

  // A folder that folder synchronisation looks after is not exported, nor is anything below it.
  bool IsSynchronised(const VEXUAPI_FOLDER_CONTENT& folder) const;

  bool Keeps(const IEFileRecord& record) const;

 private:
  bool PassesNameEndings(const IEFileRecord& record) const;
  bool PassesMimePrefixes(const IEFileRecord& record) const;
  bool PassesDate(const IEFileRecord& record) const;

  const FindOptions& options_;
  const CLogWriter& log_;
  const CIETQXConfig& settings_;
  const std::optional<String> listing_log_name_ = ListingLogName();
};

}  // namespace qvapi
