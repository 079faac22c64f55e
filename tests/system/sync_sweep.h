// The folder synchronisations of the fault sweep: a run of a pair of folders, and the rows of a
// pair with history, which both the phone's faults and the PC's sweep.
#pragma once

#include <qvapi/folder_sync.h>

#include "tests/system/fault_sweep.h"

namespace qvtest {

inline constexpr char kSyncFolder[] = "work/sync";

// A folder of a synchronised pair: on the PC, relative to the sandbox, or on the phone.
struct SyncSide {
  DWORD type;
  const char* folder;
};

inline constexpr SyncSide kPcSide = {FOLDERSYNC_ITEM_COMPUTER, kSyncFolder};
inline constexpr SyncSide kPhoneSide = {FOLDERSYNC_ITEM_DEVICE, R"(C:\Data)"};
inline constexpr SyncSide kOtherPcSide = {FOLDERSYNC_ITEM_COMPUTER, "work/other"};
// Runs the pair through the exports, with a notification interface that keeps the run's failures
// and the changes that it announces.
Outcome Synchronize(FaultSweepTest& test, const SyncSide& side_1, const SyncSide& side_2);

// ---- A folder synchronisation with history ------------------------------------------------------
//
// Both folders were synchronised once; since then each side has new files and folders, edits and
// deletions of its own, and both have edited one file. Every entry of a side is as it was or as the
// run was to make it, and only changes that the run announced are made.

struct SyncPair {
  SyncSide sides[2];
};

inline constexpr SyncPair kWithPhone = {{kPcSide, kPhoneSide}};
inline constexpr SyncPair kTwoPcFolders = {{kPcSide, kOtherPcSide}};

// The row's functions, for these two pairs.
template <const SyncPair& kPair>
void PrepareHistory(FaultSweepTest& test);
template <const SyncPair& kPair>
Outcome SynchronizeHistory(FaultSweepTest& test);
template <const SyncPair& kPair>
void CheckHistory(FaultSweepTest& test, const Outcome& outcome);

}  // namespace qvtest
