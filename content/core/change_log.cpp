#include "content/core/change_log.h"

#include "content/core/items/dates.h"

namespace qvapi {
namespace {

constexpr DWORD kFlaggedEntry = 1;

DWORD OperationOf(DWORD kind) {
  switch (kind) {
    case DBLOG_ADDED:
      return CA_CHANGE_ADDED;
    case DBLOG_CHANGED:
      return CA_CHANGE_UPDATED;
    case DBLOG_DELETED:
      return CA_CHANGE_DELETED;
    case DBLOG_CLEARED:
      return CA_CHANGE_CLEARED;
    default:
      return QV_ERR_FAILED;
  }
}

}  // namespace

CChangeLogBase::CChangeLogBase(CContentConnectionBase& connection, uint64_t since)
    : device_id_(connection.device_id()), type_(connection.GetContentType()) {
  ContentDatabase database;
  ThrowIfFailed(database.OpenContentDatabase(device_id_, type_, connection.GetStoreFormat()));
  ThrowIfFailed(database.ReadChangeLog(since, entries_));
  if (entries_.empty()) ThrowError(QV_ERR_NO_MORE_ITEMS);
  next_since_ = entries_.back().time;

  if (const Uid folder = connection.CheckChangeLogSupport()) {
    std::erase_if(entries_, [&](const CLogItemResp& entry) {
      return entry.folder != folder && entry.kind != DBLOG_CLEARED;
    });
  }
}

QVRESULT CChangeLogBase::Next(CA_CHANGE_LOG_ITEM& item) {
  const std::lock_guard lock(mutex_);
  if (position_ >= entries_.size()) return QV_ERR_NO_MORE_ITEMS;
  const CLogItemResp& entry = entries_[position_++];

  item.operation = OperationOf(entry.kind);
  item.flag = entry.flag == kFlaggedEntry ? CA_CHANGE_FLAGGED : CA_CHANGE_UNFLAGGED;
  item.time = DateOf(entry.time);
  if (item.operation <= CA_CHANGE_DELETED) {
    item.item = MakeItemId(device_id_, type_, entry.item);
    item.folder = MakeItemId(device_id_, type_, entry.folder);
  }
  return QV_OK;
}

uint64_t CChangeLogBase::End() {
  const std::lock_guard lock(mutex_);
  entries_ = std::vector<CLogItemResp>();  // The reader lives on, so give the memory back.
  return next_since_;
}

CA_DATA_DATE CChangeLogBase::DateOf(uint64_t time) {
  CA_DATA_DATE date = DateFromSystemTime(UInt64ToSystemTime(time));
  if (kept_offsets_) {
    date.zone_offset = kept_offsets_->zone_offset;
    date.period_offset = kept_offsets_->period_offset;
  } else if (Succeeded(UpdateDateTimeStamp(date)) &&
             (date.zone_offset != 0 || date.period_offset != 0)) {
    kept_offsets_ = date;
  }
  return date;
}

}  // namespace qvapi
