#include "transfer/sync/run.h"

#include "frame/date_time.h"
#include "transfer/sync/computer_item.h"
#include "transfer/sync/device_item.h"

namespace qvapi {
namespace {

constexpr ProgressBand kReadingLog = {FOLDERSYNC_NOTIFY_READING_LOG, 0, 15};
constexpr ProgressBand kListingItem1 = {FOLDERSYNC_NOTIFY_LISTING_ITEM_1, 15, 20};
constexpr ProgressBand kListingItem2 = {FOLDERSYNC_NOTIFY_LISTING_ITEM_2, 35, 20};
constexpr ProgressBand kPlanning = {FOLDERSYNC_NOTIFY_PLANNING, 55, 45};
constexpr ProgressBand kExecuting = {0, 0, 80};  // Reported by the announcements.
constexpr ProgressBand kWritingLog = {FOLDERSYNC_NOTIFY_WRITING_LOG, 80, 20};

// 0 for an action that does nothing.
DWORD AnnouncementOf(SyncAction action) {
  switch (action) {
    case SyncAction::kDeleteFile:
    case SyncAction::kDeleteFolder:
      return FOLDERSYNC_NOTIFY_DELETE;
    case SyncAction::kUpdateFile:
      return FOLDERSYNC_NOTIFY_UPDATE;
    case SyncAction::kCreateFolder:
    case SyncAction::kCreateFile:
      return FOLDERSYNC_NOTIFY_CREATE;
    default:
      return 0;
  }
}

// The log holds what both sides now have alike. A two-way run leaves an open conflict out, so that
// the next run does not take item 2's file for the only changed one.
bool BelongsInLog(const SyncActionRecord& record, bool one_way) {
  if (Failed(record.result) || AnnouncementOf(record.action) == FOLDERSYNC_NOTIFY_DELETE) {
    return false;
  }
  return one_way || record.action != SyncAction::kConflict;
}

}  // namespace

const SyncPlan& SyncRun::Compare() {
  if (!(flags_ & FOLDERSYNC_IGNORE_LOG) && IsPreviousListingUsable()) LoadPreviousListing();
  item_1_.ScanFolderTree(host_, kListingItem1);
  item_2_.ScanFolderTree(host_, kListingItem2);

  // A root that has vanished since its log was read, as with a drive pulled out, lists as empty.
  if (previous_ && !IsPreviousListingUsable()) previous_.reset();
  const SyncListings listings{previous_ ? &*previous_ : nullptr, item_1_, item_2_};
  plan_ = PlanActions(host_, kPlanning, listings, flags_ & FOLDERSYNC_ONE_WAY);
  if (ReadTimesAgain(FilesToOverwrite(plan_, listings))) {
    plan_ = PlanActions(host_, kPlanning, listings, flags_ & FOLDERSYNC_ONE_WAY);
  }
  host_.ThrowIfCancelled();
  return plan_;
}

bool SyncRun::ReadTimesAgain(const std::vector<const SyncListNode*>& files) {
  bool changed = false;
  for (const SyncListNode* node : files) {
    host_.ThrowIfCancelled();
    const uint64_t listed = FileTimeToUInt64(node->file->modified);
    (node->owner == &item_1_ ? item_1_ : item_2_).ReadTimeAgain(*node->file);
    changed |= FileTimeToUInt64(node->file->modified) != listed;
  }
  return changed;
}

// A log that only one side has, or that differs, says nothing about what these two folders shared.
bool SyncRun::IsPreviousListingUsable() {
  const auto first = item_1_.GetListingLogInfo(host_.listing_log_name());
  if (!first) return false;
  const auto second = item_2_.GetListingLogInfo(host_.listing_log_name());
  return second && first->size == second->size && EqualsIgnoreCase(first->name, second->name) &&
         FileTimeToUInt64(first->modified) == FileTimeToUInt64(second->modified);
}

// Any failure only means a run without deletions.
void SyncRun::LoadPreviousListing() {
  host_.PostNotification(kReadingLog.code, kReadingLog.start);
  CFolderSyncItem& nearer = item_2_.type() < item_1_.type() ? item_2_ : item_1_;
  const QVRESULT result = Guard([&] {
    const auto load = [&](XmlContentHandler& handler) {
      return nearer.LoadListingLog(host_.listing_log_name(), handler);
    };
    previous_.emplace().ScanFolderTree(host_, kReadingLog, load, Pairing());
  });
  if (result != QV_OK) previous_.reset();
  host_.PostNotification(kReadingLog.code, kReadingLog.end());
}

LogPairing SyncRun::Pairing() const { return {item_1_.root(), item_2_.root()}; }

QVRESULT SyncRun::Apply() {
  if (plan_.empty()) return QV_OK;
  ExecuteActions();
  const QVRESULT result = Guard([&] { return WriteListingLog(); });
  host_.PostNotification(kWritingLog.code, kWritingLog.end());
  return result;
}

void SyncRun::ExecuteActions() {
  for (size_t position = 0; position < plan_.size(); ++position) {
    host_.ThrowIfCancelled();
    SyncActionRecord& record = plan_[position];
    if (record.side == kSideLogOnly) continue;
    if (record.action == SyncAction::kConflict) ResolveConflict(record);
    record.result = ExecuteAction(record, CalcPercent(kExecuting, position, plan_.size()));
    if (record.result == QV_ERR_CANCELLED) ThrowError(QV_ERR_CANCELLED);
  }
}

// A resolved conflict becomes an update from the winner.
void SyncRun::ResolveConflict(SyncActionRecord& record) {
  const DWORD winner = host_.ResolveConflict(*record.node->file, *record.counterpart->file);
  if (winner == FOLDERSYNC_SIDE_ITEM_1) {
    record = {SyncAction::kUpdateFile, winner, record.node};
  } else if (winner == FOLDERSYNC_SIDE_ITEM_2) {
    record = {SyncAction::kUpdateFile, winner, record.counterpart};
  }
}

QVRESULT SyncRun::ExecuteAction(SyncActionRecord& record, DWORD percent) {
  if (AnnouncementOf(record.action) == 0) return QV_OK;
  NotifyAction(record, percent);

  const SyncListNode& node = *record.node;
  CFolderSyncItem& owner = node.owner == &item_1_ ? item_1_ : item_2_;
  CFolderSyncItem& other = node.owner == &item_1_ ? item_2_ : item_1_;
  if (AnnouncementOf(record.action) == FOLDERSYNC_NOTIFY_DELETE) return owner.Delete(host_, node);
  return node.file ? owner.CopyFileTo(host_, *node.file, other)
                   : other.CreateFolder(host_, *node.folder);
}

void SyncRun::NotifyAction(const SyncActionRecord& record, DWORD percent) {
  const SyncListNode& node = *record.node;
  const FOLDERSYNC_ACTION_INFO info = {
      .size = sizeof info,
      .side = record.side,
      .kind = node.file ? FOLDERSYNC_KIND_FILE : FOLDERSYNC_KIND_FOLDER,
      .attributes = node.file ? node.file->attributes : node.folder->attributes,
      .modified = node.file ? node.file->modified : node.folder->modified,
      .file_size = node.file ? node.file->file_size : 0,
  };
  host_.PostAction(AnnouncementOf(record.action), percent, info, KeyOf(node));
}

QVRESULT SyncRun::WriteListingLog() {
  host_.ThrowIfCancelled();
  if (flags_ & FOLDERSYNC_NO_LOG) return QV_OK;
  CListingLogWriter writer(Pairing());
  for (size_t position = 0; position < plan_.size(); ++position) {
    host_.ThrowIfCancelled();
    host_.PostProgress(kWritingLog, position, plan_.size());
    if (!BelongsInLog(plan_[position], flags_ & FOLDERSYNC_ONE_WAY)) continue;
    const SyncListNode& node = *plan_[position].node;
    if (node.file) {
      writer.AddFileEntry(*node.file);
    } else {
      writer.AddFolderEntry(*node.folder);
    }
  }
  host_.ThrowIfCancelled();
  return StoreListingLog(writer.Write());
}

QVRESULT SyncRun::StoreListingLog(const XmlWriter& document) {
  const String& name = host_.listing_log_name();
  if (item_1_.type() != item_2_.type()) {
    const bool first_is_phone = item_1_.type() == FOLDERSYNC_ITEM_DEVICE;
    auto& phone = static_cast<CDeviceSyncItem&>(first_is_phone ? item_1_ : item_2_);
    ThrowIfFailed(phone.SaveListingLog(name, document));
    return phone.CopyListingLogToComputer(name, (first_is_phone ? item_2_ : item_1_).root());
  }
  ThrowIfFailed(item_1_.SaveListingLog(name, document));
  if (auto* second = dynamic_cast<CComputerSyncItem*>(&item_2_)) {
    return second->CopyListingLog(name, static_cast<CComputerSyncItem&>(item_1_));
  }
  return item_2_.SaveListingLog(name, document);
}

}  // namespace qvapi
