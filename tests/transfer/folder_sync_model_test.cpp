// Random edits on both sides over many runs, against a model of what the user expects.
#include <random>

#include "platform/win32.h"
#include "tests/transfer/sync_fixture.h"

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

  void EditAtRandom(int side, bool may_remove = true) {
    const std::string path = std::string(kFolders[random_() % std::size(kFolders)]) +
                             kNames[random_() % std::size(kNames)];
    const bool remove = may_remove && sides_[side].contains(path) && random_() % 2 == 0;
    const std::string contents = std::to_string(1000 + ++edits_);  // Only the time tells an edit.
    const FILETIME time = UtcTime(2009, 3, 1, 0, edits_);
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

  // A root that is away has no log, so the run has no history and deletes nothing: the other
  // side's files go to a new root. When the drive comes back, the two logs differ.
  void RunWithRootAway() {
    std::filesystem::rename(sandbox_.root() / "pc", sandbox_.root() / "away");
    ASSERT_EQ(Synchronize(), QV_OK);
    ASSERT_EQ(Side(1), sides_[1]);
    std::filesystem::remove_all(sandbox_.root() / "pc");
    std::filesystem::rename(sandbox_.root() / "away", sandbox_.root() / "pc");
    shared_.clear();
  }

  // Edits of item 1 once it has been listed. A run may put them off, but loses none: each version
  // is found on one side or the other. The model then starts
  // again from what the folders hold once the runs have settled.
  void RunWithEditsDuring() {
    struct : IFolderSyncFileFilter {
      DWORD QVCALL Filter(FOLDERSYNC_FILE_ENTRY*) override { return 0; }
      DWORD QVCALL FilterFolder(FOLDERSYNC_FOLDER_ENTRY* folder) override {
        if (folder->owner == item_2 && !folder->parent) edit();
        return 0;
      }
      void* item_2;
      std::function<void()> edit;
    } editor;
    editor.item_2 = item_2_;
    FileTree written;
    editor.edit = [&] {
      const FileTree before = sides_[0];
      // A PC-to-PC copy whose source is gone ends the run, so these only write.
      for (unsigned edits = 1 + random_() % 3; edits > 0; --edits) EditAtRandom(0, false);
      for (const auto& [path, contents] : sides_[0]) {
        if (Get(before, path) != contents) written[path] = contents;
      }
    };
    FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_REGISTER, &editor);
    ASSERT_EQ(Synchronize(), QV_OK);
    FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_UNREGISTER, &editor);
    for (int settling = 0; settling < 2; ++settling) {
      const FileTree sides[] = {Side(0), Side(1)};
      for (const auto& [path, contents] : written) {
        ASSERT_TRUE(Get(sides[0], path) == contents || Get(sides[1], path) == contents) << path;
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
