#include "transfer/export/filters.h"

#include <algorithm>

#include "frame/date_time.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

String CopyIfReadable(const WCHAR* text) { return IsReadableText(text) ? text : String(); }

bool MatchListEntries(StringView value, StringView list, bool (*test)(StringView, StringView)) {
  return std::ranges::any_of(Split(list, ':'),
                             [&](StringView entry) { return test(value, entry); });
}

}  // namespace

FindOptions::FindOptions(const IE_OPTIONS& options)
    : flags(options.flags),
      pc_log_path(CopyIfReadable(options.pc_log_path)),
      name_endings(CopyIfReadable(options.name_endings)),
      mime_prefixes(CopyIfReadable(options.mime_prefixes)),
      reference_time(FileTimeToUInt64(options.reference_time)) {
  if (NeedsPcLog() && pc_log_path.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
}

// Without the computer's name, any file could be the log.
bool BuiltInFilters::IsSynchronised(const VEXUAPI_FOLDER_CONTENT& folder) const {
  return std::ranges::any_of(FilesOf(folder), [&](const VEXUAPI_FILE_INFO& file) {
    return !listing_log_name_ || EqualsIgnoreCase(ViewOf(file.name), *listing_log_name_);
  });
}

bool BuiltInFilters::Keeps(const IEFileRecord& record) const {
  return IsTransferable(record.file->attributes) && PassesNameEndings(record) &&
         PassesMimePrefixes(record) && PassesDate(record) &&
         !settings_.Excludes(record.phone_folder()) &&
         !(options_.Has(IE_OPT_SKIP_UNCHANGED) && log_.IsUnchanged(record));
}

bool BuiltInFilters::PassesNameEndings(const IEFileRecord& record) const {
  return !options_.Has(IE_OPT_NAME_ENDINGS) ||
         MatchListEntries(record.name(), options_.name_endings, EndsWithIgnoreCase);
}

bool BuiltInFilters::PassesMimePrefixes(const IEFileRecord& record) const {
  if (!options_.Has(IE_OPT_MIME_PREFIXES) || options_.mime_prefixes.empty()) return true;
  const WCHAR* type = record.file->mime_type;
  return type && MatchListEntries(type, options_.mime_prefixes, StartsWithIgnoreCase);
}

bool BuiltInFilters::PassesDate(const IEFileRecord& record) const {
  if (!options_.Has(IE_OPT_DATE)) return true;
  if (options_.reference_time == 0) return false;
  const auto order = FileTimeToUInt64(record.file->modified) <=> options_.reference_time;
  switch (options_.flags & IE_OPT_DATE_RELATION) {
    case IE_DATE_AT:
      return std::is_eq(order);
    case IE_DATE_AT_OR_BEFORE:
      return std::is_lteq(order);
    case IE_DATE_AFTER:
      return std::is_gt(order);
    case IE_DATE_BEFORE:
      return std::is_lt(order);
    default:
      return std::is_gteq(order);
  }
}

}  // namespace qvapi
