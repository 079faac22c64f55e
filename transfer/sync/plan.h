// What has to happen for two folders to agree, worked out from listings alone.
#pragma once

#include <vector>

#include "transfer/sync/listing.h"

namespace qvapi {

// In the order of execution.
enum class SyncAction {
  kKeepFile = 0,
  kKeepFolder = 1,
  kDeleteFile = 10,
  kDeleteFolder = 15,
  kUpdateFile = 20,
  kConflict = 30,
  kCreateFolder = 40,
  kCreateFile = 45,
};

// Beside the FOLDERSYNC_SIDE_ values: the action changes nothing but the listing log.
inline constexpr DWORD kSideLogOnly = 255;

struct SyncActionRecord {
  SyncAction action;
  DWORD side;

  // What is copied, or what is deleted. In a conflict, item 1's file.
  const SyncListNode* node;
  const SyncListNode* counterpart = nullptr;  // In a conflict, item 2's file.

  QVRESULT result = QV_OK;
};

using SyncPlan = std::vector<SyncActionRecord>;

struct SyncListings {
  const CAbstractSyncItem* previous;  // Null without a usable listing log.
  const CAbstractSyncItem& item_1;
  const CAbstractSyncItem& item_2;
};

// One action for each file and folder, sorted for execution. The host only hears of the progress
// and may cancel.
SyncPlan PlanActions(SyncHost& host, const ProgressBand& band, const SyncListings& listings,
                     bool one_way);

// The files that an update of a two-way plan overwrites, each of which looks as the previous
// listing has it. A folder's record of a file can lag behind the file, so these are read again:
// were one changed after all, the plan is made again, and the update becomes a conflict. Elsewhere
// a lagging record only puts an update off to the next run.
std::vector<const SyncListNode*> FilesToOverwrite(const SyncPlan& plan,
                                                  const SyncListings& listings);

// The same size, and times at most a second apart within one hour of the clock.
bool FilesEqual(const FileEntry& a, const FileEntry& b);

void FillStatistics(const SyncPlan& plan, FOLDERSYNC_STATISTICS& statistics);

}  // namespace qvapi
