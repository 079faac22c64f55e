#include "platform/posix/testing.h"
#include "tests/support/result_names.h"
#include "tests/support/time_zones.h"
#include "tests/transfer/sync_fixture.h"

namespace qvtest {
namespace {

using qvapi::FromUtf8;
using qvapi::posix::Call;
using qvapi::posix::FailFileCall;

class FolderSyncPcFaultTest : public SyncTest {
 protected:
  FolderSyncPcFaultTest() {
    UseSecondPcFolder();
    PutPcFile("pc/Sub/a.txt", "a");
    EXPECT_EQ(Synchronize(), QV_OK);
  }
};

// A link that the scan left out is no way into a phone's folder of its name.
TEST_F(SyncTest, NothingIsWrittenThroughALinkNamedLikeAPhoneFolder) {
  PutPcFile("outside/kept.txt", "k");
  create_directory_symlink(sandbox_.root() / "outside", sandbox_.root() / "pc/Music");
  create_directory_symlink(sandbox_.root() / "outside", sandbox_.root() / "pc/Old");
  PutPhoneFile("C:\\Data\\Music\\song.mp3", "s");
  PutPhoneFile("C:\\Data\\Old\\Deeper\\b.txt", "b");
  EXPECT_EQ(Synchronize(), QV_ERR_FOLDER_CREATE_FAILED);
  EXPECT_EQ(PcTree("outside"), (FileTree{{"kept.txt", "k"}}));
  EXPECT_EQ(PhoneFile("C:\\Data\\Music\\song.mp3"), "s");
  EXPECT_EQ(PhoneFile("C:\\Data\\Old\\Deeper\\b.txt"), "b");
}

// Hosts' links stand for Windows' symbolic links and junctions.
TEST_F(SyncTest, LinksAreNeverFollowed) {
  PutPcFile("pc/real.txt", "r");
  PutPcFile("outside/secret.txt", "s");
  create_symlink(sandbox_.root() / "outside/secret.txt", sandbox_.root() / "pc/out.txt");
  create_directory_symlink(sandbox_.root() / "outside", sandbox_.root() / "pc/Out");
  create_directory_symlink(sandbox_.root() / "pc", sandbox_.root() / "pc/Loop");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Phone(), (FileTree{{"real.txt", "r"}}));

  phone_files().Delete(QVTEXT("C:\\Data\\real.txt"));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_FALSE(exists(sandbox_.root() / "pc/real.txt"));
  EXPECT_TRUE(is_symlink(sandbox_.root() / "pc/out.txt"));
  EXPECT_EQ(PcTree("outside"), (FileTree{{"secret.txt", "s"}}));
}

void SetPcFileTime(const std::filesystem::path& file, FILETIME time) {
  const auto seconds =
      std::chrono::seconds(std::bit_cast<uint64_t>(time) / 10'000'000 - 11'644'473'600);
  std::filesystem::last_write_time(
      file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(seconds)));
}

// A card keeps local time in steps of two seconds, and tells it in UTC by the zone of the day: a
// change of zone or of daylight time moves every time on it by the hour.
TEST_F(SyncTest, ACardsClockChangesNothingThatWasSynchronised) {
  qvapi::posix::SetTimeZone(kUtc);
  FolderSyncItemClose(item_2_);
  FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_DEVICE, kDeviceId, QVTEXT("E:\\Sync"), &item_2_);
  PutPhoneFile(R"(E:\Sync\phone.txt)", "p", {.modified = UtcTime(2009, 3, 1, 10, 59, 59)});
  PutPcFile("pc/odd.txt", "o");
  PutPcFile("pc/hour.txt", "h");
  SetPcFileTime(sandbox_.root() / "pc/odd.txt", UtcTime(2009, 3, 1, 10, 0, 1));
  SetPcFileTime(sandbox_.root() / "pc/hour.txt", UtcTime(2009, 3, 1, 10, 59, 59));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(PhoneTree("E:\\Sync").size(), 4u);  // With the listing log.

  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  qvapi::posix::SetTimeZone(kOneHourEast);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(PcFileTime("pc/odd.txt"), UtcTime(2009, 3, 1, 10, 0, 1));
}

TEST_F(FolderSyncPcFaultTest, FolderThatCannotBeListedIsNotTakenForEmpty) {
  for (const auto& [error, result] : {std::pair(ERROR_ACCESS_DENIED, QV_ERR_FOLDER_PROTECTED),
                                      std::pair(ERROR_READ_FAULT, QV_ERR_FAILED),
                                      std::pair(ERROR_FILE_NOT_FOUND, QV_ERR_FAILED)}) {
    FailFileCall(Call::kFind, u"pc/Sub", error, {.times = 1});
    EXPECT_EQ(Synchronize(), result);
    EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Pc("other"), Pc());
  }
}

// Only a log that is absent or damaged means a run without history, which brings back deletions.
TEST_F(FolderSyncPcFaultTest, LogCheckThatFailsOnThePcEndsTheRun) {
  std::filesystem::remove(sandbox_.root() / "other/Sub/a.txt");
  for (const auto& [call, log] :
       {std::pair(Call::kGetAttributes, "pc/"), std::pair(Call::kGetAttributes, "other/"),
        std::pair(Call::kOpenFile, "pc/")}) {
    FailFileCall(call, FromUtf8(log + LogName()), ERROR_ACCESS_DENIED, {.times = 1});
    EXPECT_EQ(Synchronize(), QV_ERR_ACCESS_DENIED) << static_cast<int>(call) << log;
    EXPECT_EQ(Pc("other"), FileTree()) << static_cast<int>(call) << log;
    qvapi::posix::ClearFaults();
  }
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), FileTree());
}

TEST_F(FolderSyncPcFaultTest, FailedDeletionIsReportedAndTheFileComesBack) {
  std::filesystem::remove(sandbox_.root() / "other/Sub/a.txt");
  FailFileCall(Call::kDeleteFile, u"a.txt", ERROR_SHARING_VIOLATION);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), testing::Contains(testing::StartsWith("file failed")));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc("other"), (FileTree{{"Sub/a.txt", "a"}}));
}

TEST_F(FolderSyncPcFaultTest, FailedCopyOrFolderEndsTheRun) {
  PutPcFile("pc/New/b.txt", "b");
  FailFileCall(Call::kCreateFolder, u"New", ERROR_ACCESS_DENIED, {.times = 1});
  EXPECT_EQ(Synchronize(), QV_ERR_FOLDER_CREATE_FAILED);
  FailFileCall(Call::kCopyFile, u"b.txt", ERROR_DISK_FULL, {.times = 2});
  EXPECT_EQ(Synchronize(), QV_ERR_FAILED);
  EXPECT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc("other"), Pc());
}

// A root that refuses an open for reading and writing stands for one whose rights deny either. Such
// a root ends the run before anything is listed, whatever its listing log or folders would answer.
TEST_F(SyncTest, RootThatMayNotBeReadAndWrittenEndsTheRunBeforeTheListing) {
  PutPcFile("pc/a.txt", "a");
  PutPhoneFile("C:\\Data\\Music\\song.mp3", "s");
  using Refusals = std::vector<std::pair<Call, std::u16string>>;
  const std::pair<const char*, Refusals> cases[] = {
      {"unreadable",
       {{Call::kOpenFile, u"pc"},
        {Call::kFind, u"pc"},
        {Call::kGetAttributes, u"pc/" + FromUtf8(LogName())}}},
      {"read-only", {{Call::kOpenFile, u"pc"}, {Call::kCreateFolder, u"pc/Music"}}},
  };
  for (const auto& [what, refusals] : cases) {
    for (const auto& [call, path] : refusals) FailFileCall(call, path, ERROR_ACCESS_DENIED);
    EXPECT_THAT(Synchronize(), Answers(QV_ERR_FOLDER_PROTECTED)) << what;
    EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Pc(), (FileTree{{"a.txt", "a"}}));
    EXPECT_EQ(Phone(), (FileTree{{"Music/song.mp3", "s"}}));
    qvapi::posix::ClearFaults();
  }
  EXPECT_THAT(Synchronize(), Answers(QV_OK));
  EXPECT_EQ(Pc(), (FileTree{{"a.txt", "a"}, {"Music/song.mp3", "s"}}));
}

// The record says that the file in "other" is as logged, but it was edited too.
TEST_F(FolderSyncPcFaultTest, LaggingFolderRecordDoesNotLetAnUpdateOverwriteAnEdit) {
  qvapi::posix::LagFindRecords(u"other/Sub/a.txt", PcFileTime("other/Sub/a.txt"));
  PutPcFile("pc/Sub/a.txt", "b", UtcTime(2030, 1, 1));
  PutPcFile("other/Sub/a.txt", "c", UtcTime(2031, 1, 1));
  EXPECT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(Pc("other"), (FileTree{{"Sub/a.txt", "c"}}));
  EXPECT_EQ(Pc(), (FileTree{{"Sub/a.txt", "b"}}));
}

// An empty folder put in the root's place just as the root is listed, and the root put back while
// the phone is listed, would pass the check after the scans. Linux only: the layer's call hooks
// are what put the folder there at that moment.
TEST_F(SyncTest, FolderInTheRootsPlaceWhileItIsListedEndsTheRun) {
  PutPcFile("pc/a.txt", "a");
  PutPcFile("pc/Sub/b.txt", "b");
  ASSERT_EQ(Synchronize(), QV_OK);
  PutPhoneFile("C:\\Data\\a.txt", "the phone's edit", {.modified = UtcTime(2040, 1, 1)});
  const FileTree phone = Phone();
  const auto root = sandbox_.root() / "pc";
  const auto away = sandbox_.root() / "away";
  qvapi::posix::RunBeforeFileCall(Call::kFind, u"pc", [&](auto, auto) {
    std::filesystem::rename(root, away);
    std::filesystem::create_directory(root);
  });
  bool put_back = false;
  qvsim::On("VEXUGetFolderListing").Run([&](const qvsim::Call&) {
    std::filesystem::remove(root);
    std::filesystem::rename(away, root);
    put_back = true;
  });
  EXPECT_EQ(Synchronize(), QV_ERR_PATH_NOT_FOUND);
  qvsim::ClearRules();
  if (!put_back) {
    std::filesystem::remove(root);
    std::filesystem::rename(away, root);
  }
  EXPECT_EQ(Phone(), phone);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), phone);
  EXPECT_EQ(Phone(), phone);
}

// A case-sensitive PC folder can hold two files whose names differ in case only. One takes part,
// and the other is reported in every run; once the first is gone, the second is not taken for its
// copy on the other side, though their sizes and times agree.
TEST_F(SyncTest, CaseTwinIsReportedAndNeverTakenForItsTwinsCopy) {
  const FILETIME noon = UtcTime(2009, 3, 1, 12);
  PutPcFile("pc/A.txt", "AAA", noon);
  PutPcFile("pc/a.txt", "aaa", noon);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Synchronize(), QV_OK);
    EXPECT_THAT(Heard(), testing::Contains(testing::AllOf(testing::StartsWith("file failed"),
                                                          testing::EndsWith("pc\\a.txt"))))
        << run;
    EXPECT_EQ(Phone(), (FileTree{{"A.txt", "AAA"}})) << run;
  }
  std::filesystem::remove(sandbox_.root() / "pc/A.txt");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), (FileTree{{"a.txt", "aaa"}}));
  ASSERT_EQ(Phone().size(), 1u);
  EXPECT_EQ(Phone().begin()->second, "aaa");
  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// A folder above the root swapped, during the actions, for a link to a copy of it, as two backup
// sticks swapped under one drive letter: nothing more is done, in the copy or in the root.
TEST_F(SyncTest, RootWhoseParentIsReplacedDuringTheActionsEndsTheRun) {
  FolderSyncItemClose(item_1_);
  FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_COMPUTER, nullptr,
                       MakePcFolder("stick/pc").c_str(), &item_1_);
  PutPcFile("stick/pc/a.txt", "a");
  PutPcFile("stick/pc/b.txt", "b");
  ASSERT_EQ(Synchronize(), QV_OK);
  phone_files().Delete(QVTEXT("C:\\Data\\a.txt"));
  phone_files().Delete(QVTEXT("C:\\Data\\b.txt"));
  PutPhoneFile("C:\\Data\\new.txt", "new");
  const FileTree before = PcTree("stick/pc");

  const auto stick = sandbox_.root() / "stick";
  const auto first = sandbox_.root() / "first";
  const auto second = sandbox_.root() / "second";
  struct : IFolderSyncPreDelete {
    DWORD QVCALL FilePreDelete(FOLDERSYNC_FILE_ENTRY*) override {
      if (!swapped) swap();
      swapped = true;
      return FOLDERSYNC_DELETE;
    }
    DWORD QVCALL FolderPreDelete(FOLDERSYNC_FOLDER_ENTRY*) override { return FOLDERSYNC_DELETE; }
    std::function<void()> swap;
    bool swapped = false;
  } call_out;
  call_out.swap = [&] {
    std::filesystem::rename(stick, first);
    std::filesystem::copy(first, second, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(first)) {
      std::filesystem::last_write_time(second / relative(entry.path(), first),
                                       std::filesystem::last_write_time(entry.path()));
    }
    create_directory_symlink(second, stick);
  };
  FolderSyncItemRegisterFilePreDeleteIF(item_1_, FOLDERSYNC_REGISTER, &call_out);
  EXPECT_EQ(Synchronize(), QV_ERR_PATH_NOT_FOUND);
  EXPECT_TRUE(call_out.swapped);
  EXPECT_EQ(PcTree("first/pc"), before);
  EXPECT_EQ(PcTree("second/pc"), before);
  EXPECT_EQ(Phone(), (FileTree{{"new.txt", "new"}}));
}

// The copy is made ready beside its target, which it replaces only if that is still as listed.
TEST_F(FolderSyncPcFaultTest, WhatIsSavedDuringACopyIsKept) {
  PutPcFile("pc/Sub/a.txt", "the edit that is copied", UtcTime(2030, 1, 1));
  qvapi::posix::RunBeforeFileCall(Call::kCopyFile, u"pc/Sub/a.txt", [&](auto, auto) {
    PutPcFile("other/Sub/a.txt", "saved during the copy", UtcTime(2031, 1, 1));
  });
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), testing::Contains(testing::AllOf(testing::StartsWith("file failed"),
                                                        testing::EndsWith("other\\Sub\\a.txt"))));
  EXPECT_EQ(Pc("other"), (FileTree{{"Sub/a.txt", "saved during the copy"}}));
}

// A folder's record of a file can lag behind the file: the file is the version that both sides
// shared, and the other side has deleted it.
TEST_F(FolderSyncPcFaultTest, DeletionIsCarriedOutThoughTheFolderRecordLags) {
  qvapi::posix::LagFindRecords(u"pc/Sub/a.txt", UtcTime(2001, 1, 1));
  std::filesystem::remove(sandbox_.root() / "other/Sub/a.txt");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), testing::Not(testing::Contains(testing::StartsWith("file failed"))));
  EXPECT_EQ(Pc(), FileTree());
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc("other"), FileTree());
}

TEST_F(FolderSyncPcFaultTest, UpdateOntoAFullDiskLosesNeitherVersion) {
  PutPcFile("pc/Sub/a.txt", "the only copy of an edit");
  qvapi::posix::FillDiskAfter(5);
  EXPECT_EQ(Synchronize(), QV_ERR_FAILED);
  EXPECT_EQ(Pc("other"), (FileTree{{"Sub/a.txt", "a"}}));
  qvapi::posix::ClearFaults();
  EXPECT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc("other"), (FileTree{{"Sub/a.txt", "the only copy of an edit"}}));
}

}  // namespace
}  // namespace qvtest
