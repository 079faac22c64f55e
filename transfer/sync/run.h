#pragma once

#include <optional>

#include "transfer/sync/item.h"
#include "transfer/sync/listing_log.h"
#include "transfer/sync/plan.h"

namespace qvapi {

// One synchronisation of two items, on the caller's thread. Failures that end it are thrown.
class SyncRun {
 public:
  SyncRun(SyncHost& host, CFolderSyncItem& item_1, CFolderSyncItem& item_2, DWORD flags)
      : host_(host), item_1_(item_1), item_2_(item_2), flags_(flags) {}

  // Lists and plans, and changes nothing.
  const SyncPlan& Compare();

  // Carries the plan out and stores the new listing log. Answers QV_OK or another success, and
  // throws a failure, of the log as of the plan.
  Success Apply();

 private:
  using Identities = std::vector<std::optional<CFolderSyncItem::RootId>>;  // Of the roots.
  Identities RootIdentities() const;
  LogPairing Pairing() const;
  // Item 1, unless item 2 alone is on the PC (when `on_pc`) or on a phone (when not).
  CFolderSyncItem& Preferring(bool on_pc);
  bool IsPreviousListingUsable();
  void LoadPreviousListing();
  bool ReadTimesAgain(const std::vector<const SyncListNode*>& files);  // Whether one changed.
  void ExecuteActions();
  QVRESULT ExecuteAction(SyncActionRecord& record, DWORD percent);
  QVRESULT CheckTarget(CFolderSyncItem& item, const SyncListNode& node, const FileEntry* listed);
  void ResolveConflict(SyncActionRecord& record);
  void NotifyAction(const SyncActionRecord& record, DWORD percent);
  Success WriteListingLog();
  void ThrowIfARootWasReplaced() const;
  Success StoreListingLog(const XmlWriter& document);

  SyncHost& host_;
  CFolderSyncItem& item_1_;
  CFolderSyncItem& item_2_;
  const DWORD flags_;
  std::optional<CLogSyncItem> previous_;
  SyncPlan plan_;
};

}  // namespace qvapi
