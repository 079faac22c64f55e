// Random edits on both sides over many runs, against a model of what the user expects.
#include <bit>
#include <random>

#include "platform/win32.h"
#include "tests/transfer/sync_fixture.h"

#ifndef _WIN32
#include "platform/posix/testing.h"
#endif

namespace qvtest {
namespace {

using qvapi::FromUtf8;

constexpr const char* kFolders[] = {"", "R&B/", "R&B/it's here/", "Жанр/"};
constexpr const char* kNames[] = {"a&amp;b", "a&b", " two  blanks.txt", "'quoted'", "写真.jpg"};

enum class Second { kPc, kPhone };

class FolderSyncModelTest : public SyncTest, public testing::WithParamInterface<Second> {
 protected:
  using Version = std::optional<std::string>;

  static Version Get(const FileTree& tree, const std::string& path) {
    return tree.contains(path) ? Version(tree.at(path)) : std::nullopt;
  }

  std::string RandomPath() {
    return std::string(kFolders[random_() % std::size(kFolders)]) +
           kNames[random_() % std::size(kNames)];
  }

  void EditAtRandom(int side) {
    const std::string path = RandomPath();
    Edit(side, path, sides_[side].contains(path) && random_() % 2 == 0);
  }

  void Edit(int side, const std::string& path, bool remove = false) {
    // Only the time tells an edit. No two are an hour apart, which a card's clock can make of one.
    const std::string contents = std::to_string(1000 + ++edits_);
    const FILETIME time = UtcTime(2009, 3, 1, 0, 0, 7 * edits_);
    if (side == 1 && GetParam() == Second::kPhone) {
      std::string on_phone = "C:\\Data\\" + path;
      std::ranges::replace(on_phone, '/', '\\');
      remove ? phone_files().Delete(FromUtf8(on_phone))
             : PutPhoneFile(on_phone, contents, {.modified = time});
    } else {
      const std::string on_pc = (side == 0 ? "pc/" : "other/") + path;
      remove ? (void)DeleteFileW(PcPath(on_pc).c_str()) : PutPcFile(on_pc, contents, time);
    }
    remove ? (void)sides_[side].erase(path) : (void)(sides_[side][path] = contents);
  }

  // The path below its root of a file of either side, with slashes; nothing for the listing log.
  std::optional<std::string> PathBelowRoot(StringView absolute) {
    std::string path = qvapi::ToUtf8(absolute);
    std::ranges::replace(path, '\\', '/');
    for (std::string root :
         {qvapi::ToUtf8(PcPath("pc")), qvapi::ToUtf8(PcPath("other")), std::string("//C:/Data")}) {
      std::ranges::replace(root, '\\', '/');
      if (!path.starts_with(root + "/")) continue;
      path.erase(0, root.size() + 1);
      if (path == LogName()) break;
      return path;
    }
    return std::nullopt;
  }

  void ModelRun() {
    FileTree paths = sides_[0], next_shared;
    paths.insert(sides_[1].begin(), sides_[1].end());
    for (const auto& [path, unused] : paths) {
      const Version was = Get(shared_, path), a = Get(sides_[0], path), b = Get(sides_[1], path);
      if (was && (!a || !b)) {
        for (FileTree& side : sides_) side.erase(path);
      } else if (a == b || a == was || b == was) {
        next_shared[path] = sides_[0][path] = sides_[1][path] = *(a == was ? b : a);
      }
    }
    shared_ = next_shared;
  }

  FileTree Side(int side) {
    return side == 0 ? Pc() : GetParam() == Second::kPc ? Pc("other") : Phone();
  }

  // The listing log's size and time, as a run compares them: on the PC to the second.
  std::pair<uint64_t, uint64_t> LogFacts(int side) {
    if (side == 1 && GetParam() == Second::kPhone) {
      const qvsim::FileEntry log = phone_files().File(FromUtf8("C:\\Data\\" + LogName()));
      return {log.size, std::bit_cast<uint64_t>(log.modified)};
    }
    WIN32_FILE_ATTRIBUTE_DATA log{};
    GetFileAttributesExW(PcPath((side == 0 ? "pc/" : "other/") + LogName()).c_str(),
                         GetFileExInfoStandard, &log);
    const uint64_t time = std::bit_cast<uint64_t>(log.ftLastWriteTime);
    return {uint64_t{log.nFileSizeHigh} << 32 | log.nFileSizeLow, time - time % 10'000'000};
  }

  // A root that is away has no log, so the run has no history and deletes nothing: the other
  // side's files go to a new root. When the drive comes back, the two logs differ, unless both
  // runs wrote them in one second and with one size: then the next run takes the root's log, and
  // the history that it had.
  void RunWithRootAway() {
    std::filesystem::rename(sandbox_.root() / "pc", sandbox_.root() / "away");
    ASSERT_EQ(Synchronize(), QV_OK);
    ASSERT_EQ(Side(1), sides_[1]);
    std::filesystem::remove_all(sandbox_.root() / "pc");
    std::filesystem::rename(sandbox_.root() / "away", sandbox_.root() / "pc");
    if (LogFacts(0) != LogFacts(1)) shared_.clear();
  }

  // Edits of item 1 once it has been listed, and of the PC folders while the run acts: from its
  // call-out before a deletion, and while a file is copied. A run may put them off, but loses none:
  // each version is found on one side or the other. What nobody touched meanwhile ends as the model
  // says. The model then starts again from what the folders hold once the runs have settled.
  //
  // The phone cannot put a file in place in one step, so nothing is edited there while the run
  // acts. A PC-to-PC copy whose source is gone ends the run, so these edits only write.
  void RunWithEditsDuring() {
    FileTree written[2];  // The last version that each side was given of a path.
    const auto edit = [&](int side, const std::string& path) {
      Edit(side, path);
      written[side][path] = sides_[side][path];
    };
    // The file that the run is about to delete or copy, or is copying: on the side that it is to
    // change, or on either.
    const auto perhaps_edit = [&](StringView absolute, int side) {
      const auto path = PathBelowRoot(absolute);
      if (path && random_() % 2 == 0) edit(side, *path);
    };
    struct : IFolderSyncFileFilter, IFolderSyncPreDelete {
      DWORD QVCALL Filter(FOLDERSYNC_FILE_ENTRY*) override { return 0; }
      DWORD QVCALL FilterFolder(FOLDERSYNC_FOLDER_ENTRY* folder) override {
        if (folder->owner == item_2 && !folder->parent) after_listing();
        return 0;
      }
      DWORD QVCALL FilePreDelete(FOLDERSYNC_FILE_ENTRY* file) override {
        BSTR path = nullptr;
        FolderSyncItemGetAbsolutePath(item_1, file, &path);
        while_asked(path);
        FolderSyncItemFreeBuffer(&path);
        return FOLDERSYNC_DELETE;
      }
      DWORD QVCALL FolderPreDelete(FOLDERSYNC_FOLDER_ENTRY*) override { return FOLDERSYNC_DELETE; }
      FOLDERSYNC_ITEM item_1, item_2;
      std::function<void()> after_listing;
      std::function<void(const WCHAR*)> while_asked;
    } editor;
    editor.item_1 = item_1_;
    editor.item_2 = item_2_;
    editor.after_listing = [&] {
      for (unsigned edits = 1 + random_() % 3; edits > 0; --edits) edit(0, RandomPath());
    };
    editor.while_asked = [&](const WCHAR* path) { perhaps_edit(path, 0); };
    FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_REGISTER, &editor);
    FolderSyncItemRegisterFilePreDeleteIF(item_1_, FOLDERSYNC_REGISTER, &editor);
    if (GetParam() == Second::kPhone) {
      On("VEXUCopyFile").Always().Run([&](const qvsim::Call& call) { perhaps_edit(call.path, 0); });
    } else {
      // On Windows a test has no way into the copies that the system makes, so there the edits
      // between two PC folders come from the call-out alone.
#ifndef _WIN32
      qvapi::posix::RunBeforeFileCall(
          qvapi::posix::Call::kCopyFile, u"",
          [&](std::u16string_view source, auto) { perhaps_edit(source, random_() % 2); },
          {.times = qvapi::posix::kAlways});
#endif
    }
    ModelRun();
    const FileTree expected[] = {sides_[0], sides_[1]};
    const QVRESULT result = Synchronize();
#ifndef _WIN32
    qvapi::posix::ClearFaults();
#endif
    qvsim::ClearRules();
    FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_UNREGISTER, &editor);
    FolderSyncItemRegisterFilePreDeleteIF(item_1_, FOLDERSYNC_UNREGISTER, &editor);
    ASSERT_EQ(result, QV_OK);

    const FileTree sides[] = {Side(0), Side(1)};
    for (int side = 0; side < 2; ++side) {
      FileTree paths = expected[side];
      paths.insert(sides[side].begin(), sides[side].end());
      for (const auto& [path, unused] : paths) {
        if (written[0].contains(path) || written[1].contains(path)) continue;
        EXPECT_EQ(Get(sides[side], path), Get(expected[side], path)) << side << " " << path;
      }
    }
    for (int settling = 0; settling < 2; ++settling) {
      const FileTree now[] = {Side(0), Side(1)};
      for (const FileTree& versions : written) {
        for (const auto& [path, contents] : versions) {
          ASSERT_TRUE(Get(now[0], path) == contents || Get(now[1], path) == contents) << path;
        }
      }
      ASSERT_EQ(Synchronize(), QV_OK);
    }
    shared_.clear();
    for (int side = 0; side < 2; ++side) sides_[side] = Side(side);
    for (const auto& [path, contents] : sides_[0]) {
      if (Get(sides_[1], path) == contents) shared_[path] = contents;
    }
  }

  std::mt19937 random_{20090301};
  int edits_ = 0;
  FileTree sides_[2];
  FileTree shared_;
};

TEST_P(FolderSyncModelTest, BothFoldersEndUpAsTheModelSays) {
  if (GetParam() == Second::kPc) UseSecondPcFolder();
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    for (unsigned edits = random_() % 7; edits > 0; --edits) EditAtRandom(random_() % 2);
    if (run > 0 && random_() % 8 == 0) {
      ASSERT_NO_FATAL_FAILURE(RunWithRootAway());
    }
    if (run > 0 && random_() % 5 == 0) {
      ASSERT_NO_FATAL_FAILURE(RunWithEditsDuring());
      continue;
    }
    ASSERT_EQ(Synchronize(), QV_OK);
    ModelRun();
    ASSERT_EQ(Pc(), sides_[0]);
    ASSERT_EQ(Side(1), sides_[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, FolderSyncModelTest, testing::Values(Second::kPc, Second::kPhone));

}  // namespace
}  // namespace qvtest
