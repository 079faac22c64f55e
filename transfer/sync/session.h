#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "frame/device/connectivity.h"
#include "frame/threads/listeners.h"
#include "frame/threads/notification_queue.h"
#include "transfer/sync/item.h"

namespace qvapi {

struct CFSyncNotifyData {
  DWORD code;
  DWORD value;
  Bstr text;
  std::optional<FOLDERSYNC_ACTION_INFO> action;  // Its path is `text`.
};

struct FolderSyncFilterHolder {
  CSetBase files;
  CSetBase folders;
};

// The object behind a folder-synchronisation handle: the callers' registrations, the notification
// thread, and one run at a time. Any thread may register and cancel.
class CFolderSync final : public CHandleBaseFS,
                          private SyncHost,
                          private CRuqNotification<CFSyncNotifyData> {
 public:
  void Open();
  QVRESULT Close() override;
  void Interrupt() override { Cancel(); }

  CSetBase& listeners() { return listeners_; }
  CSetBase& file_filters() { return filters_.files; }
  CSetBase& folder_filters() { return filters_.folders; }
  CSetBase& resolvers() { return resolvers_; }

  // Throws every failure: two items of one root too, as QV_ERR_INVALID_PARAMETER.
  Success Synchronize(CFolderSyncItem& item_1, CFolderSyncItem& item_2, DWORD flags,
                      FOLDERSYNC_STATISTICS* statistics);
  void Cancel();

 private:
  using Items = std::array<CFolderSyncItem*, 2>;

  void BeginRun(const Items& items);
  void EndRun();
  bool IsListingLog(const FileEntry& file) const;
  bool HasListeners() const;
  void OnNotify(CFSyncNotifyData& notification) override;
  bool DeliverNotification(DWORD code, DWORD value, void* data);

  const String& listing_log_name() const override { return listing_log_name_; }
  bool IsCancelled() const override { return cancelled_; }
  bool Keeps(FileEntry& file) override;
  bool Keeps(FolderEntry& folder) override;
  DWORD ResolveConflict(FileEntry& in_item_1, FileEntry& in_item_2) override;
  void PostNotification(DWORD code, DWORD value) override;
  void PostFailure(DWORD code, StringView path) override;
  void PostAction(DWORD code, DWORD percent, FOLDERSYNC_ACTION_INFO info, StringView path) override;

  std::optional<ConnectivityUse> connectivity_;
  String listing_log_name_;
  CSetBase listeners_;
  FolderSyncFilterHolder filters_;
  CSetBase resolvers_;

  std::atomic<bool> cancelled_ = false;
  std::mutex items_mutex_;  // Keeps the end of a run from overtaking a cancel.
  Items items_{};           // Null outside a run.
};

}  // namespace qvapi
