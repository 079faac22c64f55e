/*
 * Compares two items with the previous listing, if there is one, and makes a sorted list of
 * actions. Entries of the previous listing go through the rule tables by what became of them in
 * each item; then come those new in item 1 and, in a two-way run, those new in item 2. The passes
 * share the `handled` marks on the nodes, so their order matters: a pass marks the counterparts
 * that later ones must skip. FilesEqual, reached through Alike, decides whether a file's size and
 * time count as changed.
 */
#include "transfer/sync/plan.h"

#include <algorithm>
#include <span>

#include "frame/date_time.h"

namespace qvapi {
namespace {

using enum SyncAction;

// What has become of an entry of the previous listing in one item. A folder never counts as
// changed.
enum Fate : unsigned { kGone = 1, kSame = 2, kChanged = 4 };
// Each fate is a bit of its own, so that a rule can accept several: kThere is 2 | 4 = 6.
constexpr unsigned kThere = kSame | kChanged;
constexpr unsigned kAny = kGone | kThere;

// DecideKnown uses the value as an index into its array of subjects, so the two must keep the same
// order.
enum class Subject { kPrevious, kItem1, kItem2 };

// Applies when each mask holds the fate in its item; a table covers every pair of fates once. The
// side is the item that the change comes from, so kFrom2 goes with the deletion of an entry of
// item 1. The subject must be a node that exists under the masks, as the sort reads it.
struct Rule {
  unsigned in_item_1;
  unsigned in_item_2;
  SyncAction action;
  DWORD side;
  Subject subject;
};

constexpr DWORD kNoSide = FOLDERSYNC_SIDE_NONE;
constexpr DWORD kFrom1 = FOLDERSYNC_SIDE_ITEM_1;
constexpr DWORD kFrom2 = FOLDERSYNC_SIDE_ITEM_2;

// clang-format off
constexpr Rule kTwoWayFiles[] = {
    {kSame,    kSame,    kKeepFile,   kNoSide,      Subject::kItem1},
    {kChanged, kSame,    kUpdateFile, kFrom1,       Subject::kItem1},
    {kSame,    kChanged, kUpdateFile, kFrom2,       Subject::kItem2},
    {kChanged, kChanged, kConflict,   kNoSide,      Subject::kItem1},
    {kThere,   kGone,    kDeleteFile, kFrom2,       Subject::kItem1},
    {kGone,    kThere,   kDeleteFile, kFrom1,       Subject::kItem2},
    {kGone,    kGone,    kDeleteFile, kSideLogOnly, Subject::kPrevious},
};
// Item 2 counts only as there or gone. The missing side on the update makes FilesToOverwrite pass
// over it.
constexpr Rule kOneWayFiles[] = {
    {kSame,    kThere,   kKeepFile,   kNoSide,      Subject::kItem1},
    {kChanged, kThere,   kUpdateFile, kNoSide,      Subject::kItem1},
    {kThere,   kGone,    kCreateFile, kFrom1,       Subject::kItem1},
    {kGone,    kThere,   kDeleteFile, kFrom1,       Subject::kItem2},
    {kGone,    kGone,    kDeleteFile, kSideLogOnly, Subject::kPrevious},
};
constexpr Rule kTwoWayFolders[] = {
    {kThere, kThere, kKeepFolder,   kNoSide,      Subject::kPrevious},
    {kThere, kGone,  kDeleteFolder, kFrom2,       Subject::kItem1},
    {kGone,  kThere, kDeleteFolder, kFrom1,       Subject::kItem2},
    {kGone,  kGone,  kDeleteFolder, kSideLogOnly, Subject::kPrevious},
};
// A folder that item 2 has lost comes back with the files that are copied into it.
constexpr Rule kOneWayFolders[] = {
    {kThere, kAny,   kKeepFolder,   kSideLogOnly, Subject::kPrevious},
    {kGone,  kThere, kDeleteFolder, kFrom1,       Subject::kItem2},
    {kGone,  kGone,  kDeleteFolder, kSideLogOnly, Subject::kPrevious},
};
// clang-format on

// Files are compared with their times as both items can hold them: a time that one side cannot
// hold reaches it as the nearest that it can, and that changes no file.
bool Alike(const SyncListings& listings, const FileEntry& a, const FileEntry& b) {
  const auto held = [&](const FileEntry& file) {
    FileEntry copy = file;
    // Both files take the same way through both clocks, so a time that was rounded in copying
    // still matches its source.
    copy.modified = listings.item_1.AsHeld(listings.item_2.AsHeld(file.modified));
    return copy;
  };
  return FilesEqual(held(a), held(b));
}

Fate FateOf(const SyncListings& listings, const SyncListNode& previous, const SyncListNode* now) {
  if (!now) return kGone;
  // Folders end here, before the file members are read, which they do not have.
  if (!previous.file) return kSame;
  // "b.mp3" in the previous listing and "B.mp3" now share a key. Where case tells files apart,
  // that is a change even if size and time agree.
  const bool same_spelling =
      !now->owner->TellsCaseApart() || ViewOf(now->file->name) == ViewOf(previous.file->name);
  return same_spelling && Alike(listings, *previous.file, *now->file) ? kSame : kChanged;
}

// The node for the same path, of the same kind, in another listing.
const SyncListNode* FindIn(const CAbstractSyncItem* item, const SyncListNode& node) {
  if (!item) return nullptr;
  return (node.file ? item->files() : item->folders()).FindLike(node);
}

// Folders are deleted from the bottom up, and created from the top down.
bool CompareActions(const SyncActionRecord& a, const SyncActionRecord& b) {
  if (a.action != b.action) return a.action < b.action;
  // Counts as equal, so that the stable sort keeps the order of the passes.
  if (a.action != kDeleteFolder && a.action != kCreateFolder) return false;
  const StringView first = a.node->folded_key;
  const StringView second = b.node->folded_key;
  if (first.size() == second.size()) return first < second;
  // The key of a sub-folder is longer than its parent's: "\music\" has 7 units and "\music\rock\"
  // has 12. Creation takes the shorter first, deletion the longer.
  return (first.size() < second.size()) == (a.action == kCreateFolder);
}

class Planner {
 public:
  Planner(SyncHost& host, const SyncListings& listings, bool one_way)
      : host_(host), listings_(listings), one_way_(one_way) {}

  SyncPlan Plan(const ProgressBand& band) {
    // The marks sit in the nodes and outlast a plan, and old ones would hide entries from the
    // later passes. For the same reason two plans must not be made from the same listings at once.
    for (const CAbstractSyncItem* item :
         {listings_.previous, &listings_.item_1, &listings_.item_2}) {
      if (item) MarkAll(*item, false);
    }
    host_.PostNotification(band.code, band.start);
    // With a width of 100 the passes start at 0, 33 and 66 above the band's start. A pass that is
    // not run leaves its third unused.
    const DWORD third = band.width / 3;
    if (listings_.previous) {
      Pass(*listings_.previous, {band.code, band.start, third}, &Planner::DecideKnown);
    }
    Pass(listings_.item_1, {band.code, band.start + third, third}, &Planner::DecideNewInItem1);
    // In a one-way run, an entry that only item 2 has gets no record, so the plan leaves it alone.
    if (!one_way_) {
      Pass(listings_.item_2, {band.code, band.start + 2 * third, third},
           &Planner::DecideNewInItem2);
    }
    std::stable_sort(plan_.begin(), plan_.end(), CompareActions);
    host_.PostNotification(band.code, band.end());
    return std::move(plan_);
  }

 private:
  void Pass(const CAbstractSyncItem& item, const ProgressBand& band,
            void (Planner::*decide)(const SyncListNode&)) {
    size_t position = 0;
    for (const SyncListNode& file : item.files()) {
      host_.ThrowIfCancelled();
      host_.PostProgress(band, ++position, item.files().size());
      (this->*decide)(file);
    }
    for (const SyncListNode& folder : item.folders()) {
      host_.ThrowIfCancelled();
      (this->*decide)(folder);
    }
  }

  static void MarkAll(const CAbstractSyncItem& item, bool handled) {
    for (const NodeList* list : {&item.files(), &item.folders()}) {
      for (const SyncListNode& node : *list) node.handled = handled;
    }
  }

  static void MarkHandled(std::initializer_list<const SyncListNode*> nodes) {
    for (const SyncListNode* node : nodes) {
      if (node) node->handled = true;
    }
  }

  std::span<const Rule> RulesFor(const SyncListNode& node) const {
    // The explicit span gives both branches one type, as the tables differ in length.
    if (node.file) return one_way_ ? std::span<const Rule>(kOneWayFiles) : kTwoWayFiles;
    return one_way_ ? std::span<const Rule>(kOneWayFolders) : kTwoWayFolders;
  }

  void DecideKnown(const SyncListNode& previous) {
    const SyncListNode* in_1 = FindIn(&listings_.item_1, previous);
    const SyncListNode* in_2 = FindIn(&listings_.item_2, previous);
    MarkHandled({in_1, in_2});
    const Fate fate_1 = FateOf(listings_, previous, in_1);
    const Fate fate_2 = FateOf(listings_, previous, in_2);
    // Take a file that is the same in item 1 (2) and gone from item 2 (1). It meets {kThere,
    // kGone}, as 6 & 2 and 1 & 1 are not zero: a two-way run deletes it from item 1, and a one-way
    // run creates it again from item 1.
    for (const Rule& rule : RulesFor(previous)) {
      if (!(rule.in_item_1 & fate_1) || !(rule.in_item_2 & fate_2)) continue;
      const SyncListNode* subjects[] = {&previous, in_1, in_2};
      plan_.push_back({rule.action, rule.side, subjects[static_cast<int>(rule.subject)],
                       rule.action == kConflict ? in_2 : nullptr});
      return;
    }
  }

  void DecideNewInItem1(const SyncListNode& node) {
    if (node.handled) return;
    const SyncListNode* in_2 = FindIn(&listings_.item_2, node);
    // Keeps the pass over item 2 from taking the counterpart for a new entry.
    MarkHandled({in_2});
    if (!in_2) {
      plan_.push_back({node.file ? kCreateFile : kCreateFolder, kFrom1, &node});
    } else if (node.file && !Alike(listings_, *node.file, *in_2->file)) {
      // No earlier record tells which of the two has changed, so neither is preferred and both
      // nodes are handed on.
      plan_.push_back({kConflict, kNoSide, &node, in_2});
    } else {
      plan_.push_back({node.file ? kKeepFile : kKeepFolder, kNoSide, &node});
    }
  }

  // Needs no search in item 1, as the passes before have marked every entry that has a counterpart
  // there.
  void DecideNewInItem2(const SyncListNode& node) {
    if (node.handled) return;
    plan_.push_back({node.file ? kCreateFile : kCreateFolder, kFrom2, &node});
  }

  SyncHost& host_;
  const SyncListings& listings_;
  const bool one_way_;
  SyncPlan plan_;
};

}  // namespace

// The records point to nodes of the listings, which must not be cleared while the plan is in use.
SyncPlan PlanActions(SyncHost& host, const ProgressBand& band, const SyncListings& listings,
                     bool one_way) {
  return Planner(host, listings, one_way).Plan(band);
}

std::vector<const SyncListNode*> FilesToOverwrite(const SyncPlan& plan,
                                                  const SyncListings& listings) {
  std::vector<const SyncListNode*> files;
  for (const SyncActionRecord& record : plan) {
    // A one-way update has no side, as it overwrites item 2 whatever that holds.
    if (record.action != kUpdateFile || record.side == kNoSide) continue;
    // The record's node is the changed file, so the one to be overwritten is in the other item.
    const bool from_item_1 = record.node->owner == &listings.item_1;
    const SyncListNode* overwritten =
        FindIn(from_item_1 ? &listings.item_2 : &listings.item_1, *record.node);
    if (overwritten) files.push_back(overwritten);
  }
  return files;
}

// A memory card keeps local time, which the phone tells in UTC by the zone of the day: a change of
// daylight time moves every time on the card by one hour, and changes no file.
bool FilesEqual(const FileEntry& a, const FileEntry& b) {
  constexpr uint64_t kSecondsPerHour = 3600;
  const uint64_t first = FileTimeToUInt64(a.modified) / kTicksPerSecond;
  const uint64_t second = FileTimeToUInt64(b.modified) / kTicksPerSecond;
  const auto same = [](uint64_t x, uint64_t y) {
    return x / kSecondsPerHour == y / kSecondsPerHour && std::max(x, y) - std::min(x, y) <= 1;
  };
  // The hour is added to either side in turn, as taking it away could wrap around in unsigned
  // numbers. With equal sizes, times of 1000 and 4600 seconds match, as 1000 + 3600 = 4600.
  return a.file_size == b.file_size &&
         (same(first, second) || same(first + kSecondsPerHour, second) ||
          same(first, second + kSecondsPerHour));
}

void FillStatistics(const SyncPlan& plan, FOLDERSYNC_STATISTICS& statistics) {
  const auto count = [&](SyncAction action) {
    // Counts by action whatever the side, so files that are gone from both items are among the
    // deleted ones.
    return static_cast<DWORD>(std::ranges::count(plan, action, &SyncActionRecord::action));
  };
  statistics = {.size = sizeof statistics,
                .unchanged_files = count(kKeepFile),
                .new_files = count(kCreateFile),
                .updated_files = count(kUpdateFile),
                .conflicts = count(kConflict),
                .deleted_files = count(kDeleteFile),
                .unchanged_folders = count(kKeepFolder),
                .created_folders = count(kCreateFolder),
                .deleted_folders = count(kDeleteFolder)};
}

}  // namespace qvapi
