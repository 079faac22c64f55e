/*
 * Runs the bookmark exports of the client library against a simulated phone and compares the
 * answers as plain strings. Each test stocks the simulator's store or its settings, then opens a
 * connection, mostly through client_. Tree() has to run before Titles() or a lookup in ids_,
 * because it fills that map from folder path to local id. Folder changes and writes are buffered
 * in the connection's operation until Commit(), after which the journal and a new Tree() show what
 * reached the phone.
 */
#include "simulator/core/pim/bookmarks.h"
#include "simulator/core/samples.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

class MavBookmarksTest : public SmartphoneTest {
 protected:
  qvsim::SmartphoneBookmarks& store() { return phone(kId).Store<qvsim::SmartphoneBookmarks>(); }

  // The address is the same for each bookmark, so tests tell them apart by title. Without a folder
  // the bookmark lands in the root, listed as "\\".
  uint64_t AddBookmark(std::string_view title, StringView folder = {}) {
    return store().Put({qvapi::FromUtf8(title), QVTEXT("http://x/")}, folder);
  }

  // Each folder as "path attributes uid", and each local id by path.
  std::vector<std::string> Tree(DWORD size = CA_FOLDER_INFO_SIZE) {
    // The size in the first member tells the library which layout the caller has; the other
    // members start as zero.
    CA_FOLDER_INFO root{size};
    const QVRESULT result = CAGetFolderInfo(client_->connection(), &root);
    // A failure becomes a list of one string, so a test can match the error code where it would
    // otherwise match folders.
    if (result != QV_OK) return {"failed " + qvapi::ToUtf8(qvapi::ToHex(result))};
    std::vector<std::string> folders;
    // A lambda cannot name itself, so it receives itself as a parameter. It records a folder
    // before its children, which puts the lines in depth-first order.
    const auto visit = [&](const auto& self, const CA_FOLDER_INFO& folder) -> void {
      const std::string path = qvapi::ToUtf8(qvapi::ViewOf(folder.path));
      std::string line = path + " " + qvapi::ToUtf8(qvapi::ToHex(folder.attributes));
      // The short layout has no id, so it must not be read there. Sixteen bytes print as 47
      // characters; dropping 24 leaves the last eight bytes, so folder 12 ends in "0C".
      if (size == CA_FOLDER_INFO_SIZE) line += " " + Item{.id = folder.id}.HexId().substr(24);
      folders.push_back(line);
      // Entries are added or overwritten but not removed, so the path of a deleted folder keeps
      // its old id here.
      ids_[path] = folder.folder_id;
      // Subfolders lie as far apart as the requested size. Indexing by the C++ type would use the
      // full size and misread a short listing from the second child on, hence the step in bytes.
      const size_t stride = size;
      for (DWORD i = 0; i < folder.subfolder_count; ++i) {
        self(self, *reinterpret_cast<const CA_FOLDER_INFO*>(
                       reinterpret_cast<const BYTE*>(folder.subfolders) + i * stride));
      }
    };
    visit(visit, root);
    CAFreeFolderInfoStructure(&root);
    return folders;
  }

  std::vector<std::string> Titles(const std::string& folder) {
    std::vector<std::string> titles;
    // at() throws for a path that no earlier Tree() has seen, so a misspelt folder fails the test
    // and does not list something else.
    for (const Item& item : client_->List(ids_.at(folder), CA_LIST_DATABASE_FIRST).items) {
      CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE};
      // This has to be EXPECT, since the ASSERT macros return without a value and do not compile
      // in a function that returns one.
      EXPECT_EQ(client_->Read(item, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &bookmark), QV_OK);
      titles.push_back(qvapi::ToUtf8(qvapi::ViewOf(bookmark.title)));
      CAFreeItemData(client_->connection(), CA_DATA_FORMAT_RECORD, &bookmark);
    }
    return titles;
  }

  QVRESULT BufferFolder(StringView path, DWORD* temporary_id = nullptr) {
    CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
    const QVRESULT result = CACreateFolder(client_->operation(), &folder, String(path).c_str());
    // The id is copied whatever the result was, so a caller should check the result before using
    // it.
    if (temporary_id) *temporary_id = folder.item_id;
    return result;
  }

  std::optional<ContentClient> client_;
  std::map<std::string, DWORD> ids_;
};

TEST_F(MavBookmarksTest, TheHandlersPathsBecomeATree) {
  Make();
  // Children come before their parents on purpose: "Work\\Tools\\Old" is stored first, yet must
  // end up below "Work\\Tools". The numbers return as the last byte of each id, 20 as 14 and 14 as
  // 0E in hexadecimal.
  for (const auto& [path, number] : {std::pair{QVTEXT("Work\\Tools\\Old"), 20},
                                     {QVTEXT("Work"), 12},
                                     {QVTEXT("News"), 3},
                                     {QVTEXT("Work\\Tools"), 14}}) {
    store().AddFolder(path, number);
  }
  AddBookmark("Top");
  AddBookmark("Hammer", QVTEXT("Work\\Tools"));
  AddBookmark("Daily", QVTEXT("News"));
  client_.emplace(kId, CA_CONTENT_BOOKMARKS, /*list_folders=*/false);

  EXPECT_THAT(Tree(),
              ElementsAre("\\ 707 00 00 00 00 00 00 00 00", "Work 701 00 00 00 00 00 00 00 0C",
                          "Work\\Tools 707 00 00 00 00 00 00 00 0E",
                          "Work\\Tools\\Old 707 00 00 00 00 00 00 00 14",
                          "News 701 00 00 00 00 00 00 00 03"));
  EXPECT_THAT(Tree(CA_FOLDER_INFO_SIZE_SHORT), ElementsAre("\\ 707", "Work 701", "Work\\Tools 707",
                                                           "Work\\Tools\\Old 707", "News 701"));
  EXPECT_THAT(Titles("\\"), ElementsAre("Top"));
  EXPECT_THAT(Titles("Work\\Tools"), ElementsAre("Hammer"));
  EXPECT_THAT(Titles("News"), ElementsAre("Daily"));
  EXPECT_THAT(Titles("Work"), IsEmpty());

  // The phone lists folders by themselves, and none may lack its parent.
  store().AddFolder(QVTEXT("Lost\\Child"), 30);
  // One folder without its parent fails the whole listing; the folders that are in order are not
  // returned either.
  EXPECT_THAT(Tree(), ElementsAre("failed 80100025"));

  // A listing of another type leaves the caller's record as it was.
  phone(kId).Set({{"pim.wrong_variants", "1"}});
  // The call succeeds but fills in nothing: an empty path, a space and zero attributes give " 0",
  // with no subfolders to visit.
  EXPECT_THAT(Tree(CA_FOLDER_INFO_SIZE_SHORT), ElementsAre(" 0"));
}

// An empty listing is still one: the root holds the bookmarks.
TEST_F(MavBookmarksTest, APhoneWithoutFoldersListsItsRoot) {
  Make({{"pim.bookmarks.folder_listing_lead", ""}});
  AddBookmark("Top");
  client_.emplace(kId, CA_CONTENT_BOOKMARKS, /*list_folders=*/false);
  EXPECT_THAT(Tree(), ElementsAre("\\ 707 00 00 00 00 00 00 00 00"));
  EXPECT_THAT(Titles("\\"), ElementsAre("Top"));
}

TEST_F(MavBookmarksTest, FolderChangesBecomeOperationsOfTheCommit) {
  Make();
  store().AddFolder(QVTEXT("Work"), 12);
  store().AddFolder(QVTEXT("Work\\Tools"), 14);
  client_.emplace(kId, CA_CONTENT_BOOKMARKS, /*list_folders=*/false);
  // Called for its side effect, as the lookups in ids_ below need the paths.
  Tree();

  EXPECT_EQ(BufferFolder(QVTEXT("Work\\New")), QV_ERR_FOLDER_NAME_RESERVED);
  const CA_ID_LIST_ENTRY tools{CA_ID_LIST_ENTRY_SIZE, ids_.at("Work\\Tools")};
  // The new name is the last part alone. The journal shows that the library puts the parent in
  // front of it, giving "Work\\New".
  ASSERT_EQ(CARenameFolder(client_->operation(), &tools, QVTEXT("New")), QV_OK);
  // Only what is missing is made, and a bookmark may go into it in the same commit.
  DWORD feeds = 0;
  ASSERT_EQ(BufferFolder(QVTEXT("Web Feeds\\Tech"), &feeds), QV_OK);
  ASSERT_EQ(BufferFolder(QVTEXT("Work")), QV_OK);
  const qvapi::Bstr url(QVTEXT("http://feed/"));
  // The title stays null and just the address is set, which is why the bookmark reads back with an
  // empty title.
  CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE, nullptr, url.get()};
  ASSERT_EQ(client_->Write({feeds}, CA_DATA_FORMAT_RECORD, &bookmark), QV_OK);
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_OK, QV_OK, QV_OK, QV_OK));

  std::vector<std::string> changes;
  for (const qvsim::Call& run : Journal("RunOperation")) {
    changes.push_back(qvapi::ToUtf8(qvapi::ToHex(run.Number("action"))) + " " +
                      qvapi::ToUtf8(run.Text("folder")) + ">" +
                      qvapi::ToUtf8(run.Text("argument")));
  }
  // The refused folder and the existing "Work" leave no trace. The rename is one run, the two
  // missing levels are one each with the parent first, and the bookmark follows with its folder's
  // path in place of the temporary id.
  EXPECT_THAT(changes, ElementsAre("40000 Work\\Tools>Work\\New", "10000 >Web Feeds",
                                   "10000 >Web Feeds\\Tech", "1 >Web Feeds\\Tech"));
  // The new folders were not in the first listing, so Titles() could not find "Web Feeds\\Tech"
  // without this one.
  Tree();
  EXPECT_THAT(Titles("Web Feeds\\Tech"), ElementsAre(""));

  const CA_ID_LIST_ENTRY work{CA_ID_LIST_ENTRY_SIZE, ids_.at("Work")};
  ASSERT_EQ(CADeleteFolder(client_->operation(), &work), QV_OK);
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  // The journal still holds the runs of the first commit, so the deletion is looked for at its
  // end.
  EXPECT_EQ(Journal("RunOperation").back().Number("action"), PIM_ACTION_DELETE_FOLDER);
  // Deleting "Work" also takes away its child, the folder renamed to "Work\\New".
  EXPECT_THAT(Tree(), ElementsAre(testing::StartsWith("\\ "), testing::StartsWith("Web Feeds "),
                                  testing::StartsWith("Web Feeds\\Tech ")));
}

TEST_F(MavBookmarksTest, ADatabaseReadThatFailsStillAsksTheHandler) {
  Make();
  AddBookmark("Top");
  client_.emplace(kId, CA_CONTENT_BOOKMARKS);
  const Item item = client_->List(0, CA_LIST_DEFAULT).items.at(0);
  CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE};
  On("DBCMD_READ_ITEM").Fail(QV_ERR_FAILED);
  EXPECT_EQ(client_->Read(item, CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &bookmark), QV_OK);
  EXPECT_EQ(qvapi::ToUtf8(qvapi::ViewOf(bookmark.title)), "Top");
  CAFreeItemData(client_->connection(), CA_DATA_FORMAT_RECORD, &bookmark);
  On("DBCMD_READ_ITEM").Fail(QV_ERR_FAILED);
  On("ReadItem").Fail(QV_ERR_ACCESS_DENIED);
  // When the database and the handler both fail, the caller gets the database's error, not the
  // handler's denial.
  EXPECT_EQ(client_->Read(item, CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &bookmark),
            QV_ERR_FAILED);

  // Unlike a feature phone, a smartphone takes only its two formats.
  CA_DATA_RAW raw{CA_DATA_RAW_SIZE};
  EXPECT_EQ(client_->Write({}, CA_DATA_FORMAT_RAW, &raw), QV_ERR_INVALID_PARAMETER);
}

TEST_F(MavBookmarksTest, TheSimulatorsSamplesReadBack) {
  Make();
  qvsim::AddSamples(phone(kId), 3, "bookmarks");
  client_.emplace(kId, CA_CONTENT_BOOKMARKS, /*list_folders=*/false);
  EXPECT_THAT(Tree(CA_FOLDER_INFO_SIZE_SHORT), ElementsAre("\\ 707", "Favourites 701"));
  // The first and third samples go to the root and the second to a folder of its own. The
  // ampersands must come back as plain characters.
  EXPECT_THAT(Titles("\\"), ElementsAre("Sample 1 & news", "Sample 3 & maps"));
  EXPECT_THAT(Titles("Favourites"), ElementsAre("Sample 2 & weather"));
}

TEST_F(MavBookmarksTest, TheCapabilityTellsOfWebFeeds) {
  Make({{"property.DMO_RSSFeedsSupported", "1"}});
  const std::filesystem::path cache = sandbox_.app_data() / "Dromo" / "AB";
  std::filesystem::create_directories(cache);
  // Each call opens a connection of its own, so the second document cannot come from the state of
  // the first client.
  const auto document = [&] {
    ContentClient client(kId, CA_CONTENT_BOOKMARKS);
    return client.Capability();
  };
  const std::string with_feeds = document();
  EXPECT_THAT(with_feeds, HasSubstr("<bookmark_folder_depth>1</bookmark_folder_depth>"));
  EXPECT_THAT(with_feeds, HasSubstr("<supported>true</supported>"));
  EXPECT_THAT(with_feeds, HasSubstr("<web_feeds_folder_depth>unlimited</web_feeds_folder_depth>"));

  // The property is taken away so that an equal document cannot be explained by the phone still
  // giving the same answer.
  phone(kId).Set({{"property.DMO_RSSFeedsSupported", std::nullopt}});
  EXPECT_EQ(document(), with_feeds);  // From the cache.
  EXPECT_TRUE(std::filesystem::exists(cache / "HLVX_BookmarkContCapability_43_10.xml"));
}

TEST_F(MavBookmarksTest, AListPhoneHasNoWebFeeds) {
  MakePhone("mav-list", {}, kId);
  ContentClient client(kId, CA_CONTENT_BOOKMARKS);
  const std::string document = client.Capability();
  EXPECT_THAT(document, HasSubstr("<web_feeds><supported>false</supported></web_feeds>"));
  EXPECT_THAT(document, HasSubstr("<empty_field_allowed>false</empty_field_allowed>"));
}

}  // namespace
}  // namespace qvtest
