/*
 * Runs the folder synchronisation library against a temporary PC folder and a simulated phone, and
 * checks what ends up on both sides. A typical test puts files on the two sides, synchronises once
 * so that both receive the log, changes something, and synchronises again; the log is what lets
 * the later run tell a deletion from a new file. Results are judged by the run's code, its
 * tallies, the notices that the listener heard and the file trees. The simulator's rules for
 * single phone calls make a call fail, hold it at a gate or run code in the middle of it, so that
 * failures and edits land at a chosen moment. Session, items, logs and registered call-outs
 * outlast a run, so the order of steps within a test matters.
 */
#include <functional>
#include <future>
#include <map>
#include <new>
#include <stdexcept>

#include "platform/win32.h"
#include "platform/xml.h"
#include "tests/support/structured_exceptions.h"
#include "tests/transfer/sync_fixture.h"

namespace qvtest {
namespace {

using qvapi::FromUtf8;
using qvapi::ToUtf8;
using testing::AllOf;
using testing::Contains;
using testing::EndsWith;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;
using testing::UnorderedElementsAre;

// Two fixed times, so that an edit can change a file's time whatever the day of the test. 2040
// lies beyond the 2038 end of a signed 32-bit count of seconds, yet before 2106, where the phone's
// clock ends.
const FILETIME kNoon = UtcTime(2009, 3, 1, 12);
const FILETIME kLater = UtcTime(2040, 3, 1, 12);

// The answer is part of the function's type, since a plain callback has no object to keep it in.
// The parameter types are deduced from the registration that the function is passed to, so
// Answer<0> serves as a conflict resolver in one test and as a folder filter in another.
template <DWORD kAnswer, class... Arguments>
DWORD QVCALL Answer(Arguments...) {
  return kAnswer;
}

// The reader of the log's previous form, its rules kept as they were, so that a log of today is
// shown to say to that reader what it says to today's. It takes the first transfer-log and in it
// the first folder-listings, which must be there; each child of that is a folder, by its
// folder-location and folder-name, empty when absent; each child of a folder is a file when it has
// a source-name, a size and a modified time; and a folder listing of the root must be there.
// Nothing else of the log is read: each folder's files, as "name size modified", by
// "location|name". Nothing for a log that this reader refuses.
std::optional<std::map<std::string, std::vector<std::string>>> ReadAsBefore(
    const std::string& bytes) {
  const qvapi::XmlDocument document = qvapi::XmlDocument::Parse(FromUtf8(bytes));
  const qvapi::XmlNode listings =
      document.SelectFirst(QVTEXT("transfer-log")).SelectFirst(QVTEXT("folder-listings"));
  if (!listings) return std::nullopt;
  std::map<std::string, std::vector<std::string>> folders;
  for (const qvapi::XmlNode& element : listings.children()) {
    // Location and name are joined by "|", which no Windows name can hold, so the two cannot run
    // together. The folder Deeper inside Empty becomes "\Empty\|Deeper", and the root, with an
    // empty name, becomes "\|".
    const std::string key =
        ToUtf8(element.attribute(QVTEXT("folder-location")).value_or(QVTEXT(""))) + "|" +
        ToUtf8(element.attribute(QVTEXT("folder-name")).value_or(QVTEXT("")));
    // The same folder listed twice makes the whole log refused, rather than the two lists being
    // merged.
    if (folders.contains(key)) return std::nullopt;
    // The lookup creates the entry even when no file follows, so an empty folder still appears,
    // with an empty list.
    std::vector<std::string>& files = folders[key];
    for (const qvapi::XmlNode& file : element.children()) {
      const auto name = file.attribute(QVTEXT("source-name"));
      const auto size = file.attribute(QVTEXT("size"));
      const auto modified = file.attribute(QVTEXT("modified"));
      // A child that lacks one of the three is passed over, and the rest of the log still counts.
      if (!name || !size || !modified) continue;
      files.push_back(ToUtf8(*name) + " " + std::to_string(qvapi::LeadingInteger(*size)) + " " +
                      ToUtf8(*modified));
    }
  }
  if (!folders.contains("\\|")) return std::nullopt;
  return folders;
}

// Adds ready-made situations to the shared fixture. Unless a test swaps or replaces them, item 1
// is the PC folder "pc" and item 2 the phone's C:\Data.
class FolderSyncTest : public SyncTest {
 protected:
  // Takes a single file or a folder with all its contents, and does nothing when the path is
  // absent.
  void RemoveFromPc(const char* path) { std::filesystem::remove_all(sandbox_.root() / path); }
  bool PcHas(const char* path) { return exists(sandbox_.root() / path); }

  // One of each case for a first run: a.txt and Music\b.mp3 on the PC alone, p.txt on the phone
  // alone, same.txt alike in content and time, and c.txt different on the two sides. The resolver
  // answers 1, so the PC's c.txt wins, and it stays registered for the test's later runs.
  void SynchronizeMixedFolders() {
    PutPcFile("pc/a.txt", "a", kNoon);
    PutPcFile("pc/Music/b.mp3", "b", kLater);
    PutPcFile("pc/same.txt", "same", kNoon);
    PutPcFile("pc/c.txt", "from the PC", kNoon);
    PutPhoneFile("C:\\Data\\p.txt", "p");
    PutPhoneFile("C:\\Data\\same.txt", "same", {.modified = kNoon});
    PutPhoneFile("C:\\Data\\c.txt", "from the phone");
    FolderSyncRegisterConflictResolver(session_, FOLDERSYNC_REGISTER, Answer<1>);
    // A fatal assertion leaves only this helper, and the calling test goes on after it.
    ASSERT_EQ(Synchronize(), QV_OK);
  }

  // Item 1 becomes the PC folder, item 2 the phone folder.
  void UseRoots(std::string_view pc_folder, const WCHAR* phone_folder) {
    // The old handles are closed first, because the create calls below overwrite the members that
    // hold them.
    FolderSyncItemClose(item_1_);
    FolderSyncItemClose(item_2_);
    FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_COMPUTER, nullptr,
                         MakePcFolder(pc_folder).c_str(), &item_1_);
    FolderSyncItemCreate(session_, FOLDERSYNC_ITEM_DEVICE, kDeviceId, phone_folder, &item_2_);
  }

  // Expects the state that SynchronizeMixedFolders leaves. The phone loses Music and gets a new
  // a.txt, while p.txt goes from both sides, which leaves nothing to carry over for it but still
  // something to tally.
  void ChangeBothSides() {
    phone_files().DeleteFolder(QVTEXT("C:\\Data\\Music"));
    PutPhoneFile("C:\\Data\\a.txt", "edited");
    phone_files().Delete(QVTEXT("C:\\Data\\p.txt"));
    RemoveFromPc("pc/p.txt");
  }
};

TEST_F(FolderSyncTest, FirstRunMergesAndTheSecondFindsNothingToDo) {
  SynchronizeMixedFolders();
  // The tallies follow the set-up: one file alike (same.txt), three new (a.txt, b.mp3 and p.txt),
  // one conflict (c.txt), one folder on both sides (the root) and one new folder (Music).
  EXPECT_EQ(counts(), (Counts{44, 1, 3, 0, 1, 0, 1, 1, 0, 0, 0}));
  EXPECT_THAT(Heard(), ElementsAre("update \\c.txt side 1 at 22", "create \\Music\\ side 1 at 34",
                                   "create \\Music\\b.mp3 side 1 at 45",
                                   "create \\a.txt side 1 at 57", "create \\p.txt side 2 at 68"));
  // PcTree and PhoneTree include the log, unlike Pc and Phone, so this also shows that both sides
  // hold the same log.
  EXPECT_EQ(PcTree("pc"), PhoneTree("C:\\Data"));
  EXPECT_EQ(Phone().at("c.txt"), "from the PC");

  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), IsEmpty());
  // All five files and both folders are now alike, c.txt among them, since its conflict was
  // settled by the first run.
  EXPECT_EQ(counts(), (Counts{44, 5, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
  EXPECT_THAT(ValuesOf(FOLDERSYNC_NOTIFY_READING_LOG), ElementsAre(0, 0, 3, 7, 7, 10, 15, 15));
}

TEST_F(FolderSyncTest, DeletionsAndEditsAreCarriedOver) {
  SynchronizeMixedFolders();
  ChangeBothSides();
  const FileTree before = PcTree("pc");
  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY), QV_OK);
  // With the log, same.txt and c.txt are unchanged, a.txt is an update, and b.mp3 and p.txt are
  // deletions, p.txt although it is gone from both sides. Music is the one deleted folder.
  EXPECT_EQ(counts(), (Counts{44, 2, 0, 1, 0, 2, 1, 0, 0, 0, 1}));
  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY | FOLDERSYNC_IGNORE_LOG), QV_OK);
  // Without the log the same trees read differently: b.mp3 and Music seem new on the PC, a.txt is
  // a conflict because nothing tells which side changed, and p.txt, which is on neither side, is
  // not known at all.
  EXPECT_EQ(counts(), (Counts{44, 2, 1, 0, 1, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(PcTree("pc"), before);

  // The changes are carried out this time, but the old log stays in place untouched, as the last
  // check shows. The file goes before its folder, which has to be empty to be deleted.
  ASSERT_EQ(Synchronize(FOLDERSYNC_NO_LOG), QV_OK);
  EXPECT_THAT(Heard(), ElementsAre(StartsWith("delete \\Music\\b.mp3 side 2"),
                                   "delete \\Music\\ side 2 at 57", "update \\a.txt side 2 at 68"));
  EXPECT_EQ(Pc(), Phone());
  EXPECT_FALSE(PcHas("pc/Music"));
  EXPECT_EQ(PcTree("pc").at(LogName()), before.at(LogName()));
}

TEST_F(FolderSyncTest, PreDeleteAnswerCanCancelTheRun) {
  SynchronizeMixedFolders();
  ChangeBothSides();
  const FileTree pc = PcTree("pc"), phone = PhoneTree("C:\\Data");
  // Deletions come before updates, so the question about b.mp3 is put before the phone's a.txt is
  // copied. Cancelling there leaves both trees as they were, their logs included.
  FolderSyncItemRegisterFilePreDeleteCallback(item_1_, FOLDERSYNC_REGISTER,
                                              Answer<FOLDERSYNC_CANCEL_RUN>);
  EXPECT_EQ(Synchronize(), QV_ERR_CANCELLED);
  Heard(FOLDERSYNC_NOTIFY_DELETE_CANCELLED, 0);
  EXPECT_EQ(PcTree("pc"), pc);
  EXPECT_EQ(PhoneTree("C:\\Data"), phone);
}

// An answer that names no rule deletes, whatever its value: 0x81000001 was once taken for the
// call-out's failure, which keeps the file and reports it.
TEST_F(FolderSyncTest, PreDeleteAnswerThatNamesNoRuleDeletes) {
  PutPcFile("pc/gone.txt", "gone", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  phone_files().Delete(QVTEXT("C:\\Data\\gone.txt"));
  Heard();
  FolderSyncItemRegisterFilePreDeleteCallback(item_1_, FOLDERSYNC_REGISTER, Answer<0x81000001>);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), Not(Contains(StartsWith("file failed"))));
  EXPECT_FALSE(PcHas("pc/gone.txt"));
}

// The first letter of a file's name picks the answer: "skip" is kept silently, "report" is kept
// and reported, and "throw" raises an exception. Two reports are expected, so the exception counts
// as keep and report. For a folder that same answer does not hold: Empty is deleted.
TEST_F(FolderSyncTest, PreDeleteInterfaceSavesFilesButCannotReportAFolder) {
  struct : IFolderSyncPreDelete {
    DWORD QVCALL FilePreDelete(FOLDERSYNC_FILE_ENTRY* file) override {
      BSTR path = nullptr;
      // The path is built for the other item, so it tells where the file used to be on the phone.
      // The string belongs to the caller and is given back two lines on.
      EXPECT_EQ(FolderSyncItemGetAbsolutePath(other_item, file, &path), QV_OK);
      asked.push_back(ToUtf8(path));
      FolderSyncItemFreeBuffer(&path);
      if (file->name[0] == 't') throw std::runtime_error("a broken call-out");
      return file->name[0] == 's' ? FOLDERSYNC_SKIP : FOLDERSYNC_SKIP_AND_REPORT;
    }
    DWORD QVCALL FolderPreDelete(FOLDERSYNC_FOLDER_ENTRY*) override {
      return FOLDERSYNC_SKIP_AND_REPORT;
    }
    FOLDERSYNC_ITEM other_item;
    Lines asked;
  } call_out;
  // The struct sets no value for this member itself, so it must be filled in before a run can call
  // FilePreDelete.
  call_out.other_item = item_2_;
  for (const char* name : {"report", "skip", "throw"}) PutPcFile(std::string("pc/F/") + name, name);
  MakePcFolder("pc/Empty");
  ASSERT_EQ(Synchronize(), QV_OK);
  phone_files().DeleteFolder(QVTEXT("C:\\Data\\F"));
  phone_files().DeleteFolder(QVTEXT("C:\\Data\\Empty"));
  // Registered as a folder call-out, the object is asked about files too, as its list of paths
  // shows.
  FolderSyncItemRegisterFolderPreDeleteIF(item_1_, FOLDERSYNC_REGISTER, &call_out);

  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), Contains(StartsWith("file failed")).Times(2));
  EXPECT_THAT(call_out.asked, Contains("\\\\C:\\Data\\F\\skip"));
  EXPECT_FALSE(PcHas("pc/Empty"));
  ASSERT_EQ(Synchronize(), QV_OK);
  // The three kept files left the log when their deletion was refused, so the next run takes them
  // for new files of the PC and copies them to the phone again.
  EXPECT_EQ(Phone().size(), 3u);
}

TEST_F(FolderSyncTest, UnresolvedConflictStaysAConflict) {
  PutPcFile("pc/c.txt", "c", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  PutPcFile("pc/c.txt", "on the PC", kLater);
  PutPhoneFile("C:\\Data\\c.txt", "on the phone");
  // An unsettled conflict is not written to the log as agreed, so every further run finds it again
  // and both versions stay where they are.
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(Synchronize(), QV_OK);
    EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Pc().at("c.txt") + Phone().at("c.txt"), "on the PCon the phone");
  }

  struct : IFolderSyncConflictResolver {
    DWORD QVCALL Resolve(FOLDERSYNC_FILE_ENTRY* first, FOLDERSYNC_FILE_ENTRY* second) override {
      // "on the PC" has 9 bytes and "on the phone" 12, so 9 > 12 is false, the answer is 2, and
      // the phone's version replaces the PC's.
      return first->file_size > second->file_size ? 1 : 2;
    }
  } larger_wins;
  // A callback that answers 0 settles nothing, which leaves the decision to the interface
  // registered beside it.
  FolderSyncRegisterConflictResolver(session_, FOLDERSYNC_REGISTER, Answer<0>);
  FolderSyncRegisterConflictResolverIF(session_, FOLDERSYNC_REGISTER, &larger_wins);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), ElementsAre("update \\c.txt side 2 at 40"));
  EXPECT_EQ(Pc().at("c.txt"), "on the phone");
}

// A call-out that throws ends the run with the code of what it threw, and nothing is copied.
TEST_F(FolderSyncTest, ConflictResolverThatThrowsEndsTheRun) {
  PutPcFile("pc/c.txt", "c", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  PutPcFile("pc/c.txt", "on the PC", kLater);
  PutPhoneFile("C:\\Data\\c.txt", "on the phone");
  struct Throwing : IFolderSyncConflictResolver {
    explicit Throwing(std::function<void()> raise) : raise(std::move(raise)) {}
    DWORD QVCALL Resolve(FOLDERSYNC_FILE_ENTRY*, FOLDERSYNC_FILE_ENTRY*) override {
      raise();
      // Reached only if raise returns. The PC's version would then win, and the check of the
      // phone's file below would fail.
      return 1;
    }
    std::function<void()> raise;
  };
  struct Case {
    std::function<void()> raise;
    QVRESULT expected;
  };
  std::vector<Case> cases = {
      {[] { throw std::bad_alloc(); }, QV_ERR_OUT_OF_MEMORY},
      {[] { throw std::runtime_error("a broken call-out"); }, QV_ERR_FAILED},
  };
  for (auto& [name, raise] : StructuredExceptions()) cases.push_back({raise, QV_ERR_FAILED});
  FolderSyncRegisterConflictResolver(session_, FOLDERSYNC_REGISTER, Answer<0>);
  for (const auto& [raise, expected] : cases) {
    Throwing resolver(raise);
    ASSERT_EQ(FolderSyncRegisterConflictResolverIF(session_, FOLDERSYNC_REGISTER, &resolver),
              QV_OK);
    EXPECT_EQ(Synchronize(), expected);
    // The resolver lives for one round of the loop, so it must be unregistered before it is
    // destroyed, or the session would go on calling a dead object. The conflict itself survives
    // each failed run, so the next case meets the same one.
    ASSERT_EQ(FolderSyncRegisterConflictResolverIF(session_, FOLDERSYNC_UNREGISTER, &resolver),
              QV_OK);
    EXPECT_EQ(Pc().at("c.txt"), "on the PC");
    EXPECT_EQ(Phone().at("c.txt"), "on the phone");
  }
}

// Each round raises one kind of structured exception from three call-outs in turn. From the file
// filter it ends the run, from a notification callback it changes nothing, and from a pre-delete
// call-out it keeps the file.
TEST_F(FolderSyncTest, StructuredExceptionInACallOutIsItsAnswer) {
  int round = 0;
  for (const auto& [name, raise] : StructuredExceptions()) {
    SCOPED_TRACE(name);
    raising = &raise;
    // A new name for each round, since the filter's check needs a file that has never reached the
    // phone.
    const std::string file = "f" + std::to_string(round++) + ".txt";
    PutPcFile("pc/" + file, "on the PC", kNoon);

    ASSERT_EQ(FolderSyncRegisterFileFilter(session_, FOLDERSYNC_REGISTER, Raise<void*, void*>),
              QV_OK);
    EXPECT_EQ(Synchronize(), QV_ERR_FAILED);
    EXPECT_FALSE(PhoneFile("C:\\Data\\" + file));
    // Unregistered before the next step, or the filter would end that run as well. The same
    // function must be named again to take it out.
    FolderSyncRegisterFileFilter(session_, FOLDERSYNC_UNREGISTER, Raise<void*, void*>);

    // The others hear all the same.
    const auto listener = Raise<FOLDERSYNC_HANDLE, DWORD, DWORD, void*>;
    ASSERT_EQ(FolderSyncRegisterNotificationCallback(session_, FOLDERSYNC_REGISTER, listener),
              QV_OK);
    EXPECT_EQ(Synchronize(), QV_OK);
    Heard();
    FolderSyncRegisterNotificationCallback(session_, FOLDERSYNC_UNREGISTER, listener);
    EXPECT_EQ(PhoneFile("C:\\Data\\" + file), "on the PC");

    // As if it had answered that the file must stay.
    phone_files().Delete(qvapi::FromUtf8("C:\\Data\\" + file));
    FolderSyncItemRegisterFilePreDeleteCallback(item_1_, FOLDERSYNC_REGISTER,
                                                Raise<FOLDERSYNC_ITEM, void*>);
    EXPECT_EQ(Synchronize(), QV_OK);
    FolderSyncItemRegisterFilePreDeleteCallback(item_1_, FOLDERSYNC_UNREGISTER,
                                                Raise<FOLDERSYNC_ITEM, void*>);
    EXPECT_TRUE(PcHas(("pc/" + file).c_str()));
  }
}

// Both disks take the two for one name, so a copy either way would replace the other file.
TEST_F(FolderSyncTest, NamesThatDifferInTheCaseOfAnyLetterAreOneFile) {
  PutPcFile("pc/Ä.txt", "on the PC", kNoon);
  PutPhoneFile("C:\\Data\\ä.txt", "on the phone");
  // Comparing names by folding A to Z alone would see two files here and copy each over the other.
  // Taken as one file with two contents and no log, the pair is a conflict that nobody settles, so
  // nothing is copied.
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), (FileTree{{"Ä.txt", "on the PC"}}));
  EXPECT_EQ(Phone(), (FileTree{{"ä.txt", "on the phone"}}));
}

TEST_F(FolderSyncTest, NewPhoneFileSurvivesTheDeletionOfItsFolder) {
  PutPcFile("pc/Music/b.mp3", "b");
  ASSERT_EQ(Synchronize(), QV_OK);
  RemoveFromPc("pc/Music");
  PutPhoneFile("C:\\Data\\Music\\new.mp3", "new");
  ASSERT_EQ(Synchronize(), QV_OK);
  // One new file, new.mp3, and one deleted, b.mp3. The folder Music is tallied as deleted although
  // the phone refuses it while new.mp3 is inside, so the tallies tell what the comparison planned
  // rather than what succeeded. Copying new.mp3 then creates Music on the PC again.
  EXPECT_EQ(counts(), (Counts{44, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1}));
  EXPECT_THAT(Heard(), Contains("folder failed \\\\C:\\Data\\Music\\"));
  EXPECT_EQ(Pc(), (FileTree{{"Music/new.mp3", "new"}}));
  EXPECT_EQ(Phone(), Pc());
}

TEST_F(FolderSyncTest, HostileNamesNeverLeaveThePcFolder) {
  // The phone stores the file under one name and reports it under another, so the library sees
  // whatever name the test chooses.
  PutPhoneFile("C:\\Data\\x", "x", {.reported_name = QVTEXT("..\\x")});
  PutPhoneFile("C:\\Data\\up\\y.txt", "y");
  phone_files().SetDetails(QVTEXT("C:\\Data\\up"), {.reported_name = QVTEXT("..")});
  // The folder claims 1,073,741,824 files but holds a handful. A count that large, multiplied by
  // 4, wraps to zero in 32 bits, so the listing must go by the entries that really come.
  phone_files().SetDetails(QVTEXT("C:\\Data"), {.reported_file_count = 0x40000000});
  // NUL is a device name on Windows, and an extension does not make it an ordinary file name.
  PutPhoneFile("C:\\Data\\device", "d", {.reported_name = QVTEXT("nul.txt")});
  PutPhoneFile("C:\\Data\\ok.txt", "ok");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), Contains(StartsWith("file failed")).Times(3));
  EXPECT_THAT(Heard(), Contains(StartsWith("folder failed")).Times(1));
  EXPECT_EQ(Pc(), (FileTree{{"ok.txt", "ok"}}));
  // Had ".." been followed, these two files would have landed one level above the pc folder.
  EXPECT_FALSE(PcHas("x") || PcHas("y.txt"));

  // "OK.TXT" and "ok.txt" in one listing are a single name on the PC. Neither can be preferred, so
  // the run ends instead of failing one file.
  PutPhoneFile("C:\\Data\\twin", "twin", {.reported_name = QVTEXT("OK.TXT")});
  EXPECT_EQ(Synchronize(), QV_ERR_ALREADY_EXISTS);
}

TEST_F(FolderSyncTest, OneWayRunRestoresWhatThePhoneLostAndLeavesItsOwnFiles) {
  PutPcFile("pc/x/y/f.txt", "f");
  ASSERT_EQ(Synchronize(), QV_OK);
  phone_files().DeleteFolder(QVTEXT("C:\\Data\\x\\y"));
  phone_files().DeleteFolder(QVTEXT("C:\\Data\\x"));
  PutPhoneFile("C:\\Data\\own.txt", "own");
  ASSERT_EQ(Synchronize(FOLDERSYNC_ONE_WAY), QV_OK);
  // f.txt is the one new file. The two folders that the phone lost are tallied with the root as
  // three existing folders, not as new ones, and the phone's own.txt appears in no tally.
  EXPECT_EQ(counts(), (Counts{44, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0}));
  EXPECT_THAT(Heard(), ElementsAre("create \\x\\y\\f.txt side 1 at 60"));
  EXPECT_EQ(Phone(), (FileTree{{"own.txt", "own"}, {"x/y/f.txt", "f"}}));

  PutPcFile("pc/x/y/f.txt", "edited");
  ASSERT_EQ(Synchronize(FOLDERSYNC_ONE_WAY), QV_OK);
  EXPECT_THAT(Heard(), ElementsAre("update \\x\\y\\f.txt side 0 at 60"));
  // The log knows f.txt and its folders, so their loss on the PC is carried to the phone. own.txt
  // came from the phone and a one-way run never logged it, so it is neither deleted nor copied
  // back.
  RemoveFromPc("pc/x");
  ASSERT_EQ(Synchronize(FOLDERSYNC_ONE_WAY), QV_OK);
  EXPECT_EQ(Phone(), (FileTree{{"own.txt", "own"}}));
  EXPECT_THAT(Pc(), IsEmpty());
}

TEST_F(FolderSyncTest, TwoPcFoldersShareOneLogAndADamagedOneDeletesNothing) {
  UseSecondPcFolder();
  // The name itself contains the text "&amp;", so the log has to escape its ampersand once more.
  // Otherwise it would read back as "a&b", and the deletion below would not be recognised.
  PutPcFile("pc/a&amp;b", "1");
  PutPcFile("pc/kept", "2");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(PcFileTime("pc/" + LogName()), PcFileTime("other/" + LogName()));
  RemoveFromPc("other/a&amp;b");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), (FileTree{{"kept", "2"}}));

  const std::string log = *PcFile("pc/" + LogName());
  // The log ends with "</transfer-log>" and a line break, 17 characters, so cutting 9 leaves the
  // closing tag broken off at "</transf". The second text is well-formed XML but has no folder
  // listings.
  for (const std::string& damaged :
       {log.substr(0, log.size() - 9), std::string("<transfer-log/>")}) {
    // Both copies get the same bytes and the same time, so they agree with each other and only
    // their content can make them useless. The missing file is then restored instead of being
    // deleted on the other side. The run also writes a good log, which is why each round damages
    // it again.
    for (const char* side : {"pc/", "other/"}) PutPcFile(side + LogName(), damaged, kNoon);
    RemoveFromPc("other/kept");
    ASSERT_EQ(Synchronize(), QV_OK);
    EXPECT_EQ(Pc("other"), (FileTree{{"kept", "2"}}));
  }
}

// Copiers keep a file's time, so both copies of the log still agree with each other.
TEST_F(FolderSyncTest, LogCopiedIntoANewFolderDeletesNothing) {
  PutPcFile("pc/a.txt", "a", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  PutPcFile("fresh/" + LogName(), *PcFile("pc/" + LogName()), PcFileTime("pc/" + LogName()));
  // The log names the roots it was made for, and "fresh" is not among them, so it gives no history
  // here. If it did, a.txt would seem deleted on the PC and would be removed from the phone.
  UseRoots("fresh", QVTEXT("C:\\Data"));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Phone(), (FileTree{{"a.txt", "a"}}));
  EXPECT_EQ(Pc("fresh"), Phone());
}

// The parent's log lists song.mp3 directly under its root. Read as the log of Sub, it would say
// that the PC's Sub had lost song.mp3 and have the phone's file of that name deleted. Both copies
// agree in bytes and time, so the roots recorded inside are what tells them apart.
TEST_F(FolderSyncTest, LogOfTheParentPairingInASubFolderDeletesNothing) {
  PutPcFile("pc/song.mp3", "the PC's", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  const std::string log = *PcFile("pc/" + LogName());
  PutPcFile("pc/Sub/" + LogName(), log, kNoon);
  PutPhoneFile("C:\\Data\\Sub\\" + LogName(), log, {.modified = kNoon});
  PutPhoneFile("C:\\Data\\Sub\\song.mp3", "the phone's");
  UseRoots("pc/Sub", QVTEXT("C:\\Data\\Sub"));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(PhoneFile("C:\\Data\\Sub\\song.mp3"), "the phone's");
  EXPECT_EQ(PcFile("pc/Sub/song.mp3"), "the phone's");
}

// XML holds no U+FFFF, not even as a reference: the log once wrote the reference's text instead.
TEST_F(FolderSyncTest, NameThatXmlCannotHoldIsLeftOutBesideItsLiteralTwin) {
  const std::string odd = "x\xEF\xBF\xBFy.txt";  // U+FFFF
  PutPcFile("pc/" + odd, "odd");
  PutPhoneFile("C:\\Data\\" + odd + "2", "odd on the phone");
  ASSERT_EQ(Synchronize(), QV_OK);
  // The phone's file has an extra "2" in its name, so each side holds an odd file that the other
  // lacks. Both are reported, stay where they are, and do not stop the run.
  EXPECT_THAT(Heard(), UnorderedElementsAre("file failed " + ToUtf8(PcPath("pc")) + "\\" + odd,
                                            "file failed \\\\C:\\Data\\" + odd + "2"));
  EXPECT_EQ(Pc(), (FileTree{{odd, "odd"}}));
  EXPECT_EQ(Phone(), (FileTree{{odd + "2", "odd on the phone"}}));

  // An ordinary name that happens to spell out the reference. It is copied as usual and must not
  // be mixed up with the odd file beside it.
  PutPcFile("pc/x&#xFFFF;y.txt", "twin");
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), (FileTree{{odd, "odd"}, {"x&#xFFFF;y.txt", "twin"}}));
  EXPECT_EQ(Phone(), (FileTree{{odd + "2", "odd on the phone"}, {"x&#xFFFF;y.txt", "twin"}}));
}

// Logs move between versions of the library both ways. Today's log adds to the previous form only
// the roots, as attributes of transfer-details, which the previous reader never reads; a log of
// the previous form is read as before, as one without roots.
TEST_F(FolderSyncTest, LogKeepsItsBytesAndIsReadFromThem) {
  PutPcFile("pc/a&b'c.txt", "1", kNoon);
  PutPcFile("pc/Music/\xC3\xA9t\xC3\xA9.mp3", "four", kLater);
  PutPcFile("pc/Empty/Deeper/x", "", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  // The log is compared byte for byte. Folders come level by level, so Deeper follows Music
  // although it lies inside Empty; the ampersand is escaped but the apostrophe is not; and times
  // are in UTC, noon of 1 March 2009 giving 20090301T120000Z.
  const std::string log =
      "<?xml version=\"1.0\"?>\r\n<transfer-log><transfer-details root-1=\"" +
      ToUtf8(PcPath("pc")) +
      "\" root-2=\"\\\\C:\\Data\\\"/><folder-listings>"
      "<folder-listing folder-location=\"\\\" folder-name=\"\">"
      "<file source-name=\"a&amp;b'c.txt\" size=\"1\" modified=\"20090301T120000Z\"/>"
      "</folder-listing><folder-listing folder-location=\"\\\" folder-name=\"Empty\"/>"
      "<folder-listing folder-location=\"\\\" folder-name=\"Music\">"
      "<file source-name=\"\xC3\xA9t\xC3\xA9.mp3\" size=\"4\" modified=\"20400301T120000Z\"/>"
      "</folder-listing><folder-listing folder-location=\"\\Empty\\\" folder-name=\"Deeper\">"
      "<file source-name=\"x\" size=\"0\" modified=\"20090301T120000Z\"/></folder-listing>"
      "</folder-listings></transfer-log>\r\n";
  EXPECT_EQ(PcFile("pc/" + LogName()), log);
  EXPECT_EQ(PhoneFile("C:\\Data\\" + LogName()), log);
  const std::map<std::string, std::vector<std::string>> as_before = {
      {"\\|", {"a&b'c.txt 1 20090301T120000Z"}},
      {"\\|Empty", {}},
      {"\\|Music", {"\xC3\xA9t\xC3\xA9.mp3 4 20400301T120000Z"}},
      {"\\Empty\\|Deeper", {"x 0 20090301T120000Z"}},
  };
  EXPECT_EQ(ReadAsBefore(*PcFile("pc/" + LogName())), as_before);
  EXPECT_EQ(ReadAsBefore(*PhoneFile("C:\\Data\\" + LogName())), as_before);

  // An older log, without its roots, which wrote U+FFFF as the text of its reference.
  const size_t details = log.find("<transfer-details");
  const std::string older =
      log.substr(0, details) + "<transfer-details/>" + log.substr(log.find("<folder-listings>"));
  // Unescaped, the entry reads "x&#xFFFF;y.txt", 4 bytes, at noon: exactly the PC file "twin" that
  // is put in place below. Believing it would make that file look deleted on the phone.
  const std::string odd_entry =
      "<file source-name=\"x&amp;#xFFFF;y.txt\" size=\"4\" modified=\"20090301T120000Z\"/>";
  const std::string with_odd_entry = std::string(older).insert(older.find("<file "), odd_entry);
  PutPcFile("pc/" + LogName(), with_odd_entry, kNoon);
  PutPhoneFile("C:\\Data\\" + LogName(), with_odd_entry, {.modified = kNoon});
  PutPcFile("pc/x&#xFFFF;y.txt", "twin", kNoon);
  phone_files().Delete(QVTEXT("C:\\Data\\a&b'c.txt"));
  ASSERT_EQ(Synchronize(), QV_OK);
  // The two unchanged files are the .mp3 and x, and the four folders are the root, Empty, Music
  // and Deeper. The twin is new despite its entry in the log, while a&b'c.txt is deleted, which
  // shows that the rest of the older log still serves as history.
  EXPECT_EQ(counts(), (Counts{44, 2, 1, 0, 0, 1, 4, 0, 0, 0, 0}));
  EXPECT_FALSE(PcFile("pc/a&b'c.txt"));
  EXPECT_EQ(PhoneFile("C:\\Data\\x&#xFFFF;y.txt"), "twin");
}

// With a previous listing, a root that lists as empty would have the run delete all it held.
TEST_F(FolderSyncTest, PcRootAwayDuringTheRunEndsItAndDeletesNothing) {
  PutPhoneFile("C:\\Data\\a.txt", "a");
  PutPhoneFile("C:\\Data\\Sub\\b.txt", "b");
  // With the phone as item 1 its folder is listed first, so holding that listing leaves time to
  // move the PC folder before its turn.
  std::swap(item_1_, item_2_);
  ASSERT_EQ(Synchronize(), QV_OK);
  const FileTree phone = PhoneTree("C:\\Data");

  // Away while the phone is listed, and not back.
  {
    // Locals are destroyed in reverse order, so the gate goes first and frees the run, and only
    // then does the future's destructor wait for it. Declared the other way round, leaving the
    // block early could wait for ever.
    std::future<QVRESULT> run;  // Waited for once the gate has let it go.
    qvsim::Gate gate = On("VEXUGetFolderListing").Hold();
    run = std::async(std::launch::async, [&] { return Synchronize(); });
    gate.AwaitArrival();
    std::filesystem::rename(sandbox_.root() / "pc", sandbox_.root() / "away");
    gate.Release();
    EXPECT_EQ(run.get(), QV_ERR_PATH_NOT_FOUND);
    EXPECT_EQ(PhoneTree("C:\\Data"), phone);
    std::filesystem::rename(sandbox_.root() / "away", sandbox_.root() / "pc");
    EXPECT_EQ(Pc(), Phone());
  }

  // Another folder in the root's place, listed against the root's log, would seem to have lost all.
  std::future<QVRESULT> run;
  qvsim::Gate gate = On("VEXUGetFolderListing").Hold();
  run = std::async(std::launch::async, [&] { return Synchronize(); });
  gate.AwaitArrival();
  // PutPcFile creates a new "pc" at the old path, this time without a log. The path exists again,
  // so only a check that it is still the same folder can end the run.
  std::filesystem::rename(sandbox_.root() / "pc", sandbox_.root() / "away");
  PutPcFile("pc/other.txt", "o");
  gate.Release();
  EXPECT_EQ(run.get(), QV_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(PhoneTree("C:\\Data"), phone);
}

// Away while the phone is listed, and back as soon as the run has taken in the PC's listing: the
// return must not make the absence look like the deletion of all that the root holds, nor lose the
// edit on the phone. The return can only come once the absent root has been listed.
TEST_F(FolderSyncTest, PcRootAwayAndBackDuringTheListingsEndsTheRunAndLosesNothing) {
  std::swap(item_1_, item_2_);  // The phone is listed first.
  PutPcFile("pc/a.txt", "a", kNoon);
  PutPcFile("pc/Sub/b.txt", "b", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  PutPhoneFile("C:\\Data\\a.txt", "the phone's edit", {.modified = kLater});
  const FileTree phone = Phone();
  const FileTree pc = Pc();

  const auto away = sandbox_.root() / "away";
  const auto root = sandbox_.root() / "pc";
  bool came_back = false;
  struct : IFolderSyncFileFilter {
    DWORD QVCALL Filter(FOLDERSYNC_FILE_ENTRY*) override { return 0; }
    DWORD QVCALL FilterFolder(FOLDERSYNC_FOLDER_ENTRY* folder) override {
      // The root is the folder without a parent, and the owner tells whose root it is. Being asked
      // about the PC's root means that its listing has been taken in, which is the moment to bring
      // the folder back.
      if (folder->owner == pc_item && !folder->parent) bring_back();
      return 0;
    }
    void* pc_item;
    std::function<void()> bring_back;
  } filter;
  // The items were swapped above, so the PC folder is item 2.
  filter.pc_item = item_2_;
  filter.bring_back = [&] {
    if (!came_back && exists(away)) std::filesystem::rename(away, root);
    came_back = true;
  };
  FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_REGISTER, &filter);
  On("VEXUGetFolderListing").Run([&](const qvsim::Call&) { std::filesystem::rename(root, away); });
  EXPECT_EQ(Synchronize(), QV_ERR_PATH_NOT_FOUND);
  // If the filter was never asked about the PC's root, the folder is still away and must return
  // before the comparisons and the last run.
  if (!came_back) std::filesystem::rename(away, root);
  FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_UNREGISTER, &filter);
  EXPECT_EQ(Phone(), phone);
  EXPECT_EQ(Pc(), pc);

  // Both logs were left as they were, so this run still has its history and carries the phone's
  // edit to the PC.
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), phone);
  EXPECT_EQ(Phone(), phone);
}

// Edits that land between the listing and the action on their file.
TEST_F(FolderSyncTest, WhatChangesDuringTheRunIsLeftAsAConflict) {
  for (const char* name : {"b.txt", "c.txt", "x.txt"})
    PutPcFile(std::string("pc/") + name, name, kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  RemoveFromPc("pc/x.txt");
  PutPhoneFile("C:\\Data\\b.txt", "the phone's edit", {.modified = kLater});
  phone_files().Delete(QVTEXT("C:\\Data\\c.txt"));
  PutPhoneFile("C:\\Data\\d.txt", "new on the phone");

  std::future<QVRESULT> run;  // Waited for once the gates have let it go.
  qvsim::Gate listing = On("VEXUGetFolderListing").Hold();
  qvsim::Gate deletion = On("VEXUDeleteFile").Hold();
  run = std::async(std::launch::async, [&] { return Synchronize(); });
  listing.AwaitArrival();  // The PC has been listed.
  // As listed, c.txt was unchanged on the PC and gone from the phone, which calls for its
  // deletion, and d.txt was new on the phone alone. Both plans are out of date from here on.
  PutPcFile("pc/c.txt", "edited after the listing", kLater);
  PutPcFile("pc/d.txt", "new on the PC");
  listing.Release();
  deletion.AwaitArrival();  // Of x.txt, which comes before the update.
  PutPcFile("pc/b.txt", "saved during the deletion", kLater);
  deletion.Release();
  ASSERT_EQ(run.get(), QV_OK);
  // The plan is tallied as made from the listings: d.txt new, b.txt updated, c.txt and x.txt
  // deleted. Only the deletion of x.txt is really carried out.
  EXPECT_EQ(counts(), (Counts{44, 0, 1, 1, 0, 2, 1, 0, 0, 0, 0}));
  EXPECT_THAT(Heard(),
              IsSupersetOf({EndsWith("pc\\b.txt"), EndsWith("pc\\c.txt"), EndsWith("\\d.txt")}));
  const FileTree mine = {{"b.txt", "saved during the deletion"},
                         {"c.txt", "edited after the listing"},
                         {"d.txt", "new on the PC"}};
  EXPECT_EQ(Pc(), mine);

  // Left out of the log, so the next run finds conflicts and a new file.
  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY), QV_OK);
  // b.txt and d.txt differ on the two sides and are conflicts, while c.txt, on the PC alone and no
  // longer logged, counts as new.
  EXPECT_EQ(counts(), (Counts{44, 0, 1, 0, 2, 0, 1, 0, 0, 0, 0}));
}

// A download is made ready beside its target, which it replaces only if that is still as listed:
// the PC's files are saved while the phone's versions come.
TEST_F(FolderSyncTest, WhatIsSavedDuringADownloadIsKept) {
  PutPcFile("pc/a.txt", "a", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  PutPhoneFile("C:\\Data\\a.txt", "the phone's edit", {.modified = kLater});
  PutPhoneFile("C:\\Data\\b.txt", "new on the phone");
  for (const char* name : {"a.txt", "b.txt"}) {
    // The rule runs while the phone is copying this very file, after the PC's side was listed and
    // before the download can take its place.
    On("VEXUCopyFile").Path(FromUtf8(name)).Run([this, name](const qvsim::Call&) {
      PutPcFile(std::string("pc/") + name, "saved during the download", kLater);
    });
  }
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}));
  // The failed update is reported by its PC path and the failed new file by its phone path.
  EXPECT_THAT(Heard(), AllOf(Contains(AllOf(StartsWith("file failed"), EndsWith("pc\\a.txt"))),
                             Contains("file failed \\\\C:\\Data\\b.txt")));
  const FileTree saved = {{"a.txt", "saved during the download"},
                          {"b.txt", "saved during the download"}};
  EXPECT_EQ(Pc(), saved);  // And nothing beside them.

  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0}));
}

// The call-out may take its time, and the file may be saved meanwhile.
TEST_F(FolderSyncTest, FileSavedWhileItsDeletionIsAskedAboutIsKept) {
  PutPcFile("pc/a.txt", "a", kNoon);
  ASSERT_EQ(Synchronize(), QV_OK);
  phone_files().Delete(QVTEXT("C:\\Data\\a.txt"));
  struct : IFolderSyncPreDelete {
    DWORD QVCALL FilePreDelete(FOLDERSYNC_FILE_ENTRY*) override {
      // The save comes before the answer, so a check of the file made before asking would miss it.
      // The library has to compare the file with its listing again after the call-out returns.
      save();
      return FOLDERSYNC_DELETE;
    }
    DWORD QVCALL FolderPreDelete(FOLDERSYNC_FOLDER_ENTRY*) override { return FOLDERSYNC_DELETE; }
    std::function<void()> save;
  } call_out;
  call_out.save = [&] { PutPcFile("pc/a.txt", "saved while asked", kLater); };
  FolderSyncItemRegisterFilePreDeleteIF(item_1_, FOLDERSYNC_REGISTER, &call_out);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), Contains(AllOf(StartsWith("file failed"), EndsWith("pc\\a.txt"))));
  EXPECT_EQ(Pc(), (FileTree{{"a.txt", "saved while asked"}}));
}

// From the phone the file fails alone, and the run goes on; between PC folders a copy that fails
// ends the run.
TEST_F(FolderSyncTest, NewFileDoesNotReplaceAHiddenOneOfItsName) {
  PutPhoneFile("C:\\Data\\a.txt", "new on the phone");
  PutPhoneFile("C:\\Data\\z.txt", "after it");
  PutPcFile("pc/a.txt", "never listed");
  // A scan passes over hidden files, so the run sees a.txt on the phone alone, although the name
  // is taken on the PC.
  SetFileAttributesW(PcPath("pc/a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // The second run shows that the failed file was not logged. A logged a.txt, missing from the
  // PC's listing, would count as deleted there and be removed from the phone.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Synchronize(), QV_OK) << run;
    EXPECT_THAT(Heard(), Contains("file failed \\\\C:\\Data\\a.txt")) << run;
    EXPECT_EQ(Pc(), (FileTree{{"a.txt", "never listed"}, {"z.txt", "after it"}})) << run;
  }
  // Carried to the PC only if the earlier runs recorded z.txt, so this shows that one failed file
  // does not keep the log from being written.
  phone_files().Delete(QVTEXT("C:\\Data\\z.txt"));  // The log was written.
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Pc(), (FileTree{{"a.txt", "never listed"}}));

  PutPcFile("other/a.txt", "new");
  UseSecondPcFolder();
  std::swap(item_1_, item_2_);
  EXPECT_EQ(Synchronize(), QV_ERR_FAILED);
  EXPECT_EQ(PcFile("pc/a.txt"), "never listed");
}

// Taking the file for the folder, the log would record the folder, and the next run delete the
// phone's.
TEST_F(FolderSyncTest, FileInTheWayOfAFolderFailsItsCreation) {
  phone_files().CreateFolders(QVTEXT("C:\\Data\\Music"));
  PutPcFile("pc/Music", "a file");
  // Run twice, because the harm would come from a log that the first run left behind.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Synchronize(), QV_ERR_FOLDER_CREATE_FAILED);
    EXPECT_TRUE(phone_files().Exists(QVTEXT("C:\\Data\\Music")));
    EXPECT_EQ(Pc(), (FileTree{{"Music", "a file"}}));
  }
}

// No scan lists a hidden or system folder: the phone's files copied into it would be logged, and
// the next run would take them for deleted on the PC and delete the phone's.
TEST_F(FolderSyncTest, HiddenFolderInTheWayOfAFolderFailsItsCreation) {
  const struct {
    const char* in_the_way;
    DWORD attributes;
  } cases[] = {
      {"pc/Music", FILE_ATTRIBUTE_HIDDEN},
      {"pc/Music", FILE_ATTRIBUTE_SYSTEM},
      {"pc/Music/Deep", FILE_ATTRIBUTE_HIDDEN},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.in_the_way << " " << row.attributes);
    PutPhoneFile("C:\\Data\\Music\\a.mp3", "a");
    PutPhoneFile("C:\\Data\\Music\\Deep\\b.mp3", "b");
    // In the last row only Deep is hidden. Its parent Music is an ordinary folder, so the obstacle
    // is met one level further down.
    MakePcFolder(row.in_the_way);
    ASSERT_TRUE(SetFileAttributesW(PcPath(row.in_the_way).c_str(), row.attributes));
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(Synchronize(), QV_ERR_FOLDER_CREATE_FAILED) << run;
      EXPECT_EQ(Phone(), (FileTree{{"Music/a.mp3", "a"}, {"Music/Deep/b.mp3", "b"}})) << run;
      // Which of the two files belongs in the blocked folder depends on the row, so both are
      // looked for there.
      EXPECT_FALSE(PcFile(std::string(row.in_the_way) + "/b.mp3")) << run;
      EXPECT_FALSE(PcFile(std::string(row.in_the_way) + "/a.mp3")) << run;
    }
    // With the attribute gone the folder is listed like any other, and the same files now go
    // through.
    SetFileAttributesW(PcPath(row.in_the_way).c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(Synchronize(), QV_OK);
    EXPECT_EQ(Pc(), (FileTree{{"Music/a.mp3", "a"}, {"Music/Deep/b.mp3", "b"}}));
    EXPECT_EQ(Phone(), Pc());
    // Empties both sides by way of the log, so that the next row starts without files.
    RemoveFromPc("pc/Music");
    ASSERT_EQ(Synchronize(), QV_OK);
    ASSERT_EQ(Phone(), FileTree());
  }
}

// Only a log that is absent or damaged means a run without history.
TEST_F(FolderSyncTest, LogCheckThatFailsOnThePhoneEndsTheRun) {
  PutPcFile("pc/a.txt", "a");
  ASSERT_EQ(Synchronize(), QV_OK);
  // Without history a.txt would look new on the phone and be copied back to the PC. Its staying
  // away after each failed check shows that the failure was not taken for an absent log.
  RemoveFromPc("pc/a.txt");
  for (const char* call : {"VEXUOpenFileSystem", "VEXUGetFileInfo"}) {
    // A failure set this way is used up by one call, so the run after the loop succeeds without
    // anything being reset.
    On(call).Fail(QV_ERR_CONNECTION_BROKEN);
    EXPECT_EQ(Synchronize(), QV_ERR_CONNECTION_BROKEN) << call;
    EXPECT_EQ(Pc(), FileTree()) << call;
  }
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Phone(), FileTree());
}

TEST_F(FolderSyncTest, FiltersAndSkipRulesKeepEntriesOut) {
  struct : IFolderSyncFileFilter {
    DWORD QVCALL Filter(FOLDERSYNC_FILE_ENTRY* file) override {
      // Any answer other than 0 leaves the file out; 2 does so just as 1 would.
      return file->name[0] == 'x' ? 2 : 0;
    }
    DWORD QVCALL FilterFolder(FOLDERSYNC_FOLDER_ENTRY* folder) override {
      // The name can be null, so it is tested before its first letter is read. Leaving a folder
      // out leaves out all that is below it, here X\Deep\a.
      return folder->name && folder->name[0] == 'X';
    }
  } filter;
  FolderSyncRegisterFileFilterIF(session_, FOLDERSYNC_REGISTER, &filter);
  FolderSyncRegisterFolderFilterIF(session_, FOLDERSYNC_REGISTER, &filter);
  // A run that was cut short can leave a new version behind under the name that it is made under.
  for (const std::string& name : Lines{"x.tmp", "X/Deep/a", "hidden", "Sub/" + LogName(),
                                       "Sub/~QVSYNC-1a-2B.tmp", "~qvsync-notes.tmp"}) {
    PutPcFile("pc/" + name, "1");
  }
  SetFileAttributesW(PcPath("pc/hidden").c_str(), FILE_ATTRIBUTE_SYSTEM);
  PutPhoneFile("C:\\Data\\locked", "1", {.attributes = 0x400});
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Phone(),
            (FileTree{{"locked", "1"}, {"Sub/" + LogName(), "1"}, {"~qvsync-notes.tmp", "1"}}));
  EXPECT_FALSE(PcHas("pc/locked"));

  FolderSyncRegisterFileFilter(session_, FOLDERSYNC_REGISTER, Answer<FOLDERSYNC_LEAVE_OUT>);
  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY), QV_OK);
  // No file is left to compare, and the two folders are the root and Sub, since X is still kept
  // out by the folder filter.
  EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
}

TEST_F(FolderSyncTest, FailedCopyIsReportedAndTriedAgainAndAFailedListingEndsTheRun) {
  PutPcFile("pc/a.txt", "a");
  On("VEXUCopyFile").Fail(QV_ERR_DEVICE_MEMORY_LOW);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), Contains(StartsWith("file failed")));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Phone(), (FileTree{{"a.txt", "a"}}));

  On("VEXUGetFolderListing").Fail(QV_ERR_CONNECTION_BROKEN);
  EXPECT_EQ(Synchronize(), QV_ERR_CONNECTION_BROKEN);
  // Nothing remains to be copied at this point, so the write that fails is that of the log, and
  // its error is the run's result.
  On("VEXUWriteFile").Fail(QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(Synchronize(), QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(Pc(), Phone());
}

// A version that could not be copied is in no log: were the file's previous entry kept, a later
// deletion of the other side's old copy would take the edit along. The next runs find both sides
// changed, or the file on one side only, and keep every version.
TEST_F(FolderSyncTest, FailedUpdateLeavesTheLogSoNoLaterRunLosesTheEdit) {
  const struct {
    const char* name;
    bool edited_on_pc;
    QVRESULT error;
    bool old_copy_deleted;  // Else two runs follow, each with the conflict.
  } cases[] = {
      {"up.txt", true, QV_ERR_DEVICE_MEMORY_LOW, true},
      {"down.txt", false, QV_ERR_CONNECTION_BROKEN, true},
      {"again_up.txt", true, QV_ERR_DEVICE_MEMORY_LOW, false},
      {"again_down.txt", false, QV_ERR_CONNECTION_BROKEN, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string on_pc = std::string("pc/") + row.name;
    const std::string on_phone = std::string("C:\\Data\\") + row.name;
    PutPcFile(on_pc, "old", kNoon);
    ASSERT_EQ(Synchronize(), QV_OK);
    const std::string edit = row.edited_on_pc ? "the PC's edit" : "the phone's edit";
    if (row.edited_on_pc) {
      PutPcFile(on_pc, edit, kLater);
    } else {
      PutPhoneFile(on_phone, edit, {.modified = kLater});
    }
    On("VEXUCopyFile").Fail(row.error);
    ASSERT_EQ(Synchronize(), QV_OK);
    EXPECT_THAT(Heard(), Contains(AllOf(StartsWith("file failed"), EndsWith(row.name))));

    if (row.old_copy_deleted) {
      row.edited_on_pc ? phone_files().Delete(FromUtf8(on_phone)) : RemoveFromPc(on_pc.c_str());
      ASSERT_EQ(Synchronize(), QV_OK);
      EXPECT_EQ(Pc(), (FileTree{{row.name, edit}}));
      EXPECT_EQ(Phone(), Pc());
    } else {
      for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Synchronize(), QV_OK);
        EXPECT_EQ(counts(), (Counts{44, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0})) << run;
        // The PC's text comes first in the sum, so the order tells which side holds the edit and
        // which the old version.
        EXPECT_EQ(Pc().at(row.name) + Phone().at(row.name),
                  row.edited_on_pc ? edit + "old" : "old" + edit);
      }
    }
    // Removes the file from both sides and lets a run record that, so that the next row's tallies
    // count its own file alone.
    RemoveFromPc(on_pc.c_str());
    phone_files().Delete(FromUtf8(on_phone));
    ASSERT_EQ(Synchronize(), QV_OK);
  }
}

// Whether a new file is on the phone already is a question about that file alone.
TEST_F(FolderSyncTest, NewFileThatThePhoneCannotLookUpFailsAloneAndIsTriedAgain) {
  PutPcFile("pc/a.txt", "a");
  PutPcFile("pc/b.txt", "b");
  // The path matters: the phone's log is looked up with the same call, and a failure there would
  // end the whole run.
  On("VEXUGetFileInfo").Path(QVTEXT("a.txt")).Fail(QV_ERR_FILE_BUSY);
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_THAT(Heard(), Contains(AllOf(StartsWith("file failed"), EndsWith("pc\\a.txt"))));
  EXPECT_EQ(Phone(), (FileTree{{"b.txt", "b"}}));
  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(Phone(), Pc());
}

TEST_F(FolderSyncTest, TimesASecondApartAreEqualExceptAcrossTheHour) {
  // 10:30:59 and 10:31:00 are a second apart and count as equal, although the minute differs.
  // 10:59:59 and 11:00:00 are just as close but lie in different hours, so that pair is a
  // conflict, there being no log to tell which side changed.
  PutPcFile("pc/same", "1", UtcTime(2009, 3, 1, 10, 30, 59));
  PutPhoneFile("C:\\Data\\same", "1", {.modified = UtcTime(2009, 3, 1, 10, 31, 0)});
  PutPcFile("pc/different", "1", UtcTime(2009, 3, 1, 10, 59, 59));
  PutPhoneFile("C:\\Data\\different", "1", {.modified = UtcTime(2009, 3, 1, 11)});
  ASSERT_EQ(Synchronize(FOLDERSYNC_COMPARE_ONLY), QV_OK);
  EXPECT_EQ(counts(), (Counts{44, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0}));
}

// A phone's clock runs from 1970 to 2106, so a PC time outside reaches it as the nearest that it
// holds. That makes no file look changed: a run with nothing to do changes nothing.
TEST_F(FolderSyncTest, TimesThatThePhoneCannotHoldChangeNothing) {
  const FILETIME early = UtcTime(1960, 6, 1, 12);
  const FILETIME late = UtcTime(2200, 6, 1, 12);
  PutPcFile("pc/early.txt", "early", early);
  PutPcFile("pc/late.txt", "late", late);
  ASSERT_EQ(Synchronize(), QV_OK);
  // Two runs with the log compare each side with its recorded time, and the last, without it,
  // compares the two sides directly. In both ways 1960 and 2200 must match what the phone was able
  // to store.
  for (const DWORD flags : {0u, 0u, unsigned{FOLDERSYNC_IGNORE_LOG}}) {
    ASSERT_EQ(Synchronize(flags), QV_OK);
    EXPECT_EQ(counts(), (Counts{44, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0})) << flags;
    EXPECT_EQ(PcFileTime("pc/early.txt"), early) << flags;
    EXPECT_EQ(PcFileTime("pc/late.txt"), late) << flags;
  }
  EXPECT_EQ(Phone(), Pc());
}

TEST_F(FolderSyncTest, ListenerCancelsAHeldCopyAndALateCancelTouchesNoItem) {
  PutPcFile("pc/a.txt", "a");
  qvsim::Gate gate = On("VEXUCopyFile").Hold();
  bool cancelling = true;
  answer_ = [&](DWORD code) {
    // Even the notice of the cancelling is answered with a cancel. It must still be heard just
    // once, as is checked below.
    if (code == FOLDERSYNC_NOTIFY_CANCELLING) return QV_ERR_CANCELLED;
    // The exchange lets this branch be taken for the first create notice only, so the second run,
    // which uses the same listener, completes.
    if (code != FOLDERSYNC_NOTIFY_CREATE || !std::exchange(cancelling, false)) return QV_OK;
    // Waits until the copy is held on the phone, so the second call finds the session in the
    // middle of a run and is refused as busy, and the cancel reaches a copy that is really under
    // way.
    gate.AwaitArrival();
    EXPECT_EQ(FolderSyncSynchronize(session_, item_1_, item_2_, 0, 0, nullptr), QV_ERR_BUSY);
    return QV_ERR_CANCELLED;
  };
  EXPECT_EQ(Synchronize(), QV_ERR_CANCELLED);
  EXPECT_THAT(Heard(FOLDERSYNC_NOTIFY_CANCELLING, 0), Contains("cancelling").Times(1));
  EXPECT_THAT(PhoneTree("C:\\Data"), IsEmpty());

  ASSERT_EQ(Synchronize(), QV_OK);
  EXPECT_EQ(FolderSyncItemClose(item_1_), QV_OK);
  EXPECT_EQ(FolderSyncItemClose(item_2_), QV_OK);
  // Both items are closed and the journal is cleared, so any phone call recorded from here on
  // would come from the cancel.
  qvsim::ClearJournal();
  EXPECT_EQ(FolderSyncCancelOperation(session_), QV_OK);
  Heard(FOLDERSYNC_NOTIFY_CANCELLING, 0);
  EXPECT_THAT(qvsim::JournalNames(), IsEmpty());
  QVCloseFolderSync(session_);
}

TEST_F(FolderSyncTest, PhoneAsItem1IsCopiedOneWayOntoThePc) {
  PutPhoneFile("C:\\Data\\a.txt", "a");
  PutPhoneFile("C:\\Data\\Sub\\b.txt", "b");
  PutPcFile("pc/own.txt", "own");
  std::swap(item_1_, item_2_);
  const auto run = [&] { return Synchronize(FOLDERSYNC_ONE_WAY); };
  ASSERT_EQ(run(), QV_OK);
  // The phone's two files and the folder Sub are new to the PC. own.txt exists only on the
  // receiving side and is not tallied.
  EXPECT_EQ(counts(), (Counts{44, 0, 2, 0, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Pc(), (FileTree{{"a.txt", "a"}, {"Sub/b.txt", "b"}, {"own.txt", "own"}}));
  EXPECT_EQ(Phone(), (FileTree{{"a.txt", "a"}, {"Sub/b.txt", "b"}}));
  EXPECT_EQ(PcTree("pc").at(LogName()), PhoneTree("C:\\Data").at(LogName()));

  phone_files().Delete(QVTEXT("C:\\Data\\a.txt"));
  PutPhoneFile("C:\\Data\\Sub\\b.txt", "b, edited");
  ASSERT_EQ(run(), QV_OK);
  // a.txt is in the log and gone from the phone, so the PC's copy is deleted. own.txt was never
  // logged and stays.
  EXPECT_THAT(Heard(),
              ElementsAre("delete \\a.txt side 1 at 40", "update \\Sub\\b.txt side 0 at 60"));
  EXPECT_THAT(ValuesOf(FOLDERSYNC_NOTIFY_READING_LOG), Contains(15));
  EXPECT_EQ(Pc(), (FileTree{{"Sub/b.txt", "b, edited"}, {"own.txt", "own"}}));
}

// The callback is a plain function, so it leaves the handle that it was given here for the test to
// compare.
FOLDERSYNC_HANDLE heard_from = nullptr;

DWORD QVCALL CancelOnListing(FOLDERSYNC_HANDLE session, DWORD code, DWORD, void*) {
  heard_from = session;
  return code == FOLDERSYNC_NOTIFY_LISTING_ITEM_1 ? QV_ERR_CANCELLED : QV_OK;
}

TEST_F(FolderSyncTest, CallbackThatCancelsIsHeardBeforeTheInterfacesAndEndsTheRun) {
  PutPcFile("pc/a.txt", "a");
  ASSERT_EQ(FolderSyncRegisterNotificationCallback(session_, FOLDERSYNC_REGISTER, CancelOnListing),
            QV_OK);
  EXPECT_EQ(Synchronize(), QV_ERR_CANCELLED);
  EXPECT_THAT(Heard(FOLDERSYNC_NOTIFY_CANCELLING, 0), Contains("cancelling").Times(1));
  EXPECT_EQ(heard_from, session_);
  // The fixture's own listener never hears of the listing, because the callback is asked first and
  // its cancel ends the matter there.
  EXPECT_THAT(ValuesOf(FOLDERSYNC_NOTIFY_LISTING_ITEM_1), IsEmpty());
  EXPECT_THAT(Phone(), IsEmpty());

  ASSERT_EQ(
      FolderSyncRegisterNotificationCallback(session_, FOLDERSYNC_UNREGISTER, CancelOnListing),
      QV_OK);
  ASSERT_EQ(Synchronize(), QV_OK);
  Heard();
  EXPECT_THAT(ValuesOf(FOLDERSYNC_NOTIFY_LISTING_ITEM_1), Contains(35));
  EXPECT_EQ(Phone(), (FileTree{{"a.txt", "a"}}));
}

TEST_F(FolderSyncTest, BadArgumentsGetTheirCodes) {
  FOLDERSYNC_ITEM item = nullptr, twin = nullptr;
  // The same phone folder as item 2, written with other letter case and with the leading and
  // trailing backslashes. Pairing the two below is refused, so roots are compared by what they
  // mean and not by their spelling.
  FolderSyncItemCreate(session_, 2, kDeviceId, QVTEXT("\\\\c:\\DATA\\"), &twin);
  // The calls run here, in order, while the table is being filled; the loop afterwards only
  // compares the codes and gives the index of a row that differs.
  const std::pair<QVRESULT, QVRESULT> kCases[] = {
      {FSyncAPI_Initialize(11, 0), QV_ERR_BAD_VERSION},
      {FolderSyncItemCreate(session_, 3, nullptr, QVTEXT("x"), &item), QV_ERR_OUT_OF_MEMORY},
      {FolderSyncItemCreate(session_, 4, nullptr, QVTEXT("x"), &item), QV_ERR_INVALID_PARAMETER},
      {FolderSyncItemCreate(session_, 1, nullptr, QVTEXT(""), &item), QV_ERR_INVALID_PARAMETER},
      {FolderSyncSynchronize(session_, item_1_, item_2_, 16, 0, nullptr), QV_ERR_INVALID_PARAMETER},
      {FolderSyncSynchronize(session_, item_1_, item_1_, 0, 0, nullptr), QV_ERR_INVALID_POINTER},
      {FolderSyncSynchronize(session_, item_2_, twin, 0, 0, nullptr), QV_ERR_INVALID_PARAMETER},
      {FolderSyncRegisterFolderFilter(session_, 17, Answer<0>), QV_ERR_INVALID_PARAMETER},
      {FolderSyncRegisterNotificationCallback(session_, 16, nullptr), QV_ERR_INVALID_POINTER},
      {FolderSyncItemRegisterFolderPreDeleteCallback(item_2_, 16, Answer<0>),
       QV_ERR_DEVICE_NOT_SUPPORTED},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(kCases[i].first, kCases[i].second) << i;

  BSTR root = nullptr;
  ASSERT_EQ(FolderSyncItemGetRootFolderPath(item_2_, &root), QV_OK);
  // The root is returned with two backslashes in front and one at the end, the same form that the
  // log uses for root-2.
  EXPECT_EQ(ToUtf8(root), "\\\\C:\\Data\\");
  FolderSyncItemFreeBuffer(&root);

  DWORD type = 0;
  // After this, registering on the session and asking an item for its type are refused, but an
  // item can still be closed, and closing it a second time is an error.
  EXPECT_EQ(FSyncAPI_Terminate(0), 0u);
  EXPECT_EQ(FolderSyncRegisterNotificationIF(session_, 16, nullptr), QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(FolderSyncItemGetItemType(twin, &type), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(FolderSyncItemClose(twin), QV_OK);
  EXPECT_EQ(FolderSyncItemClose(twin), QV_ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace qvtest
