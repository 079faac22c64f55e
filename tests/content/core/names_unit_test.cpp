// Identifiers, the tables of local ids, and the rules for folder names.
#include <gmock/gmock.h>

#include "content/core/folder_path.h"
#include "content/core/id_tables.h"
#include "frame/bytes.h"
#include "frame/exports/error.h"

namespace qvapi {
namespace {

using testing::ElementsAre;

TEST(ItemId, HasTheBytesThatCallersHaveStored) {
  const CA_ITEM_ID id = MakeItemId(QVTEXT("AB"), ContentType::kContacts, MakeUid(1, 2));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&id);
  EXPECT_EQ(Bytes(bytes, bytes + sizeof id),
            (Bytes{0x18, 5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));
  EXPECT_EQ(ParseItemId(id, QVTEXT("AB"), ContentType::kContacts), MakeUid(1, 2));
  EXPECT_FALSE(ParseItemId(id, QVTEXT("BA"), ContentType::kContacts));
  EXPECT_FALSE(ParseItemId(id, QVTEXT("AB"), ContentType::kCalendar));
}

TEST(ItemId, PathUidsUseTheProductsOwnChecksum) {
  const Uid expected = MakeUid(0xCC980BB1, 0xD23818A2);
  EXPECT_EQ(MakePathUid(QVTEXT("Work"), QVTEXT("predefuserfolders")), expected);
  EXPECT_EQ(MakePathUid(QVTEXT("Work"), QVTEXT("predefuserfolders\\")), expected);
  EXPECT_EQ(TextHash(QVTEXT("\u4142")), TextHash(QVTEXT("AB")));
  EXPECT_TRUE(MakePathUid(QVTEXT("a"), String(1000, 'x')));
  EXPECT_FALSE(MakePathUid(QVTEXT("a"), String(1001, 'x')));
  EXPECT_FALSE(MakePathUid(QVTEXT(""), QVTEXT("a")));
}

TEST(FolderTable, FindsTheOldestMatchAndFollowsChanges) {
  const CA_ITEM_ID id = MakeItemId(QVTEXT("AB"), ContentType::kBookmarks, 9);
  CFolderIDTable table;
  table.AddFolder({.id = 7, .path = QVTEXT("Work"), .item_id = id});
  table.AddFolder({.id = 3, .path = QVTEXT("Work")});
  EXPECT_EQ(table.FindFolderByPath(QVTEXT("Work")), 7u);
  EXPECT_EQ(table.FindFolderByAttributes(id), 7u);
  EXPECT_FALSE(table.FindFolderByPath(QVTEXT("work")));

  EXPECT_TRUE(table.Remove(7));
  EXPECT_FALSE(table.FindFolderByAttributes(id));
  EXPECT_EQ(Guard([&] { table.Get(7); }), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(table.FindFolderByPath(QVTEXT("Work")), 3u);

  EXPECT_TRUE(table.SetFolderPath(3, QVTEXT("Play")));
  EXPECT_FALSE(table.FindFolderByPath(QVTEXT("Work")));
  EXPECT_EQ(table.FindFolderByPath(QVTEXT("Play")), 3u);
}

TEST(ItemTable, CountsFromOneAfterEachClear) {
  CItemIDTable table;
  table.AddItem({.uid = 5});
  table.Clear();
  EXPECT_EQ(table.AddItem({.uid = 6, .strings = {QVTEXT(""), QVTEXT("a")}}), 1u);
  EXPECT_EQ(table.Get(1).uid, 6u);
  EXPECT_THAT(table.Get(1).strings, ElementsAre(QVTEXT("a")));
  EXPECT_FALSE(table.Find(0));
  EXPECT_FALSE(table.Find(2));
}

TEST(FolderPath, IsSplitAndGivesItsParent) {
  EXPECT_THAT(SplitFolderPath(QVTEXT("a\\\\b\\")),
              ElementsAre(QVTEXT("a"), QVTEXT(""), QVTEXT("b")));
  EXPECT_EQ(SplitFolderPath(String(300, 'x')).at(0).size(), 259u);
  EXPECT_EQ(BuildNewFolderPath(QVTEXT("a")).path, QVTEXT("\\"));
  EXPECT_EQ(BuildNewFolderPath(QVTEXT("a\\b\\c")).path, QVTEXT("a\\b"));
  EXPECT_EQ(BuildNewFolderPath(QVTEXT("a\\b\\c")).name, QVTEXT("b"));
}

TEST(FolderPath, NewNamesFollowTheirContentsRule) {
  using enum ContentType;
  constexpr StoreFormat kKel = StoreFormat::kFeaturePhone;
  constexpr StoreFormat kMav = StoreFormat::kSmartphone;
  constexpr QVRESULT kRefused = QV_ERR_INVALID_PARAMETER;
  const struct {
    std::string path;
    ContentType type;
    StoreFormat store;
    QVRESULT expected;
  } cases[] = {
      {"X\\Y.", kBookmarks, kKel, QV_OK},
      {"\\", kBookmarks, kKel, QV_OK},
      {std::string(260, 'x'), kBookmarks, kKel, QV_OK},
      {std::string(261, 'x'), kBookmarks, kKel, kRefused},
      {".X", kBookmarks, kKel, kRefused},
      {"X ", kBookmarks, kKel, kRefused},
      {"a:b", kBookmarks, kKel, kRefused},
      {"a\tb", kBookmarks, kKel, kRefused},
      {"A\\..\\..\\X", kBookmarks, kKel, kRefused},
      {"A\\.", kBookmarks, kKel, kRefused},
      {"X\\Y", kBookmarks, kMav, QV_ERR_FOLDER_NAME_RESERVED},
      {"web feeds\\Y", kBookmarks, kMav, QV_OK},
      {"Web Feeds\\..\\Y", kBookmarks, kMav, kRefused},
      {"predefuserfolders\\A", kSms, kKel, QV_OK},
      {"Predefuserfolders\\predefuserfolders", kMms, kMav, QV_OK},
      {"PREDEFUSERFOLDERS\\A", kSms, kKel, kRefused},
      {"predefuserfoldersAB", kSms, kKel, kRefused},
      {"predefuserfolders\\", kSms, kKel, kRefused},
      {"predefuserfolders\\A\\B", kSms, kKel, kRefused},
      {"predefuserfolders\\ A", kSms, kKel, kRefused},
      {"X", kCalendar, kMav, QV_OK},
      {"X", kCalendar, kKel, QV_ERR_NOT_SUPPORTED},
      {"X", kFiles, kMav, QV_ERR_NOT_SUPPORTED},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(CheckNewFolderName(FromUtf8(test.path), test.type, test.store), test.expected)
        << test.path;
  }
  EXPECT_EQ(CheckRenameFolderName(QVTEXT("A B")), QV_OK);
  EXPECT_EQ(CheckRenameFolderName(QVTEXT("A\\B")), kRefused);
}

}  // namespace
}  // namespace qvapi
