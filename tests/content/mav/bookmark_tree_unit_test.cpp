// The tree of a smartphone's bookmark folders, from the handler's flat listing.
#include <gmock/gmock.h>

#include "content/mav/bookmarks/bookmarks.h"

namespace qvapi {
namespace {

using testing::ElementsAreArray;

// Each folder as "path under its parent's path", depth first.
std::vector<std::string> Shape(const Folder& folder, const std::string& parent = "") {
  std::vector<std::string> lines = {ToUtf8(folder.path) + " under " + parent};
  for (const Folder& child : folder.subfolders) {
    for (std::string& line : Shape(child, ToUtf8(folder.path))) lines.push_back(std::move(line));
  }
  return lines;
}

TEST(BookmarkFolderTree, AFolderGoesUnderTheParentWithItsWholePath) {
  const struct {
    std::vector<StoreFolder> listed;
    std::vector<std::string> shape;
  } kCases[] = {
      {{{QVTEXT("a\\d"), 1}, {QVTEXT("ab\\c"), 2}, {QVTEXT("a"), 3}, {QVTEXT("ab"), 4}},
       {"\\ under ", "a under \\", "a\\d under a", "ab under \\", "ab\\c under ab"}},
      {{{QVTEXT("Work\\Tools\\Old"), 20}, {QVTEXT("WORK"), 12}, {QVTEXT("work\\tools"), 14}},
       {"\\ under ", "WORK under \\", "work\\tools under WORK",
        "Work\\Tools\\Old under work\\tools"}},
      {{}, {"\\ under "}},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT(Shape(BuildBookmarkFolderTree(test.listed, QVTEXT("AB"))),
                ElementsAreArray(test.shape));
  }
}

TEST(BookmarkFolderTree, FoldersKeepTheHandlersNumbersAndTheTopHasItsOwnAttributes) {
  const std::vector<StoreFolder> listed = {{QVTEXT("News"), 3}, {QVTEXT("News\\Sport"), 7}};
  const Folder root = BuildBookmarkFolderTree(listed, QVTEXT("AB"));
  ASSERT_EQ(root.subfolders.size(), 1u);
  const Folder& news = root.subfolders[0];
  EXPECT_EQ(root.attributes, 0x707u);
  EXPECT_EQ(news.attributes, 0x701u);
  EXPECT_EQ(news.subfolders.at(0).attributes, 0x707u);
  EXPECT_EQ(news.subfolders[0].name, QVTEXT("Sport"));
  EXPECT_EQ(GetUidFromItemId(news.subfolders[0].item_id), 7u);
  EXPECT_EQ(ParseItemId(news.item_id, QVTEXT("AB"), ContentType::kBookmarks), 3u);
}

TEST(BookmarkFolderTree, AFolderWithoutItsParentFailsTheTree) {
  const std::vector<StoreFolder> listed = {{QVTEXT("News"), 3}, {QVTEXT("Lost\\Child"), 7}};
  EXPECT_EQ(Guard([&] { BuildBookmarkFolderTree(listed, QVTEXT("AB")); }), QV_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace qvapi
