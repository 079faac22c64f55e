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

  void EditAtRandom(int side) {
    const std::string path = std::string(kFolders[random_() % std::size(kFolders)]) +
                             kNames[random_() % std::size(kNames)];
    const bool remove = sides_[side].contains(path) && random_() % 2 == 0;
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

  std::mt19937 random_{20090301};
  int edits_ = 0;
  FileTree sides_[2];
  FileTree shared_;
};

TEST_P(FolderSyncModelTest, BothFoldersEndUpAsTheModelSays) {
  if (GetParam() == Second::kPc) UseSecondPcFolder();
  for (int run = 0; run < 60; ++run) {
    for (unsigned edits = random_() % 7; edits > 0; --edits) EditAtRandom(random_() % 2);
    ASSERT_EQ(Synchronize(), QV_OK);
    ModelRun();
    ASSERT_EQ(Pc(), sides_[0]) << "run " << run;
    ASSERT_EQ(GetParam() == Second::kPc ? Pc("other") : Phone(), sides_[1]) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, FolderSyncModelTest, testing::Values(Second::kPc, Second::kPhone));

}  // namespace
}  // namespace qvtest
