#include <map>

#include "simulator/core/octets.h"
#include "simulator/core/phone_database/store.h"
#include "simulator/core/samples.h"
#include "simulator/core/settings/phone_bookmarks.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

using testing::StartsWith;

constexpr const WCHAR* kId = QVTEXT("AB");
constexpr char kRoot[] = R"(C:\predefbookmarks\bookmarks\)";

// A bookmark as it reads back: its title and URL, or the failure.
struct Bookmark {
  std::string title;
  std::string url;
  QVRESULT result = QV_OK;

  bool operator==(const Bookmark&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Bookmark& bookmark) {
    return out << bookmark.title << " " << bookmark.url << " " << std::hex << bookmark.result;
  }
};

std::string Hex(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += qvapi::ToUtf8(qvapi::ToHex(static_cast<BYTE>(byte), 2));
  }
  return text;
}

std::string Path(std::string_view relative) { return kRoot + std::string(relative); }

class KelBookmarksTest : public PhoneTest {
 protected:
  KelBookmarksTest() { MakePhone("kel-files", {}, kId); }

  ContentClient& Connect() { return client_.emplace(kId, CA_CONTENT_BOOKMARKS); }
  ContentClient& client() { return *client_; }

  // The folders of a fresh listing, by their paths.
  std::map<std::string, CA_FOLDER_INFO> Folders(DWORD options = CA_LIST_DEFAULT) {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    const QVRESULT result = options == CA_LIST_DEFAULT
                                ? CAGetFolderInfo(client().connection(), &root)
                                : CAGetFolderInfo2(client().connection(), options, &root);
    EXPECT_EQ(result, QV_OK);
    std::map<std::string, CA_FOLDER_INFO> folders;
    const auto collect = [&](const auto& self, const CA_FOLDER_INFO& folder) -> void {
      CA_FOLDER_INFO copy = folder;
      copy.name = copy.path = nullptr;
      copy.subfolders = copy.parent = nullptr;
      folders[qvapi::ToUtf8(qvapi::ViewOf(folder.path))] = copy;
      for (const auto& child : std::span(folder.subfolders, folder.subfolder_count)) {
        self(self, child);
      }
    };
    if (result == QV_OK) collect(collect, root);
    CAFreeFolderInfoStructure(&root);
    return folders;
  }

  DWORD FolderId(const std::string& path) { return Folders().at(path).folder_id; }

  static QVRESULT WriteRecord(ContentClient& client, Item item, std::string_view title,
                              std::string_view url) {
    const qvapi::Bstr title_text(qvapi::FromUtf8(title)), url_text(qvapi::FromUtf8(url));
    CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE, title_text.get(), url_text.get()};
    return client.Write(item, CA_DATA_FORMAT_RECORD, &bookmark);
  }

  // Buffers one write and commits it.
  Item Store(std::string_view title, std::string_view url, Item item = {}) {
    EXPECT_EQ(WriteRecord(client(), item, title, url), QV_OK);
    return client().Commit().items.at(0);
  }

  Bookmark Read(const Item& item, DWORD options = CA_READ_PHONE) {
    CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE};
    const QVRESULT result = client().Read(item, options, CA_DATA_FORMAT_RECORD, &bookmark);
    Bookmark read{qvapi::ToUtf8(qvapi::ViewOf(bookmark.title)),
                  qvapi::ToUtf8(qvapi::ViewOf(bookmark.url)), result};
    CAFreeItemData(client().connection(), CA_DATA_FORMAT_RECORD, &bookmark);
    return read;
  }

  void PutBookmark(std::string_view relative, std::string_view title, std::string_view url,
                   const qvsim::FileDetails& details = {}) {
    phone_files(kId).Put(qvapi::FromUtf8(Path(relative)), qvsim::BookmarkFile(title, url), details);
  }

  // A new folder's temporary id, which writes in the same commit may use.
  DWORD BufferFolder(StringView path, QVRESULT expected = QV_OK) {
    CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
    EXPECT_EQ(CACreateFolder(client().operation(), &folder, String(path).c_str()), expected);
    return folder.item_id;
  }

  qvsim::PhoneDatabase& database() {
    return qvsim::PhoneDatabase::Of(phone(kId), DBMODE_BOOKMARKS);
  }

  std::vector<std::string> JournalPaths(std::string_view call) {
    std::vector<std::string> paths;
    for (const qvsim::Call& made : Journal(call)) paths.push_back(qvapi::ToUtf8(made.path));
    return paths;
  }

  std::optional<ContentClient> client_;
};

TEST_F(KelBookmarksTest, NewBookmarksAreNamedAndIdentifiedByTheirFiles) {
  Connect();
  const Item home = Store("Home", "http://a/");
  EXPECT_EQ(home.HexId(), "18 05 00 00 06 00 00 00 2A D4 53 08 1E 7D 57 1C");
  Store("Two", "http://b/?x=1&amp;y=2");
  Store("", "http://c/");
  EXPECT_THAT(PhoneTree(kRoot, kId), ElementsAre(testing::Key("bm.bmk"), testing::Key("bm000.bmk"),
                                                 testing::Key("bm001.bmk")));
  EXPECT_THAT(Hex(*PhoneFile(Path("bm.bmk"), kId)),
              StartsWith("03 01 6A 00 45 C6 7F 01 87 15 11 03 48 6F 6D 65 00 01 87 17 11 03 68 74 "
                         "74 70 3A 2F 2F 61 2F 00 01"));

  // Whatever a text holds reads back as it was written, from the phone and from the database.
  const std::vector<Item> listed = client().List().items;
  ASSERT_THAT(listed, SizeIs(3));
  for (const DWORD options : {CA_READ_PHONE, CA_READ_DEFAULT}) {
    EXPECT_EQ(Read(listed[0], options), (Bookmark{"Home", "http://a/"}));
    EXPECT_EQ(Read(listed[1], options), (Bookmark{"Two", "http://b/?x=1&amp;y=2"}));
    EXPECT_EQ(Read(listed[2], options), (Bookmark{"", "http://c/"}));
  }
}

// A file's empty text comes out as a text of one zero unit, as the document gives it.
TEST_F(KelBookmarksTest, AnEmptyTitleIsATextOfOneZeroUnit) {
  Connect();
  Store("T", "http://x/");
  // The title's value, an inline string "T", becomes an empty one.
  std::string file = *PhoneFile(Path("bm.bmk"), kId);
  const std::string titled("\x11\x03T\0", 4);
  ASSERT_NE(file.find(titled), std::string::npos);
  file.replace(file.find(titled), titled.size(), std::string("\x11\x03\0", 3));
  phone_files(kId).Put(qvapi::FromUtf8(Path("bm.bmk")), qvsim::Bytes(file.begin(), file.end()));
  CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE};
  ASSERT_EQ(
      client().Read(client().List().items.at(0), CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &bookmark),
      QV_OK);
  ASSERT_NE(bookmark.title, nullptr);
  EXPECT_EQ(SysStringLen(bookmark.title), 1u);
  EXPECT_EQ(bookmark.title[0], 0);
  EXPECT_EQ(SysStringLen(bookmark.url), 9u);
  CAFreeItemData(client().connection(), CA_DATA_FORMAT_RECORD, &bookmark);
}

// A path too long to give an identifier still holds the file, which is listed without one.
TEST_F(KelBookmarksTest, AFileTooDeepForAnIdentifierIsListedWithoutOne) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows host keeps no path this long";
#endif
  std::string deep;
  for (char letter = 'a'; letter < 'f'; ++letter) deep += std::string(220, letter) + "\\";
  PutBookmark(deep + "bm.bmk", "Deep", "http://d/");
  PutBookmark("bm.bmk", "Home", "http://a/");
  Connect();
  std::optional<DWORD> folder;
  for (const auto& [path, info] : Folders()) {
    if (path.size() > 1000) folder = info.folder_id;
  }
  ASSERT_TRUE(folder);
  const std::vector<Item> listed = client().List(*folder).items;
  ASSERT_THAT(listed, SizeIs(1));
  EXPECT_FALSE(listed[0].id);
  EXPECT_NE(listed[0].item_id, 0u);
  EXPECT_THAT(client().List().items, SizeIs(1));
}

TEST_F(KelBookmarksTest, OnlyRecordsAndVersitTextsAreWritten) {
  Connect();
  std::string bytes = "http://a/";
  CA_DATA_RAW raw{CA_DATA_RAW_SIZE, DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  EXPECT_EQ(client().Write({}, CA_DATA_FORMAT_RAW, &raw), QV_OK);  // The write refuses it.
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(PhoneTree(kRoot, kId), IsEmpty());
}

TEST_F(KelBookmarksTest, NamesSkipTheFilesThatAFolderHas) {
  for (const char* name : {"bm.bmk", "bm000.bmk", "bm002.bmk"}) PutBookmark(name, "", "http://x/");
  Connect();
  for (const char* url : {"http://a/", "http://b/"}) {
    ASSERT_EQ(WriteRecord(client(), {}, "", url), QV_OK);
  }
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_OK, QV_OK));
  EXPECT_THAT(
      PhoneTree(kRoot, kId),
      ElementsAre(testing::Key("bm.bmk"), testing::Key("bm000.bmk"), testing::Key("bm001.bmk"),
                  testing::Key("bm002.bmk"), testing::Key("bm003.bmk")));

  // Each commit begins to count again.
  Store("", "http://c/");
  EXPECT_TRUE(PhoneFile(Path("bm004.bmk"), kId));
}

TEST_F(KelBookmarksTest, ARewriteKeepsItsFileAndIdentifier) {
  PutBookmark("bm.bmk", "Old", "http://old/");
  Connect();
  const Item listed = client().List().items.at(0);
  // By the identifier and by the local id alone.
  EXPECT_EQ(WriteRecord(client(), listed, "New", "http://new/"), QV_OK);
  EXPECT_EQ(WriteRecord(client(), listed.ByLocalId(), "Newer", "http://newer/"), QV_OK);
  const ItemsAnswer committed = client().Commit();
  EXPECT_THAT(committed.results(), ElementsAre(QV_OK, QV_OK));
  EXPECT_EQ(committed.items[0].HexId(), listed.HexId());
  EXPECT_EQ(committed.items[1].HexId(), listed.HexId());
  EXPECT_THAT(PhoneTree(kRoot, kId), ElementsAre(testing::Key("bm.bmk")));
  EXPECT_EQ(Read(client().List().items.at(0)), (Bookmark{"Newer", "http://newer/"}));
  EXPECT_EQ(Read({0, 0, listed.id}, CA_READ_DATABASE_ONLY), (Bookmark{"Newer", "http://newer/"}));
}
TEST_F(KelBookmarksTest, AFolderCreatedInTheCommitTakesItsBookmarks) {
  Connect();
  const DWORD tools = BufferFolder(QVTEXT("Work\\Tools"));
  ASSERT_EQ(WriteRecord(client(), {tools}, "Hammer", "http://h/"), QV_OK);
  const ItemsAnswer committed = client().Commit();
  EXPECT_THAT(committed.results(), ElementsAre(QV_OK, QV_OK));
  const Item bookmark = committed.items[1];
  EXPECT_EQ(bookmark.HexId(), "18 05 00 00 06 00 00 00 66 CB D7 47 1E 7D 57 1C");
  EXPECT_TRUE(PhoneFile(Path(R"(Work\Tools\bm.bmk)"), kId));

  std::vector<qvsim::DatabaseFolder> stored = database().Folders();
  EXPECT_THAT(stored, testing::Contains(qvsim::DatabaseFolder{0x29839354'4D2BA950, QVTEXT("Tools"),
                                                              0xD23818A2'D23818A2}));
  EXPECT_THAT(stored,
              testing::Contains(qvsim::DatabaseFolder{0xD23818A2'D23818A2, QVTEXT("Work"), 0}));

  // The database knows where the bookmark is, also once the phone has been read.
  const auto listed_in = [&](const char* path) {
    const DWORD folder = Folders(CA_LIST_DATABASE_ONLY).at(path).folder_id;
    return client().List(folder, CA_LIST_DATABASE_ONLY).items;
  };
  EXPECT_THAT(listed_in("Work\\Tools"),
              ElementsAre(testing::Property(&Item::HexId, bookmark.HexId())));
  EXPECT_THAT(listed_in("\\"), IsEmpty());
  const DWORD listed_tools = Folders(CA_LIST_DATABASE_ONLY).at("Work\\Tools").folder_id;
  EXPECT_EQ(Read({listed_tools, 0, bookmark.id}), (Bookmark{"Hammer", "http://h/"}));
  EXPECT_THAT(listed_in("Work\\Tools"),
              ElementsAre(testing::Property(&Item::HexId, bookmark.HexId())));
  EXPECT_THAT(listed_in("\\"), IsEmpty());

  BufferFolder(QVTEXT("Work\\Tools"));
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_ERR_FOLDER_EXISTS));
}

TEST_F(KelBookmarksTest, FolderChangesStayBelowTheRoot) {
  phone_files(kId).CreateFolders(qvapi::FromUtf8(Path(R"(Work\Tools)")));
  PutBookmark(R"(Work\Tools\bm.bmk)", "Hammer", "http://h/");
  Connect();
  BufferFolder(QVTEXT("A\\..\\..\\X"), QV_ERR_INVALID_PARAMETER);

  const std::map<std::string, CA_FOLDER_INFO> folders = Folders();
  const CA_ID_LIST_ENTRY work{CA_ID_LIST_ENTRY_SIZE, folders.at("Work").folder_id};
  const CA_ID_LIST_ENTRY root{CA_ID_LIST_ENTRY_SIZE, folders.at("\\").folder_id};
  EXPECT_EQ(client().FolderPath(folders.at("Work\\Tools").folder_id), "Work\\Tools");
  EXPECT_EQ(client().FolderPath(root.folder_id), "\\");
  EXPECT_EQ(client().FolderPath(0x7777), "0x80100025");
  EXPECT_EQ(CARenameFolder(client().operation(), &work, QVTEXT("A\\B")), QV_ERR_INVALID_PARAMETER);
  ASSERT_EQ(CADeleteFolder(client().operation(), &root), QV_OK);
  ASSERT_EQ(CARenameFolder(client().operation(), &root, QVTEXT("Old")), QV_OK);
  // The pending record of the root is protected too.
  const CA_ID_LIST_ENTRY pending_root{CA_ID_LIST_ENTRY_SIZE, BufferFolder(QVTEXT("\\"))};
  ASSERT_EQ(CADeleteFolder(client().operation(), &pending_root), QV_OK);
  EXPECT_THAT(client().Commit().results(),
              ElementsAre(QV_ERR_FOLDER_PROTECTED, QV_ERR_FOLDER_PROTECTED, QV_OK,
                          QV_ERR_FOLDER_PROTECTED));
  EXPECT_THAT(PhoneTree(kRoot, kId), ElementsAre(testing::Key(R"(Work/Tools/bm.bmk)")));

  // The phone deletes only a folder without sub-folders.
  On("VEXUDeleteFolder").Fail(QV_ERR_ACCESS_DENIED);
  ASSERT_EQ(CADeleteFolder(client().operation(), &work), QV_OK);
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_ERR_ACCESS_DENIED));
  EXPECT_TRUE(phone_files(kId).Exists(qvapi::FromUtf8(Path(R"(Work\Tools)"))));

  qvsim::ClearJournal();
  ASSERT_EQ(CADeleteFolder(client().operation(), &work), QV_OK);
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(JournalPaths("VEXUDeleteFolder"),
              ElementsAre(R"(\\C:\predefbookmarks\bookmarks\Work\Tools\)",
                          R"(\\C:\predefbookmarks\bookmarks\Work\)"));
  EXPECT_FALSE(phone_files(kId).Exists(qvapi::FromUtf8(Path("Work"))));
}

TEST_F(KelBookmarksTest, AListingReadsOnlyTheFilesThatChanged) {
  PutBookmark("bm.bmk", "Old", "http://old/", {.modified = UtcTime(2020, 1, 1)});
  PutBookmark("bm000.bmk", "Other", "http://other/", {.modified = UtcTime(2020, 1, 1)});
  Connect();
  const std::vector<Item> first = client().List().items;
  ASSERT_THAT(first, SizeIs(2));
  qvsim::ClearJournal();
  EXPECT_THAT(client().List().items, SizeIs(2));
  EXPECT_THAT(Journal("VEXUReadFile"), IsEmpty());

  // A file that is no bookmark, listed first, keeps nothing else from the mirror.
  PutBookmark("bm.bmk", "New", "http://new/", {.modified = UtcTime(2021, 1, 1)});
  phone_files(kId).Put(qvapi::FromUtf8(Path("a.bmk")), qvsim::ToBytes("not WBXML"));
  qvsim::ClearJournal();
  const ItemsAnswer listed = client().List();
  EXPECT_EQ(listed.result, QV_OK);
  EXPECT_THAT(listed.items, SizeIs(3));
  EXPECT_THAT(JournalPaths("VEXUReadFile"),
              ElementsAre(R"(\\C:\predefbookmarks\bookmarks\a.bmk)",
                          R"(\\C:\predefbookmarks\bookmarks\bm.bmk)"));
  EXPECT_EQ(Read({0, 0, first[0].id}, CA_READ_DATABASE_ONLY), (Bookmark{"New", "http://new/"}));
}

TEST_F(KelBookmarksTest, ACancelledListingLeavesTheDatabaseAlone) {
  std::vector<std::string> names;
  for (WORD i = 0; i < 100; ++i) {
    names.push_back(Path(qvapi::ToUtf8(qvapi::ToDecimal(i, 3)) + ".bmk"));
    phone_files(kId).Put(qvapi::FromUtf8(names.back()), qvsim::BookmarkFile("", "http://x/"));
  }
  Connect();
  ASSERT_THAT(client().List().items, SizeIs(100));
  for (size_t i = 0; i < names.size(); i += 2) phone_files(kId).Delete(qvapi::FromUtf8(names[i]));

  ListingCanceller canceller;
  ASSERT_EQ(canceller.Register(client().connection()), QV_OK);
  // The listener answers on a thread of its own, so the rest of the folder gives it time.
  On("VEXUFindNextFile").Nth(2).Run([&](const qvsim::Call&) { canceller.asked.Await(); });
  const ItemsAnswer cancelled = client().List();
  EXPECT_EQ(cancelled.result, QV_ERR_CANCELLED);
  EXPECT_THAT(cancelled.items, testing::Not(IsEmpty()));
  EXPECT_THAT(database().List(0), SizeIs(100));
  ASSERT_EQ(canceller.Unregister(client().connection()), QV_OK);
}

TEST_F(KelBookmarksTest, AReferenceNamesTheFileOfItsIdentifier) {
  phone_files(kId).CreateFolders(qvapi::FromUtf8(Path("Work")));
  PutBookmark("bm.bmk", "Root", "http://root/");
  PutBookmark(R"(Work\bm.bmk)", "Work", "http://office/");
  Connect();
  const DWORD work_folder = FolderId("Work");
  const Item work = client().List(work_folder).items.at(0);
  client().List(0);  // Renumbers the local ids.

  ASSERT_EQ(client().Delete({0, work.item_id, work.id}), QV_OK);
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_ERR_NOT_SUPPORTED));
  EXPECT_EQ(Read({0, work.item_id, work.id}), (Bookmark{"", "", QV_ERR_NOT_SUPPORTED}));
  EXPECT_EQ(WriteRecord(client(), {0, 1, work.id}, "", "http://w/"), QV_OK);
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_ERR_NOT_SUPPORTED));
  EXPECT_THAT(PhoneTree(kRoot, kId), ElementsAre(testing::Pair("Work/bm.bmk", testing::_),
                                                 testing::Pair("bm.bmk", testing::_)));

  ASSERT_EQ(client().Delete({work_folder, work.item_id, work.id}), QV_OK);
  EXPECT_THAT(client().Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(PhoneTree(kRoot, kId), ElementsAre(testing::Key("bm.bmk")));
  const Item root = client().List(0).items.at(0);
  EXPECT_EQ(Read(root), (Bookmark{"Root", "http://root/"}));

  // A local id of no listing adds a bookmark, as a restore does, and the entry names its new file.
  EXPECT_EQ(WriteRecord(client(), {0, 0x7777, root.id}, "", "http://new/"), QV_OK);
  const Item added = client().Commit().items.at(0);
  EXPECT_EQ(added.result, QV_OK);
  EXPECT_NE(added.HexId(), root.HexId());
  EXPECT_EQ(Read(root), (Bookmark{"Root", "http://root/"}));
  EXPECT_EQ(Read({0, 0, added.id}), (Bookmark{"", "http://new/"}));
}

TEST_F(KelBookmarksTest, AFailureBelowTheRootFailsTheWholeTree) {
  for (const char* folder : {"A", R"(A\Deep)", "B"}) {
    phone_files(kId).CreateFolders(qvapi::FromUtf8(Path(folder)));
  }
  ContentClient& client = Connect();
  On("VEXUFindNextFolder").Path(QVTEXT("A")).Fail(QV_ERR_DEVICE_BLOCKED);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  EXPECT_EQ(CAGetFolderInfo(client.connection(), &root), QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(root.subfolder_count, 0u);
  EXPECT_THAT(Folders(), SizeIs(4));
}

TEST_F(KelBookmarksTest, TheCapabilityHasNoLimitsOnFolders) {
  const std::string document = Connect().Capability();
  EXPECT_THAT(document,
              testing::HasSubstr("<bookmark_folder_depth>unlimited</bookmark_folder_depth>"));
  EXPECT_THAT(document, testing::HasSubstr("<web_feeds><supported>false</supported></web_feeds>"));
  EXPECT_THAT(document, testing::HasSubstr(R"(<content_type ID="CA_TARGET_BOOKMARKS" value="6")"));
}

TEST_F(KelBookmarksTest, TheSimulatorsSamplesReadBack) {
  qvsim::AddSamples(phone(kId), 3, "bookmarks");
  Connect();
  EXPECT_EQ(Read(client().List(0).items.at(0)),
            (Bookmark{"Sample 1 & news", "http://news.example/?page=1"}));
  EXPECT_THAT(client().List(FolderId("Favourites")).items, SizeIs(1));
}

TEST_F(KelBookmarksTest, APhoneMayKeepItsBookmarksElsewhere) {
  MakePhone("kel-files", {{"folder.Bookmarks", R"(E:\Links\)"}}, QVTEXT("CD"));
  phone_files(QVTEXT("CD")).CreateFolders(QVTEXT(R"(E:\Links\Work)"));
  ContentClient client(QVTEXT("CD"), CA_CONTENT_BOOKMARKS);
  const qvapi::Bstr url(QVTEXT("http://a/"));
  CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE, nullptr, url.get()};
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &bookmark), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(PhoneTree(R"(E:\Links)", QVTEXT("CD")), ElementsAre(testing::Key("bm.bmk")));
}

TEST_F(KelBookmarksTest, TheLossOfThePhoneIsHeard) {
  struct Listener final : ICANotify {
    QVRESULT QVCALL Notify(DWORD type, DWORD, CA_ID_LIST_ENTRY*) override {
      if (type == CA_NOTIFY_CONNECTION_LOST) lost.Raise();
      return QV_OK;
    }
    Signal lost;
  } listener;
  Connect();
  ASSERT_EQ(CARegisterNotifyIF(client().connection(), CA_REGISTER, &listener), QV_OK);
  EXPECT_THAT(Journal("VEXURegisterFSNotifyIF"), SizeIs(1));
  phone(kId).Unplug();
  listener.lost.Await();
  EXPECT_EQ(client().List().result, QV_ERR_DEVICE_DISCONNECTED);
  ASSERT_EQ(CARegisterNotifyIF(client().connection(), CA_UNREGISTER, &listener), QV_OK);
}

}  // namespace
}  // namespace qvtest
