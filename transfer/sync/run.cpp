#include "transfer/sync/run.h"

#include "frame/date_time.h"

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
// the next run does not take item 2's file for the only changed one. An action that failed is left
// out too, even an update of a file that the previous log holds: its old entry would let a later
// deletion of the target's old version take the source's new one along. Without it the next run
// finds both sides changed, a conflict that keeps both files, or the file on one side only.
bool BelongsInLog(const SyncActionRecord& record, bool one_way) {
  if (Failed(record.result) || AnnouncementOf(record.action) == FOLDERSYNC_NOTIFY_DELETE) {
    return false;
  }
  return one_way || record.action != SyncAction::kConflict;
}

// The same size, and the same time to the `precision`, in ticks.
bool Matches(const EntryFacts& now, const FileEntry& entry, uint64_t precision) {
  return now.size == entry.file_size &&
         FileTimeToUInt64(now.modified) / precision == FileTimeToUInt64(entry.modified) / precision;
}

}  // namespace

const SyncPlan& SyncRun::Compare() {
  item_1_.ThrowIfRootRefused();
  item_2_.ThrowIfRootRefused();
  const auto roots = RootIdentities();
  if (!(flags_ & FOLDERSYNC_IGNORE_LOG) && IsPreviousListingUsable()) LoadPreviousListing();
  item_1_.ScanFolderTree(host_, kListingItem1, previous_.has_value(), roots[0]);
  item_2_.ScanFolderTree(host_, kListingItem2, previous_.has_value(), roots[1]);

  // Another folder in a root's place, listed against this one's log, would seem to have lost all.
  if (previous_ && RootIdentities() != roots) ThrowError(QV_ERR_PATH_NOT_FOUND);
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

SyncRun::Identities SyncRun::RootIdentities() const {
  Identities identities;
  for (const CFolderSyncItem* item : {&item_1_, &item_2_}) {
    identities.push_back(item->RootIdentity());
  }
  return identities;
}

// A log that only one side has, or that differs, says nothing about what these two folders shared.
bool SyncRun::IsPreviousListingUsable() {
  const auto first = item_1_.GetListingLogInfo(host_.listing_log_name());
  if (!first) return false;
  const auto second = item_2_.GetListingLogInfo(host_.listing_log_name());
  return second && first->size == second->size && EqualsIgnoreCase(first->name, second->name) &&
         FileTimeToUInt64(first->modified) == FileTimeToUInt64(second->modified);
}

// A damaged log, or another pairing's, only means a run without deletions. One that is there but
// cannot be read ends the run, as a run without history would bring back what the user deleted.
void SyncRun::LoadPreviousListing() {
  host_.PostNotification(kReadingLog.code, kReadingLog.start);
  CFolderSyncItem& nearer = Preferring(/*on_pc=*/true);
  QVRESULT unreadable = QV_OK;
  const auto load = [&](XmlContentHandler& handler) {
    QVRESULT answer = QV_OK;
    unreadable =
        CodeOfFailure([&] { answer = nearer.LoadListingLog(host_.listing_log_name(), handler); });
    return Failed(unreadable) ? unreadable : answer;
  };
  const QVRESULT result = CodeOfFailure(
      [&] { previous_.emplace().ScanFolderTree(host_, kReadingLog, load, Pairing()); });
  ThrowIfFailed(unreadable);
  if (result != QV_OK) previous_.reset();
  host_.PostNotification(kReadingLog.code, kReadingLog.end());
}

LogPairing SyncRun::Pairing() const { return {item_1_.root(), item_2_.root()}; }

CFolderSyncItem& SyncRun::Preferring(bool on_pc) {
  return item_1_.is_on_pc() != on_pc && item_2_.is_on_pc() == on_pc ? item_2_ : item_1_;
}

Success SyncRun::Apply() {
  if (plan_.empty()) return QV_OK;
  ExecuteActions();
  // The band of the log ends however the log fares; a failure to say so has nowhere to go.
  const ScopeExit written([&] { host_.PostNotification(kWritingLog.code, kWritingLog.end()); });
  return WriteListingLog();
}

void SyncRun::ExecuteActions() {
  for (size_t position = 0; position < plan_.size(); ++position) {
    host_.ThrowIfCancelled();
    SyncActionRecord& record = plan_[position];
    // What is kept touches neither root, and the log is checked before it is stored.
    if (record.side == kSideLogOnly || record.action == SyncAction::kKeepFile ||
        record.action == SyncAction::kKeepFolder) {
      continue;
    }
    ThrowIfARootWasReplaced();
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
  if (AnnouncementOf(record.action) == FOLDERSYNC_NOTIFY_DELETE) {
    return owner.Delete(host_, node, [&] { return CheckTarget(owner, node, node.file); });
  }
  if (!node.file) return other.CreateFolder(host_, *node.folder);
  if (record.action != SyncAction::kUpdateFile) {
    return owner.CopyFileTo(host_, *node.file, other, {});
  }

  // Checked before a copy that may take its time, and again before the target is replaced.
  const SyncListNode* overwritten = other.files().FindLike(node);
  const ReplaceCheck check = [&] {
    return CheckTarget(other, node, overwritten ? overwritten->file : nullptr);
  };
  const QVRESULT checked = check();
  return checked == QV_OK ? owner.CopyFileTo(host_, *node.file, other, check) : checked;
}

// The target of an overwrite or a deletion must be as it was listed: what changed during the run
// is left, reported, and kept out of the log, so that the next run decides. A target that is as the
// previous run left it may go too, since the other side has replaced or deleted that version: the
// folder's record, from which the PC is listed, can lag behind the file.
QVRESULT SyncRun::CheckTarget(CFolderSyncItem& item, const SyncListNode& node,
                              const FileEntry* listed) {
  ThrowIfARootWasReplaced();
  std::optional<EntryFacts> now;
  QVRESULT result = CodeOfFailure([&] { now = item.ReadFactsAgain(*node.file); });
  const SyncListNode* logged = previous_ ? previous_->files().FindLike(node) : nullptr;
  const bool may_go = now ? (listed && Matches(*now, *listed, 1)) ||
                                (logged && Matches(*now, *logged->file, kTicksPerSecond))
                          : !listed;
  if (result == QV_OK && !may_go) result = QV_ERR_FILE_BUSY;
  if (result != QV_OK) {
    host_.PostFailure(FOLDERSYNC_NOTIFY_FILE_FAILED, item.GetAbsolutePath(*node.file));
  }
  return result;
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

Success SyncRun::WriteListingLog() {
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
  ThrowIfARootWasReplaced();
  return StoreListingLog(writer.Write());
}

void SyncRun::ThrowIfARootWasReplaced() const {
  item_1_.ThrowIfRootReplaced();
  item_2_.ThrowIfRootReplaced();
}

// The phone writes the log, and the PC takes a copy with the phone's time, so that the next run
// finds the two alike.
Success SyncRun::StoreListingLog(const XmlWriter& document) {
  const String& name = host_.listing_log_name();
  CFolderSyncItem& writer = Preferring(/*on_pc=*/false);
  CFolderSyncItem& other = &writer == &item_1_ ? item_2_ : item_1_;
  writer.SaveListingLog(name, document);
  return other.is_on_pc() ? writer.CopyListingLogToComputer(name, other.root())
                          : other.SaveListingLog(name, document);
}

}  // namespace qvapi
