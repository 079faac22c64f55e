/*
 * Checks how playlists and folders pass between a client, the handler and a simulated phone. A
 * PlaylistRecord builds the record that a test writes, the fixture queues it, and the commit gives
 * one result for each queued change. The tests then look at the payload in the journal, at the
 * phone's own store, or at what a later listing and read give back. Some faults are refused by the
 * call itself and others only by the commit, so both answers are checked.
 */
#include <deque>

#include "simulator/core/octets.h"
#include "simulator/core/phone_database/store.h"
#include "simulator/core/pim/files.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

constexpr DWORD kImages = 1, kPlaylists = 2;

// A playlist record that owns its texts.
class PlaylistRecord {
 public:
  // The record points into this object's own members, so what get() returns is good only as long
  // as the object lives and stays where it is.
  PlaylistRecord(StringView location, StringView title, const std::vector<String>& entries)
      : location_(location), title_(title), mime_type_(QVTEXT("audio/mpegurl")) {
    for (const String& entry : entries) {
      // A deque does not move its elements when it grows, so the texts that the entries already
      // point to stay in place.
      locations_.emplace_back(entry);
      entries_.push_back({CA_PLAYLIST_ENTRY_SIZE, nullptr, locations_.back().get()});
    }
    // This has to wait until the loop is done, because a growing vector moves its entries and an
    // address taken earlier would no longer hold. Without entries the pointer is null.
    playlist_ = {CA_PLAYLIST_SIZE,
                 title_.get(),
                 DWORD(entries_.size()),
                 entries_.empty() ? nullptr : entries_.data(),
                 0,
                 mime_type_.get()};
    file_.name = location_.get();
    file_.details_kind = CA_FILE_KIND_PLAYLIST;
    file_.details.playlist = &playlist_;
  }

  CA_DATA_FILE* get() { return &file_; }

 private:
  qvapi::Bstr location_, title_, mime_type_;
  std::deque<qvapi::Bstr> locations_;
  std::vector<CA_PLAYLIST_ENTRY> entries_;
  CA_PLAYLIST playlist_{};
  CA_DATA_FILE file_{CA_DATA_FILE_SIZE};
};

class FileSyncTest : public SmartphoneTest {
 protected:
  // The phone has to be there before the client connects to it.
  FileSyncTest() {
    Make();
    client_.emplace(kId, CA_CONTENT_FILES);
  }

  // An answer of QV_OK means that the write was queued. A wrong folder or a line break in a text
  // shows only in the results of Commit().
  QVRESULT Write(PlaylistRecord& playlist, DWORD folder = kPlaylists) {
    return client_->Write({folder}, CA_DATA_FORMAT_RECORD, playlist.get());
  }

  qvsim::SmartphoneFiles& files() { return phone(kId).Store<qvsim::SmartphoneFiles>(); }

  std::optional<ContentClient> client_;
};

TEST_F(FileSyncTest, FoldersComeFromTheDatabaseAndTheOptionsChooseTheRefresh) {
  // Connecting the fixture's client may have left calls behind, and the checks below count from an
  // empty journal.
  qvsim::ClearJournal();
  const auto subfolders = [&](DWORD options) {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    EXPECT_EQ(CAGetFolderInfo2(client_->connection(), options, &root), QV_OK);
    std::vector<DWORD> ids;
    for (const CA_FOLDER_INFO& folder : std::span(root.subfolders, root.subfolder_count)) {
      ids.push_back(folder.folder_id);
    }
    CAFreeFolderInfoStructure(&root);
    return ids;
  };
  EXPECT_THAT(subfolders(CA_LIST_DATABASE_FIRST), ElementsAre(1, 2, 3, 10, 11, 12));
  EXPECT_THAT(Journal("StartOperation"), IsEmpty());
  // The added bits 0x300 arrive in the mode as 0x300000, the same bits 12 places higher. This is
  // the one operation in the journal, so the first question was answered without the phone.
  EXPECT_THAT(subfolders(CA_LIST_DEFAULT | 0x300), ElementsAre(1, 2, 3, 10, 11, 12));
  EXPECT_THAT(Arguments("StartOperation", "mode"), ElementsAre(0x300000));
}

TEST_F(FileSyncTest, APlaylistIsSentAsItsLines) {
  PlaylistRecord playlist(QVTEXT("X"), QVTEXT("T"), {QVTEXT("E1"), QVTEXT("E2")});
  ASSERT_EQ(Write(playlist), QV_OK);
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_OK));

  const qvsim::Call sent = Journal("RunOperation").at(0);
  EXPECT_EQ(sent.Number("format"), 0u);
  EXPECT_EQ(sent.Text("argument"), QVTEXT("Playlists"));
  const String text = QVTEXT("#EXTURL:X\r\n#EXTTITLE:T\r\nE1\r\nE2\r\n");
  EXPECT_EQ(sent.Data("payload"), qvsim::ToUtf16(text));
  // The four lines have 11, 13, 4 and 4 characters, 32 in all. At two bytes each that is 64, which
  // leaves no room for a byte order mark or a closing zero.
  EXPECT_EQ(sent.Data("payload").size(), 64u);

  // The phone's database has it as a playlist.
  const std::vector<Item> listed = client_->List(kPlaylists).items;
  ASSERT_EQ(listed.size(), 1u);
  CA_DATA_FILE read{CA_DATA_FILE_SIZE};
  ASSERT_EQ(client_->Read(listed[0], CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &read), QV_OK);
  ASSERT_EQ(read.details_kind, CA_FILE_KIND_PLAYLIST);
  EXPECT_EQ(qvapi::ViewOf(read.name), QVTEXT("X"));
  EXPECT_EQ(qvapi::ViewOf(read.details.playlist->name), QVTEXT("T"));
  ASSERT_EQ(read.details.playlist->entry_count, 2u);
  EXPECT_EQ(qvapi::ViewOf(read.details.playlist->entries[1].location), QVTEXT("E2"));
  EXPECT_EQ(CAFreeItemData(client_->connection(), CA_DATA_FORMAT_RECORD, &read), QV_OK);
  // Releasing a record sets its size to 0, so it has to be initialized again before another read.
  EXPECT_EQ(read.size, 0u);
}

TEST_F(FileSyncTest, WhatCannotBeAPlaylistIsRefused) {
  PlaylistRecord fine(QVTEXT("X"), QVTEXT("T"), {QVTEXT("E1")});
  // A line break inside a title or an entry would make "E9" a line of its own in the text that is
  // sent.
  PlaylistRecord broken_title(QVTEXT("X"), QVTEXT("T\nE9"), {QVTEXT("E1")});
  PlaylistRecord broken_entry(QVTEXT("X"), QVTEXT("T"), {QVTEXT("E1\r\nE9")});
  ASSERT_EQ(Write(fine, kImages), QV_OK);
  ASSERT_EQ(Write(broken_title), QV_OK);
  ASSERT_EQ(Write(broken_entry), QV_OK);
  EXPECT_THAT(
      client_->Commit().results(),
      ElementsAre(QV_ERR_FOLDER_PROTECTED, QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(Journal("RunOperation"), IsEmpty());

  // In contrast to the three above, a list of 10001 entries and an empty title are refused by the
  // write itself and never reach a commit.
  PlaylistRecord too_long(QVTEXT("X"), QVTEXT("T"), std::vector<String>(10001, QVTEXT("E")));
  EXPECT_EQ(Write(too_long), QV_ERR_INVALID_PARAMETER);
  PlaylistRecord untitled(QVTEXT("X"), QVTEXT(""), {});
  EXPECT_EQ(Write(untitled), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(client_->List(4).result, QV_ERR_INVALID_PARAMETER);
}

TEST_F(FileSyncTest, AReferenceNamesOnlyAListedFileOfThisDevice) {
  files().Put({QVTEXT("X"), QVTEXT("T"), {}});
  Item item = client_->List(kPlaylists).items.at(0);
  CA_DATA_FILE read{CA_DATA_FILE_SIZE};
  // Only a write takes a local id of no listing for a new item.
  EXPECT_EQ(client_->Read({kPlaylists, 0x10000}, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &read),
            QV_ERR_INVALID_PARAMETER);
  // Flipping one bit gives a key that is certain to differ. The read refuses it directly, while
  // the deletion is queued and fails in the commit, and the file stays on the phone.
  item.id->device_key ^= 1;
  EXPECT_EQ(client_->Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &read),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(client_->Delete(item), QV_OK);
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(files().Items(), testing::SizeIs(1));
}

TEST_F(FileSyncTest, ADamagedBodyReadsWithoutDetails) {
  const uint64_t uid = files().Put({QVTEXT("X"), QVTEXT("T"), {QVTEXT("E1")}});
  // The listing has to come first, as it brings the file into the database, where its body is then
  // cut short.
  const Item item = client_->List(kPlaylists).items.at(0);
  qvsim::PhoneDatabase& database = qvsim::PhoneDatabase::Of(phone(kId), DBMODE_FILES);
  qvsim::DatabaseItem stored = database.Read(uid).value();
  // The last 8 bytes are dropped and the rest of the entry is kept, so the item is still found but
  // its details cannot be parsed. The read asks the database only, so that the phone's whole copy
  // is not used instead.
  stored.body.resize(stored.body.size() - 8);
  database.Write(stored);

  CA_DATA_FILE read{CA_DATA_FILE_SIZE};
  ASSERT_EQ(client_->Read(item, CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &read), QV_OK);
  // The read as a whole succeeds and the damage is told in details_result. The kind still says
  // playlist while the pointer is null, so the kind alone does not allow using the details.
  EXPECT_NE(read.details_result, QV_OK);
  EXPECT_EQ(read.details_kind, CA_FILE_KIND_PLAYLIST);
  EXPECT_EQ(read.details.playlist, nullptr);
  EXPECT_EQ(CAFreeItemData(client_->connection(), CA_DATA_FORMAT_RECORD, &read), QV_OK);
  EXPECT_EQ(read.size, 0u);
}

TEST_F(FileSyncTest, FoldersCannotBeChanged) {
  CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE, kPlaylists};
  // Creating a folder is refused by the call itself, while deleting and renaming are queued and
  // refused one by one in the commit.
  EXPECT_EQ(CACreateFolder(client_->operation(), &folder, QVTEXT("New")), QV_ERR_NOT_SUPPORTED);
  ASSERT_EQ(CADeleteFolder(client_->operation(), &folder), QV_OK);
  ASSERT_EQ(CARenameFolder(client_->operation(), &folder, QVTEXT("New")), QV_OK);
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_ERR_NOT_SUPPORTED, QV_ERR_NOT_SUPPORTED));
  EXPECT_THAT(Journal("RunOperation"), IsEmpty());
}

}  // namespace
}  // namespace qvtest
