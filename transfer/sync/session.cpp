#include "transfer/sync/session.h"

#include "frame/exports/call_out.h"
#include "transfer/common.h"
#include "transfer/sync/run.h"

namespace qvapi {
namespace {

constexpr DWORD kStopTimeoutMs = 2000;
constexpr DWORD kDrainTimeoutMs = 1000;

// The last answer, or FOLDERSYNC_LEAVE_OUT as soon as one member gives it.
template <class Pointer, class Ask>
DWORD AskFilters(const ListenerSet& set, Ask ask) {
  DWORD answer = FOLDERSYNC_KEEP;
  set.AnyOf<Pointer>([&](Pointer filter) {
    return (answer = CallOut([&] { return ask(filter); })) == FOLDERSYNC_LEAVE_OUT;
  });
  return answer;
}

bool CallbacksKeep(const CSetBase& filters, void* holder, void* entry) {
  return AskFilters<FolderSyncFilterCallback>(filters.functions, [&](auto callback) {
           return callback(holder, entry);
         }) == FOLDERSYNC_KEEP;
}

}  // namespace

void CFolderSync::Open() {
  set_stop_timeout(kStopTimeoutMs);
  ThrowIfFailed(Start(shared_from_this()));
  connectivity_.emplace();
  const auto name = ListingLogName();
  if (!name) ThrowError(QV_ERR_FAILED);
  listing_log_name_ = *name;
}

QVRESULT CFolderSync::Close() {
  Stop();
  connectivity_.reset();
  return QV_OK;
}

Success CFolderSync::Synchronize(CFolderSyncItem& item_1, CFolderSyncItem& item_2, DWORD flags,
                                 FOLDERSYNC_STATISTICS* statistics) {
  if (item_1.type() == item_2.type() && EqualsIgnoreCase(item_1.root(), item_2.root())) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  BeginRun({&item_1, &item_2});
  const ScopeExit end([&] {
    EndRun();
    WaitUntilDrained(kDrainTimeoutMs);
  });
  if (statistics) FillStatistics({}, *statistics);

  SyncRun run(*this, item_1, item_2, flags);
  const SyncPlan& plan = run.Compare();
  if (statistics) FillStatistics(plan, *statistics);
  if (flags & FOLDERSYNC_COMPARE_ONLY) return QV_OK;

  // A listener that cancels the planning should be heard before anything is changed.
  WaitUntilDrained(kDrainTimeoutMs);
  return run.Apply();
}

void CFolderSync::BeginRun(const Items& items) {
  const std::lock_guard lock(items_mutex_);
  if (items_[0] || !items[0]->BeginRun()) ThrowError(QV_ERR_BUSY);
  if (!items[1]->BeginRun()) {
    items[0]->EndRun();
    ThrowError(QV_ERR_BUSY);
  }
  items_ = items;
  cancelled_ = false;
}

void CFolderSync::EndRun() {
  const std::lock_guard lock(items_mutex_);
  for (CFolderSyncItem* item : std::exchange(items_, {})) item->EndRun();
}

void CFolderSync::Cancel() {
  const std::lock_guard lock(items_mutex_);
  if (cancelled_.exchange(true)) return;
  for (CFolderSyncItem* item : items_) {
    if (item) item->Cancel();
  }
  PostNotification(FOLDERSYNC_NOTIFY_CANCELLING, 0);
}

bool CFolderSync::IsListingLog(const FileEntry& file) const {
  return EqualsIgnoreCase(ViewOf(file.name), listing_log_name_) &&
         FolderKey(*file.parent) == QVTEXT("\\");
}

bool CFolderSync::Keeps(FileEntry& file) {
  return !IsStagingName(ViewOf(file.name)) && CallbacksKeep(filters_.files, &filters_, &file) &&
         !IsListingLog(file) &&
         AskFilters<IFolderSyncFileFilter*>(filters_.files.objects, [&](auto* filter) {
           return filter->Filter(&file);
         }) == FOLDERSYNC_KEEP;
}

bool CFolderSync::Keeps(FolderEntry& folder) {
  return CallbacksKeep(filters_.folders, &filters_, &folder) &&
         AskFilters<IFolderSyncFileFilter*>(filters_.folders.objects, [&](auto* filter) {
           return filter->FilterFolder(&folder);
         }) == FOLDERSYNC_KEEP;
}

DWORD CFolderSync::ResolveConflict(FileEntry& in_item_1, FileEntry& in_item_2) {
  DWORD answer = FOLDERSYNC_SIDE_NONE;
  const bool answered = resolvers_.functions.AnyOf<FolderSyncConflictCallback>([&](auto callback) {
    return (answer = CallOut([&] { return callback(&resolvers_, &in_item_1, &in_item_2); })) != 0;
  });
  if (answered) return answer;
  resolvers_.objects.AnyOf<IFolderSyncConflictResolver*>([&](auto* resolver) {
    return (answer = CallOut([&] { return resolver->Resolve(&in_item_1, &in_item_2); })) != 0;
  });
  return answer;
}

bool CFolderSync::HasListeners() const {
  return !listeners_.functions.empty() || !listeners_.objects.empty();
}

// Progress comes several times for each file, so it is not queued for nobody.
void CFolderSync::PostNotification(DWORD code, DWORD value) {
  if (HasListeners()) Post({code, value});
}

void CFolderSync::PostFailure(DWORD code, StringView path) { Post({code, 0, Bstr(path)}); }

void CFolderSync::PostAction(DWORD code, DWORD percent, FOLDERSYNC_ACTION_INFO info,
                             StringView path) {
  if (!HasListeners()) return;
  Bstr text(path);
  info.path = text.get();
  Post({code, percent, std::move(text), info});
}

void CFolderSync::OnNotify(CFSyncNotifyData& notification) {
  auto& [code, value, text, action] = notification;
  void* data = action ? static_cast<void*>(&*action) : text.get();
  if (DeliverNotification(code, value, data) && code != FOLDERSYNC_NOTIFY_CANCELLING) Cancel();
}

// Whether a listener asked to cancel, which ends the delivery.
bool CFolderSync::DeliverNotification(DWORD code, DWORD value, void* data) {
  constexpr Delivery kDelivery = {.cancel_ends_set = true};
  return listeners_.functions.Deliver<FolderSyncNotifyCallback>(
             [&](auto callback) { return callback(handle(), code, value, data); }, kDelivery) ||
         listeners_.objects.Deliver<IFolderSyncNotify*>(
             [&](auto* listener) { return listener->OnNotify(code, value, data); }, kDelivery);
}

}  // namespace qvapi
