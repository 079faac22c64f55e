#include "tests/system/sync_sweep.h"

#include <fstream>
#include <mutex>
#include <set>

#include "tests/transfer/sync_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

// Keeps what the run tells of: its failures, and the changes that it announces, as "delete \a.txt".
// Any thread may call it.
class SyncReport final : public IFolderSyncNotify {
 public:
  DWORD QVCALL OnNotify(DWORD code, DWORD, void* data) override {
    const std::lock_guard lock(mutex_);
    if (code == FOLDERSYNC_NOTIFY_FILE_FAILED || code == FOLDERSYNC_NOTIFY_FOLDER_FAILED) {
      outcome_.failures.push_back(QV_ERR_FAILED);
    }
    constexpr std::pair<DWORD, const char*> kAnnouncements[] = {
        {FOLDERSYNC_NOTIFY_DELETE, "delete "},
        {FOLDERSYNC_NOTIFY_UPDATE, "update "},
        {FOLDERSYNC_NOTIFY_CREATE, "create "},
    };
    for (const auto& [announcement, verb] : kAnnouncements) {
      if (code != announcement) continue;
      const auto& action = *static_cast<const FOLDERSYNC_ACTION_INFO*>(data);
      outcome_.announced.push_back(verb + qvapi::ToUtf8(action.path));
    }
    return QV_OK;
  }
  Outcome Get() const {
    const std::lock_guard lock(mutex_);
    return outcome_;
  }

 private:
  mutable std::mutex mutex_;
  Outcome outcome_;
};

}  // namespace

Outcome Synchronize(FaultSweepTest& test, const SyncSide& side_1, const SyncSide& side_2) {
  FOLDERSYNC_HANDLE session = nullptr;
  const QVRESULT opened = QVOpenFolderSync(0, &session);
  if (QV_FAILED(opened)) return {.result = opened};
  SyncReport report;
  FolderSyncRegisterNotificationIF(session, FOLDERSYNC_REGISTER, &report);
  QVRESULT result = QV_OK;
  FOLDERSYNC_ITEM items[2] = {};
  for (const auto& [side, item] : {std::pair(&side_1, &items[0]), std::pair(&side_2, &items[1])}) {
    if (QV_FAILED(result)) break;
    const bool on_pc = side->type == FOLDERSYNC_ITEM_COMPUTER;
    result = FolderSyncItemCreate(
        session, side->type, on_pc ? nullptr : FaultSweepTest::kDeviceId,
        on_pc ? test.PcPath(side->folder).c_str() : qvapi::FromUtf8(side->folder).c_str(), item);
  }
  if (QV_SUCCEEDED(result))
    result = FolderSyncSynchronize(session, items[0], items[1], 0, 0, nullptr);
  for (FOLDERSYNC_ITEM item : items) {
    if (item) FolderSyncItemClose(item);
  }
  FolderSyncRegisterNotificationIF(session, FOLDERSYNC_UNREGISTER, &report);
  EXPECT_EQ(QVCloseFolderSync(session), QV_OK);
  Outcome outcome = report.Get();
  outcome.result = result;
  return outcome;
}

namespace {

// The entries of a side by their paths from its root, with slashes; a folder's ends with one and
// holds nothing. Without the listing log.
using Entries = FaultSweepTest::FileTree;

constexpr char kFolderMark[] = "";

std::string PhonePath(const SyncSide& side, std::string_view path) {
  std::string phone_path = side.folder + ("\\" + std::string(path));
  std::replace(phone_path.begin(), phone_path.end(), '/', '\\');
  if (phone_path.ends_with('\\')) phone_path.pop_back();
  return phone_path;
}

void CollectPc(const fs::path& folder, const std::string& prefix, Entries& entries) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string path = prefix + entry.path().filename().string();
    if (entry.is_directory()) {
      entries[path + "/"] = kFolderMark;
      CollectPc(entry.path(), path + "/", entries);
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      entries[path] = std::string(std::istreambuf_iterator<char>(file), {});
    }
  }
}

void CollectPhone(qvsim::PhoneFiles& files, const String& folder, const std::string& prefix,
                  Entries& entries) {
  for (const qvsim::FileEntry& entry : files.List(folder)) {
    const std::string path = prefix + qvapi::ToUtf8(entry.name);
    if (entry.is_folder) {
      entries[path + "/"] = kFolderMark;
      CollectPhone(files, entry.path, path + "/", entries);
    } else {
      const qvsim::Bytes bytes = files.Read(entry.path);
      entries[path] = std::string(bytes.begin(), bytes.end());
    }
  }
}

Entries EntriesOf(FaultSweepTest& test, const SyncSide& side) {
  Entries entries;
  if (side.type == FOLDERSYNC_ITEM_COMPUTER) {
    const fs::path root = qvsim::ToHostPath(test.PcPath(side.folder));
    if (fs::is_directory(root)) CollectPc(root, "", entries);
  } else if (test.phone_files().Exists(qvapi::FromUtf8(side.folder))) {
    CollectPhone(test.phone_files(), qvapi::FromUtf8(side.folder), "", entries);
  }
  entries.erase(SyncTest::LogName());
  return entries;
}

void Put(FaultSweepTest& test, const SyncSide& side, const std::string& path,
         std::string_view contents) {
  if (side.type == FOLDERSYNC_ITEM_COMPUTER) {
    if (path.ends_with('/')) {
      test.MakePcFolder(side.folder + ("/" + path));
    } else {
      test.PutPcFile(side.folder + ("/" + path), contents);
    }
  } else if (path.ends_with('/')) {
    test.phone_files().CreateFolders(qvapi::FromUtf8(PhonePath(side, path)));
  } else {
    test.PutPhoneFile(PhonePath(side, path), contents);
  }
}

void Remove(FaultSweepTest& test, const SyncSide& side, const std::string& path) {
  if (side.type == FOLDERSYNC_ITEM_COMPUTER) {
    fs::remove_all(qvsim::ToHostPath(test.PcPath(side.folder + ("/" + path))));
  } else if (path.ends_with('/')) {
    test.phone_files().DeleteFolder(qvapi::FromUtf8(PhonePath(side, path)));
  } else {
    test.phone_files().Delete(qvapi::FromUtf8(PhonePath(side, path)));
  }
}

const Entries kShared = {
    {"keep.txt", "kept"},        {"edit_1.txt", "one"},
    {"edit_2.txt", "two"},       {"gone_1.txt", "gone on 1"},
    {"gone_2.txt", "gone on 2"}, {"both.txt", "both"},
    {"Old/", kFolderMark},       {"Old/old.txt", "old"},
    {"Kept/", kFolderMark},      {"Kept/deep.bin", Pattern(5'000)},
};

// What each side does after the first run: null deletes.
struct Change {
  const char* path;
  std::optional<std::string> contents;
};
const std::vector<Change> kChanges[] = {
    {{"edit_1.txt", "one, edited"},
     {"gone_1.txt", std::nullopt},
     {"both.txt", "both, 1's"},
     {"Old/old.txt", std::nullopt},
     {"Old/", std::nullopt},
     {"new_1.txt", Pattern(7'000)},
     {"New/", kFolderMark},
     {"New/n.txt", "new in New"},
     {"Empty/", kFolderMark}},
    {{"edit_2.txt", "two, edited"},
     {"gone_2.txt", std::nullopt},
     {"both.txt", "both, edited on 2"},
     {"new_2.txt", "new on 2"},
     {"From2/", kFolderMark},
     {"From2/f.txt", Pattern(3'000)}},
};

void ApplyChanges(Entries& entries, const std::vector<Change>& changes) {
  for (const auto& [path, contents] : changes) {
    if (contents) {
      entries[path] = *contents;
    } else {
      entries.erase(path);
    }
  }
}

// What side 0 or 1 holds once the pair agrees. The conflict stays open, as no resolver is asked.
Entries Agreed(size_t side) {
  Entries entries = kShared;
  for (const auto& changes : kChanges) ApplyChanges(entries, changes);
  entries["both.txt"] = *kChanges[side][2].contents;
  return entries;
}

constexpr char kElsewhere[] = "work/elsewhere.txt";

// What the sides held as the last run began.
Entries g_at_start[2];

bool Announced(const Outcome& outcome, std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return std::any_of(outcome.announced.begin(), outcome.announced.end(),
                     [&](const std::string& line) { return line.ends_with(" \\" + path); });
}

std::optional<std::string> At(const Entries& entries, const std::string& path) {
  const auto found = entries.find(path);
  return found == entries.end() ? std::nullopt : std::optional(found->second);
}

// Each entry is as it was, or as the run was to make it, or, where the side had none, a copy of the
// other side's; it changed only where the run said so. A deletion that failed leaves the file on
// one side, and the next run copies it back.
void CheckSide(const Outcome& outcome, const Entries (&now)[2], const Entries (&prepared)[2],
               size_t side) {
  const Entries wanted = Agreed(side);
  std::set<std::string> paths;
  for (const Entries* entries :
       {&now[side], &prepared[side], &wanted, &std::as_const(g_at_start[side])}) {
    for (const auto& [path, contents] : *entries) paths.insert(path);
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE("side " + std::to_string(side + 1) + ", " + path);
    const auto is = At(now[side], path);
    const auto was = At(prepared[side], path);
    EXPECT_TRUE(is == was || is == At(wanted, path) || (!was && is == At(prepared[1 - side], path)))
        << "neither as it was nor as the run was to make it";
    if (is != At(g_at_start[side], path)) {
      EXPECT_TRUE(Announced(outcome, path)) << "changed, and the run did not say so";
    }
  }
}

// A run that succeeds from the prepared sides leaves them as they were to be. Any run that succeeds
// leaves them alike, but for open conflicts, each side keeping its own file: a listing log that
// could be stored on one side only leaves the next run without history.
void CheckAgreement(const Outcome& outcome, const Entries (&now)[2], const Entries (&prepared)[2]) {
  if (!outcome.clean()) return;
  if (g_at_start[0] == prepared[0] && g_at_start[1] == prepared[1]) {
    EXPECT_EQ(Summary(now[0]), Summary(Agreed(0))) << "the run said it succeeded";
    EXPECT_EQ(Summary(now[1]), Summary(Agreed(1))) << "the run said it succeeded";
  }
  std::set<std::string> paths;
  for (const Entries& entries : now) {
    for (const auto& [path, contents] : entries) paths.insert(path);
  }
  for (const std::string& path : paths) {
    const auto on_1 = At(now[0], path), on_2 = At(now[1], path);
    EXPECT_TRUE(on_1 == on_2 || (on_1 && on_2 && !path.ends_with('/')))
        << path << " is on one side only, and the run said it succeeded";
  }
}

}  // namespace

template <const SyncPair& kPair>
void PrepareHistory(FaultSweepTest& test) {
  test.MakePhone("mav-secure");
  test.PutPcFile(kElsewhere, "not asked for");
  for (const auto& [path, contents] : kShared) Put(test, kPair.sides[0], path, contents);
  const Outcome first = Synchronize(test, kPair.sides[0], kPair.sides[1]);
  ASSERT_TRUE(first.clean()) << first;
  for (size_t side = 0; side < 2; ++side) {
    for (const auto& [path, contents] : kChanges[side]) {
      if (contents) {
        Put(test, kPair.sides[side], path, *contents);
      } else {
        Remove(test, kPair.sides[side], path);
      }
    }
  }
  test.items_before_ = EntriesOf(test, kPair.sides[0]);
  test.other_items_before_ = EntriesOf(test, kPair.sides[1]);
}

template <const SyncPair& kPair>
Outcome SynchronizeHistory(FaultSweepTest& test) {
  for (size_t side = 0; side < 2; ++side) g_at_start[side] = EntriesOf(test, kPair.sides[side]);
  return Synchronize(test, kPair.sides[0], kPair.sides[1]);
}

template <const SyncPair& kPair>
void CheckHistory(FaultSweepTest& test, const Outcome& outcome) {
  const Entries now[2] = {EntriesOf(test, kPair.sides[0]), EntriesOf(test, kPair.sides[1])};
  const Entries prepared[2] = {test.items_before_, test.other_items_before_};
  for (size_t side = 0; side < 2; ++side) CheckSide(outcome, now, prepared, side);
  CheckAgreement(outcome, now, prepared);
  FaultSweepTest::FileTree elsewhere = test.PcTree(FaultSweepTest::kWork);
  std::erase_if(elsewhere, [](const auto& file) {
    return file.first.starts_with("sync/") || file.first.starts_with("other/");
  });
  EXPECT_EQ(elsewhere, (FaultSweepTest::FileTree{{"elsewhere.txt", "not asked for"}}));
  const auto outside = [](FaultSweepTest::FileTree files) {
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("C/Data/"); });
    return Summary(files);
  };
  EXPECT_EQ(outside(test.PhoneFiles()), outside(test.phone_before_));
}

template void PrepareHistory<kWithPhone>(FaultSweepTest&);
template void PrepareHistory<kTwoPcFolders>(FaultSweepTest&);
template Outcome SynchronizeHistory<kWithPhone>(FaultSweepTest&);
template Outcome SynchronizeHistory<kTwoPcFolders>(FaultSweepTest&);
template void CheckHistory<kWithPhone>(FaultSweepTest&, const Outcome&);
template void CheckHistory<kTwoPcFolders>(FaultSweepTest&, const Outcome&);

}  // namespace qvtest
