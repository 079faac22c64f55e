/*
 * Drives the file export calls against a simulated phone, and checks their result codes, the files
 * on both sides, the notifications heard and the logs written. A test puts files on the phone,
 * lets Begin open the session and start a find, steps through it with Next or Rest, and fetches
 * into the PC folder "out" by way of the shared record info_. Notifications reach the fixture,
 * whose answer_ can cancel an operation, and Heard waits until enough have come before a test goes
 * on. Tests that interrupt a call hold it at a gate on the phone's side and run it on a second
 * thread.
 */
#include <future>

#include "platform/xml.h"
#include "tests/support/structured_exceptions.h"
#include "tests/transfer/export_fixture.h"
#include "tests/transfer/sync_fixture.h"

namespace qvtest {
namespace {

using qvapi::FromUtf8;
using qvapi::ToUtf8;

constexpr StringView kImages = QVTEXT("\\\\C:\\Data\\Images\\");
const FILETIME kNoon = UtcTime(2009, 3, 1, 12);

class FileExportTest : public ExportTest {
 protected:
  // A caller that passes details replaces the default as a whole, so the noon time must be given
  // again wherever it matters, as it is for "huge" in the PC log test. The contents are 5 bytes
  // long, which is the size that the log test expects.
  void PutImage(const std::string& name, const qvsim::FileDetails& details = {.modified = kNoon}) {
    PutPhoneFile("C:\\Data\\Images\\" + name, "bytes", details);
  }

  // Parses the whole log again on each call, so the values are those in the file at that moment.
  // They are unescaped text: a literal "&amp;" in a result was part of the file's name.
  static Names Select(const std::string& log, const char* xpath) {
    Names values;
    for (const auto& node : qvapi::XmlDocument::Parse(FromUtf8(log)).Select(FromUtf8(xpath))) {
      values.push_back(ToUtf8(node.text()));
    }
    return values;
  }
  Names InPcLog(const char* xpath) { return Select(PcFile("logs/log.xml").value(), xpath); }
};

TEST_F(FileExportTest, FindWalksTheTreeAndLeavesSynchronisedFoldersOut) {
  for (const char* name : {"a.jpg", "b.JPG", "c.gif", "d.png", "Sub\\e.jpg", "Synced\\f.jpg"}) {
    PutImage(name);
  }
  // A listing log is what marks a folder as synchronised. With it in place, f.jpg must stay out of
  // the result although its ending matches.
  PutImage("Synced\\" + SyncTest::LogName());
  ASSERT_EQ(
      Begin(kImages, IE_OPT_RECURSIVE | IE_OPT_NAME_ENDINGS, {.name_endings = QVTEXT(".jpg:.png")}),
      QV_OK);
  // Endings are compared without regard to case, so b.JPG passes ".jpg" while c.gif matches
  // neither ending. Names come without their folder, hence plain "e.jpg" from Sub.
  EXPECT_THAT(Rest(), ElementsAre("a.jpg", "b.JPG", "d.png", "e.jpg"));
  EXPECT_EQ(info_.kind, 4u);
  constexpr DWORD kBegin = IE_NOTIFY_LISTING | IE_STATE_BEGIN;
  constexpr DWORD kProgress = IE_NOTIFY_LISTING | IE_STATE_PROGRESS;
  constexpr DWORD kEnd = IE_NOTIFY_LISTING | IE_STATE_END;
  // Thirteen notifications make up four rounds from begin to end, and their order counts. Nothing
  // is fetched, so no transfer state may appear among them.
  EXPECT_EQ(Heard(13), (std::vector<Notification>{{kBegin, 0},
                                                  {kEnd, 100},
                                                  {kBegin, 0},
                                                  {kProgress, 0},
                                                  {kProgress, 25},
                                                  {kProgress, 50},
                                                  {kProgress, 75},
                                                  {kEnd, 100},
                                                  {kBegin, 0},
                                                  {kProgress, 0},
                                                  {kEnd, 100},
                                                  {kBegin, 0},
                                                  {kEnd, 100}}));
}

TEST_F(FileExportTest, BuiltInFiltersChooseByTypeAndTime) {
  PutImage("early", {.modified = UtcTime(2009, 3, 1, 11), .mime_type = QVTEXT("IMAGE/jpeg")});
  PutImage("late", {.modified = UtcTime(2009, 3, 1, 13), .mime_type = QVTEXT("audio/amr")});
  PutImage("noon");
  PutImage("locked", {.attributes = 0x400});
  PutImage("Sub\\deep");
  // The options are the same in each case, so the flags alone decide which of them count: with 0,
  // all are ignored. No name ends in ".x", but the colon after it leaves an empty ending, which
  // every name has. "IMAGE/jpeg" passes the prefix "image/", so case does not matter there either.
  // "locked" and Sub's "deep" belong to no list.
  const std::pair<DWORD, Names> kCases[] = {
      {0, {"early", "late", "noon"}},
      {IE_OPT_MIME_PREFIXES, {"early"}},
      {IE_OPT_NAME_ENDINGS, {"early", "late", "noon"}},
      {IE_OPT_DATE | 0x600000, {"late", "noon"}},
      {IE_OPT_DATE | IE_DATE_AT, {"noon"}},
      {IE_OPT_DATE | IE_DATE_AT_OR_BEFORE, {"early", "noon"}},
      {IE_OPT_DATE | IE_DATE_AFTER, {"late"}},
      {IE_OPT_DATE | IE_DATE_BEFORE, {"early"}},
  };
  // The reference time equals the time of "noon", with "early" and "late" an hour to either side,
  // so "at", "before" and "at or before" each give a different list.
  const IE_OPTIONS options{
      .name_endings = QVTEXT(".x:"), .mime_prefixes = QVTEXT("image/"), .reference_time = kNoon};
  for (const auto& [flags, names] : kCases) {
    ASSERT_EQ(Begin(kImages, flags, options), QV_OK);
    EXPECT_EQ(Rest(), names) << std::hex << flags;
  }
  // With neither a comparison flag nor a reference time, the date option lets nothing through.
  ASSERT_EQ(Begin(kImages, IE_OPT_DATE), QV_OK);
  EXPECT_THAT(Rest(), IsEmpty());
}

// Only 1 skips a file. The 2 for other names lets them pass just as 0 does, which is why "b" is
// still found.
DWORD QVCALL SkipA(IEHANDLE, const WCHAR*, const VEXUAPI_FILE_INFO* file, const IE_OPTIONS*) {
  return file->name[0] == 'a' ? 1 : 2;
}

TEST_F(FileExportTest, CallersFiltersAreAskedAtEachStep) {
  struct : CIEFilter {
    DWORD QVCALL Filter(void*, const WCHAR*, const VEXUAPI_FILE_INFO* file,
                        const IE_OPTIONS*) override {
      return file->name[0] == 'c';
    }
  } skip_c;
  for (const char* name : {"a", "b", "c"}) PutImage(name);
  ASSERT_EQ(Begin(kImages), QV_OK);
  // Both filters are set after Begin has listed the folder and still take effect, because they are
  // asked as each file is stepped to. This one belongs to the find and the next to the session,
  // and a file must pass both: "a" falls to the first, "c" to the second.
  IESetFindFileFilter(find_, SkipA);
  skip_c.StartListeningIEFilter(session_);
  EXPECT_THAT(Rest(), ElementsAre("b"));
  EXPECT_EQ(IEFetchFile(find_, &info_, 0), QV_ERR_FAILED);
  skip_c.StopListeningIEFilter(session_);
  // Restarting goes through the files again with the filters of now: "c" returns because its
  // filter was taken off, while SkipA stays with the find.
  IEFindFileRestart(find_);
  EXPECT_THAT(Rest(), ElementsAre("b", "c"));
}

TEST_F(FileExportTest, StructuredExceptionInACallOutIsAnswered) {
  PutImage("a");
  for (const auto& [name, raise] : StructuredExceptions()) {
    SCOPED_TRACE(name);
    raising = &raise;
    // Notifications pile up over the rounds of this loop, so each round counts from what had been
    // heard before it. Asking for 0 returns at once.
    const size_t heard = Heard(0).size();
    ASSERT_EQ(Begin(kImages), QV_OK);
    Heard(heard + 3);
    ASSERT_EQ(
        IESetFindFileFilter(
            find_, Raise<IEHANDLE, const WCHAR*, const VEXUAPI_FILE_INFO*, const IE_OPTIONS*>),
        QV_OK);
    // The exception becomes an error code, and the file it was raised for is used up: the next
    // step finds the end instead of asking about "a" again.
    EXPECT_EQ(Next(), QV_ERR_FAILED);
    EXPECT_EQ(Next(), QV_ERR_NO_MORE_ITEMS);

    // The others hear all the same.
    const auto listener = Raise<IEHANDLE, DWORD, DWORD, const WCHAR*>;
    ASSERT_EQ(IERegisterNotificationCallback(session_, listener, IE_REGISTER), QV_OK);
    ASSERT_EQ(Begin(kImages), QV_OK);
    // Wait before unregistering, or the raising listener could be gone before it was ever called.
    // That the fixture's own count goes on rising shows that one listener's exception does not
    // silence the others.
    Heard(heard + 6);
    ASSERT_EQ(IERegisterNotificationCallback(session_, listener, IE_UNREGISTER), QV_OK);
    EXPECT_THAT(Rest(), ElementsAre("a"));
  }
}

// What the listeners of one test have heard, in the order in which they heard it.
struct Hearing {
  std::mutex mutex;
  std::vector<std::string> heard;

  // Gives entries such as "callback 516 null": who heard it, the state, and a mark if the text
  // pointer was null.
  void Add(const char* who, DWORD state, const WCHAR* text) {
    const std::lock_guard lock(mutex);
    heard.push_back(who + (" " + std::to_string(state)) + (text ? "" : " null"));
  }
};
// The plain callbacks are given no context of their own, so they reach the test's record through
// this pointer. It must be set before they are registered and is good only while that test's local
// record lives.
Hearing* hearing = nullptr;

DWORD QVCALL HearAsCallback(IEHANDLE, DWORD state, DWORD, const WCHAR* text) {
  hearing->Add("callback", state, text);
  return QV_OK;
}

DWORD QVCALL HearOnTheFind(IEHANDLE, DWORD state, DWORD, const WCHAR* text) {
  hearing->Add("find", state, text);
  return QV_OK;
}

TEST_F(FileExportTest, EveryKindOfListenerHearsTheSessionAndCallbacksComeFirst) {
  struct : CIENotify {
    DWORD QVCALL OperationState(DWORD state, DWORD, const WCHAR* text) override {
      hearing->Add("object", state, text);
      return QV_OK;
    }
  } object;
  // The global qualifier is needed: the fixture inherits IIENotify privately, so inside a test the
  // bare name finds the inherited one, which is not accessible here.
  struct : ::IIENotify {
    DWORD QVCALL OperationState(DWORD, DWORD, const WCHAR*) override { return QV_OK; }
  } unheard;
  Hearing heard;
  hearing = &heard;
  answer_ = [&](DWORD state) {
    // answer_ is not told the text, so an empty one is passed. The missing "null" in the
    // "interface" entries therefore says nothing about what the library sent.
    heard.Add("interface", state, QVTEXT(""));
    return QV_OK;
  };
  PutImage("a");
  ASSERT_EQ(Begin(kImages), QV_OK);
  Heard(5);  // The listing, heard by the interface alone.
  EXPECT_EQ(IERegisterNotificationCallback(session_, HearAsCallback, 0), QV_OK);
  // Registering on a find is accepted, yet no "find" entry is expected below: the cancellation is
  // told to the session's listeners.
  EXPECT_EQ(IERegisterNotificationCallback(find_, HearOnTheFind, IE_REGISTER), QV_OK);
  EXPECT_EQ(object.StartListeningIE(session_), QV_OK);
  // The last argument is 0 to register and 1 to unregister; anything else is refused. The next
  // line offers a second interface beside the fixture's own, and that is refused too.
  EXPECT_EQ(IERegisterNotificationCallback(session_, HearAsCallback, 2), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(IERegisterNotificationIF(session_, 0, &unheard), QV_ERR_INVALID_PARAMETER);

  EXPECT_EQ(IECancelOperation(find_), QV_OK);
  // The interface is told last, so once the fixture has its sixth notification, the callback and
  // the object have had theirs and can be taken off.
  Heard(6);
  EXPECT_EQ(IERegisterNotificationCallback(session_, HearAsCallback, 1), QV_OK);
  EXPECT_EQ(object.StopListeningIE(session_), QV_OK);
  EXPECT_EQ(IECancelOperation(find_), QV_OK);
  Heard(7);
  // Skips the five entries from the listing. The first cancel gives three entries, and the second
  // only the interface's, as the other two listeners have left.
  EXPECT_THAT(
      std::vector(heard.heard.begin() + 5, heard.heard.end()),
      ElementsAre("callback 516 null", "object 516 null", "interface 516", "interface 516"));
}

TEST_F(FileExportTest, FetchTakesAFreeNameAndAMoveDeletesOnlyAfterTheCopy) {
  PutImage("a.txt");
  PutPcFile("out/a.txt", "old");
  PutPcFile("out/a(1).txt", "old");
  phone().Set({{"progress.percentages", "40"}});
  ASSERT_EQ(Begin(kImages), QV_OK);
  ASSERT_EQ(Next(), QV_OK);
  // Called directly, not through the fixture's Next, so that info_ keeps the file found before. A
  // fetch goes by the record, so it still works after the find has reached its end.
  EXPECT_EQ(IEFindFileNext(find_, &info_), QV_ERR_NO_MORE_ITEMS);
  ASSERT_EQ(IEFetchFile(find_, &info_, 0), QV_OK);
  // Both "a.txt" and "a(1).txt" are taken, so the number goes up to 2, and the chosen name is
  // written back into the record.
  EXPECT_EQ(ToUtf8(info_.local_name), "a(2).txt");
  EXPECT_EQ(PcTree("out"),
            (FileTree{{"a.txt", "old"}, {"a(1).txt", "old"}, {"a(2).txt", "bytes"}}));
  const auto heard = Heard(9);
  EXPECT_EQ(heard[1], Notification(IE_NOTIFY_LISTING | IE_STATE_PROGRESS, 40));
  EXPECT_EQ(std::vector(heard.begin() + 6, heard.end()),
            (std::vector<Notification>{{IE_NOTIFY_TRANSFER | IE_STATE_BEGIN, 0},
                                       {IE_NOTIFY_TRANSFER | IE_STATE_PROGRESS, 40},
                                       {IE_NOTIFY_TRANSFER | IE_STATE_END, 100}}));

  // The copy fails once, and the phone's file must survive it, since a move deletes only what has
  // been copied.
  On("VEXUCopyFile").Fail(QV_ERR_CONNECTION_BROKEN);
  EXPECT_EQ(IEFetchFile(find_, &info_, IE_FETCH_MOVE), QV_ERR_CONNECTION_BROKEN);
  ASSERT_TRUE(PhoneFile("C:\\Data\\Images\\a.txt"));
  // Fetching to the folder uses the phone's own name, replaces the old "a.txt" instead of
  // numbering the new one, and leaves local_name empty.
  EXPECT_EQ(IEFetchFile(find_, &info_, IE_FETCH_MOVE | IE_FETCH_TO_FOLDER), QV_OK);
  EXPECT_FALSE(PhoneFile("C:\\Data\\Images\\a.txt"));
  EXPECT_EQ(PcFile("out/a.txt"), "bytes");
  EXPECT_EQ(info_.local_name[0], 0);
}

TEST_F(FileExportTest, AFileIsNeverMovedIntoAWindowsDevice) {
  // Windows takes "nul" for a device even with an extension. A copy to it would keep nothing, and
  // a move would then delete the only file, so the name must be refused before the phone is asked
  // to delete.
  PutImage("x", {.reported_name = QVTEXT("nul.jpg")});
  ASSERT_EQ(Begin(kImages), QV_OK);
  MakePcFolder("out").copy(info_.target_folder, 259);
  ASSERT_EQ(Next(), QV_OK);
  EXPECT_EQ(IEFetchFile(find_, &info_, IE_FETCH_MOVE), QV_ERR_BAD_FILE_NAME);
  EXPECT_THAT(qvsim::Journal("VEXUDeleteFile"), IsEmpty());
}

TEST_F(FileExportTest, FetchRefusesBadRecordsAndHostileNames) {
  PutImage("x", {.reported_name = QVTEXT("..\\x")});
  ASSERT_EQ(Begin(kImages), QV_OK);
  MakePcFolder("out").copy(info_.target_folder, 259);
  // The target folder is set, but no step has filled in a file yet.
  EXPECT_EQ(IEFetchFile(find_, &info_, 0), QV_ERR_FAILED);
  ASSERT_EQ(Next(), QV_OK);
  for (const DWORD flags : {0u, IE_FETCH_TO_FOLDER, IE_FETCH_MOVE}) {
    EXPECT_EQ(IEFetchFile(find_, &info_, flags), QV_ERR_BAD_FILE_NAME);
  }
  // The three checks below show their order, as each adds a worse flaw to the last: a local name
  // without a terminator, then a name that points at the start of the folder, then a missing
  // target folder. Each time the newest one is reported, so the folder is checked first and the
  // local name last.
  IE_FILE_INFO other = info_;
  std::ranges::fill(other.local_name, 'n');
  EXPECT_EQ(IEFetchFile(find_, &other, 0), QV_ERR_BAD_FILE_NAME);
  other.name = other.phone_folder;
  EXPECT_EQ(IEFetchFile(find_, &other, 0), QV_ERR_INVALID_PARAMETER);
  // copy() writes no terminator. That works here because "missing" is longer than "out", so
  // nothing of the earlier path is left behind it.
  PcPath("missing").copy(other.target_folder, 259);
  EXPECT_EQ(IEFetchFile(find_, &other, 0), QV_ERR_PATH_NOT_FOUND);
  EXPECT_THAT(qvsim::Journal("VEXUCopyFile"), IsEmpty());
  EXPECT_THAT(qvsim::Journal("VEXUDeleteFile"), IsEmpty());

  // A local name chosen by the caller takes the place of the reported one, so the same record can
  // now be fetched.
  StringView(QVTEXT("x.bin")).copy(info_.local_name, 255);
  EXPECT_EQ(IEFetchFile(find_, &info_, 0), QV_OK);
  EXPECT_EQ(PcFile("out/x.bin"), "bytes");
}

TEST_F(FileExportTest, ListenerThatKeepsCancellingIsNotCalledForEver) {
  PutImage("a");
  answer_ = [](DWORD state) {
    // Answers even the notification of a cancellation with another cancel, which would go round
    // without end if each cancel were notified in turn. The count of 2 at the end sets the limit.
    return state == IE_STATE_CONNECTION_RESUMED || state > (IE_NOTIFY_TRANSFER | IE_STATE_BEGIN)
               ? QV_ERR_CANCELLED
               : QV_OK;
  };
  ASSERT_EQ(Begin(kImages), QV_OK);
  ASSERT_EQ(Next(), QV_OK);
  const qvsim::Gate gate = On("VEXUCopyFile").Hold();
  auto fetch = std::async(std::launch::async, [&] { return IEFetchFile(find_, &info_, 0); });
  // The copy must be under way before the event is raised, or there would be no transfer for the
  // listener to cancel.
  gate.AwaitArrival();
  phone().RaiseEvent(QV_ERR_CONNECTION_RESUMED);
  EXPECT_EQ(fetch.get(), QV_ERR_CANCELLED);

  // The event marks the end of the queue: nothing more has come of the cancels before it.
  Heard(10);
  phone().RaiseEvent(QV_ERR_CONNECTION_BROKEN);
  const auto heard = Heard(11);
  EXPECT_EQ(heard.back(), Notification(IE_STATE_CONNECTION_LOST, 0xFFFFFFFF));
  EXPECT_EQ(std::ranges::count(heard, Notification(IE_NOTIFY_TRANSFER | IE_STATE_CANCELLED, 0)), 2);
}

TEST_F(FileExportTest, ListingIsCancelledByAListenerOrByClosingTheSession) {
  PutImage("a");
  const qvsim::Gate first = On("VEXUGetFolderListing").Hold();
  // Only the first notification is answered with a cancel, and not before the listing has reached
  // the phone, so that the cancel meets a call in progress. Later ones get QV_OK, which lets the
  // second half of the test run its own course.
  answer_ = [&, once = true](DWORD) mutable {
    if (!std::exchange(once, false)) return QV_OK;
    first.AwaitArrival();
    return QV_ERR_CANCELLED;
  };
  EXPECT_EQ(Begin(kImages), QV_ERR_CANCELLED);
  EXPECT_EQ(find_, nullptr);
  EXPECT_THAT(Heard(3),
              testing::Contains(Notification(IE_NOTIFY_TRANSFER | IE_STATE_CANCELLED, 0)));

  const qvsim::Gate second = On("VEXUGetFolderListing").Hold();
  auto begin = std::async(std::launch::async, [&] { return Begin(kImages); });
  second.AwaitArrival();
  EXPECT_EQ(QVCloseIE(session_), QV_OK);
  EXPECT_EQ(begin.get(), QV_ERR_CANCELLED);
  EXPECT_THAT(qvsim::Outstanding(), IsEmpty());
}

TEST_F(FileExportTest, ClosingTheSessionEndsItsFindsEvenUnderAFetch) {
  PutImage("a");
  ASSERT_EQ(Begin(kImages), QV_OK);
  ASSERT_EQ(Next(), QV_OK);
  const qvsim::Gate gate = On("VEXUCopyFile").Hold();
  auto fetch = std::async(std::launch::async, [&] { return IEFetchFile(find_, &info_, 0); });
  gate.AwaitArrival();
  // Closing has to cancel the held copy itself, as nothing here opens the gate. The find goes with
  // its session, so its handle is refused afterwards.
  EXPECT_EQ(QVCloseIE(session_), QV_OK);
  EXPECT_EQ(fetch.get(), QV_ERR_CANCELLED);
  EXPECT_EQ(IEFindFileRestart(find_), QV_ERR_INVALID_HANDLE);
  EXPECT_THAT(qvsim::Outstanding(), IsEmpty());

  // The old handle is closed. Clearing it makes Begin open a new session, whose close then fails
  // on the phone's side and must hand that code on.
  session_ = nullptr;
  ASSERT_EQ(Begin(kImages), QV_OK);
  IEFreeIEFileInfoStructure(session_, &info_);
  On("VEXUCloseFileSystem").Fail(QV_ERR_BUSY);
  EXPECT_EQ(QVCloseIE(session_), QV_ERR_BUSY);
}

TEST_F(FileExportTest, PcLogRecordsFetchesAndLetsUnchangedFilesBeSkipped) {
  constexpr DWORD kFlags = IE_OPT_PC_LOG | IE_OPT_KEEP_PREVIOUS | IE_OPT_SKIP_UNCHANGED;
  constexpr StringView kCamera = QVTEXT("\\\\C:\\Data\\Images\\Camera.2009");
  PutImage("Camera.2009\\a&amp;b.jpg");
  PutImage("Camera.2009\\huge", {.modified = kNoon, .reported_size = 0x80000000});
  ASSERT_EQ(Begin(kCamera, kFlags), QV_OK);
  EXPECT_THAT(InPcLog("/*/transfer-details/@version"), ElementsAre("1.0"));
  FetchAll();
  ASSERT_EQ(IEFindFileEnd(&find_), QV_OK);
  // The folder is logged without what follows the dot in its name, as if that were an extension.
  EXPECT_THAT(InPcLog("//folder-listing/@*"), ElementsAre("Camera"));
  // The size is logged as a signed 32-bit number, so 0x80000000 comes out as -2147483648.
  EXPECT_THAT(InPcLog("//folder-listing/file/@*"),
              ElementsAre("a&amp;b.jpg", "20090301T120000Z", "5", "huge", "20090301T120000Z",
                          "-2147483648"));

  PutImage("Camera.2009\\a&b.jpg");
  ASSERT_EQ(Begin(kCamera, kFlags), QV_OK);
  // "a&amp;b.jpg" and "huge" are logged with the same time and size and are skipped. "a&b.jpg" is
  // new, and it would be missed if the log mixed up the escaped and the plain name. It is only
  // found here, not fetched, so the next find offers it again.
  EXPECT_THAT(Rest(), ElementsAre("a&b.jpg"));

  PutImage("Camera.2009\\a&amp;b.jpg", {.modified = UtcTime(2009, 3, 1, 12, 0, 1)});
  ASSERT_EQ(Begin(kCamera, kFlags), QV_OK);
  FetchAll();
  ASSERT_EQ(IEFindFileEnd(&find_), QV_OK);
  // One second's difference is enough to fetch a file again. The listing names all three files,
  // while the previous transfer names just the two fetched now; the first becomes "(1)" because
  // its earlier copy is still in "out".
  EXPECT_THAT(InPcLog("//folder-listing/file/@modified"),
              ElementsAre("20090301T120001Z", "20090301T120000Z", "20090301T120000Z"));
  EXPECT_THAT(InPcLog("//previous-transfer/file/@path"),
              ElementsAre(testing::EndsWith("a&amp;b(1).jpg"), testing::EndsWith("a&b.jpg")));
}

TEST_F(FileExportTest, TroubleWithThePcLogIsAnswered) {
  PutImage("a");
  PutPcFile("logs/log.xml", "<transfer-log><transfer-details version='2.0'/></transfer-log>");
  // A log of another version stops the find, whereas one that is no XML at all does not.
  EXPECT_EQ(Begin(kImages, IE_OPT_PC_LOG), QV_ERR_CANCELLED);

  PutPcFile("logs/log.xml", "no XML");
  ASSERT_EQ(Begin(kImages, IE_OPT_PC_LOG), QV_OK);
  std::filesystem::remove(sandbox_.root() / "logs/log.xml");
  EXPECT_EQ(IEFindFileEnd(&find_), QV_ERR_FILE_NOT_FOUND);

  ASSERT_EQ(Begin(kImages, IE_OPT_PC_LOG | IE_OPT_SKIP_UNCHANGED), QV_OK);
  std::filesystem::remove_all(sandbox_.root() / "logs");
  PutPcFile("logs", "a file in the folder's place");
  // The log cannot be written, but the find is ended and its handle cleared all the same, so a
  // caller need not end it again.
  EXPECT_EQ(IEFindFileEnd(&find_), QV_ERR_FAILED);
  EXPECT_EQ(find_, nullptr);
}

TEST_F(FileExportTest, SettingsExcludeFoldersAndPlaceOneLogOnEachMemory) {
  sandbox_.SetVariable(QVTEXT("COMPUTERNAME"), QVTEXT("PC1"));
  // Keys are read without regard to case, a part without "=" is passed over, and the second Folder
  // of the card replaces the first. ExcludeFolder goes by the start of the path: neither "p" nor
  // "q" from C:\PrivateData is in the expected logs.
  phone().Set({{"export.Version", "1"},
               {"export.Phone", R"(folder=C:\Logs\, MemType=DEV, odd, ExcludeFolder=\\c:\Private)"},
               {"export.MemoryCard", R"(Folder=E:\Old\, Folder=E:\Logs\, MemType=MMC)"}});
  for (const char* file : {"C:\\Data\\é", "C:\\Private\\p", "C:\\PrivateData\\q", "E:\\card"}) {
    PutPhoneFile(file, "bytes");
  }
  for (auto* folder : {QVTEXT("C:\\Logs"), QVTEXT("E:\\Logs")}) phone_files().CreateFolders(folder);
  ASSERT_EQ(Begin(QVTEXT("\\\\"), IE_OPT_RECURSIVE | IE_OPT_DEVICE_LOG), QV_OK);
  FetchAll();
  ASSERT_EQ(IEFindFileEnd(&find_), QV_OK);

  const std::pair<const char*, Names> kLogs[] = {
      {"C:\\Logs", {"device-to-external", "Dev", "Data", "é"}},
      {"E:\\Logs", {"device-to-external", "Card", "", "card"}},
  };
  for (const auto& [folder, values] : kLogs) {
    const FileTree logs = PhoneTree(folder);
    ASSERT_EQ(logs.size(), 1u);
    const auto& [name, log] = *logs.begin();
    EXPECT_EQ(name, "PC1_" + Select(log, "//@transfer-start").at(0) + ".tfr");
    // The log must end with its text, without a terminating null written into the file.
    EXPECT_TRUE(log.starts_with("<?xml") && log.back() != 0);
    EXPECT_EQ(Select(log, "//folder-listing/@* | //@source-name"), values);
  }
}

// Settings are read when the session opens.
TEST_F(FileExportTest, DeviceLogNeedsSettingsAndGoesToTheDefaultFolderWithoutAnEntry) {
  PutPhoneFile("E:\\card", "bytes");
  phone_files().CreateFolders(QVTEXT("C:\\data\\TQX\\log"));
  // A version alone is not enough, but one entry for the phone is, even without a version. The
  // exported file lies on E:, which has no entry, so its log goes to the default folder on C:.
  const std::pair<qvsim::Settings, size_t> kCases[] = {
      {{}, 0},
      {{{"export.Version", "1"}}, 0},
      {{{"export.Phone", R"(Folder=C:\Logs\, MemType=DEV)"}}, 1},
  };
  for (const auto& [settings, logs] : kCases) {
    phone().Set(settings);
    ASSERT_EQ(Begin(QVTEXT("\\\\E:\\"), IE_OPT_DEVICE_LOG), QV_OK);
    FetchAll();
    EXPECT_EQ(IEFindFileEnd(&find_), QV_OK);
    EXPECT_EQ(PhoneTree("C:\\data\\TQX\\log").size(), logs);
    EXPECT_EQ(QVCloseIE(session_), QV_OK);
    // Without a new session, the next case would still run with the settings of this one.
    session_ = nullptr;
  }
}

TEST_F(FileExportTest, BadArgumentsGetTheirCodes) {
  phone().Set({{"features", "0"}});
  EXPECT_EQ(Begin(kImages), QV_ERR_DEVICE_NOT_SUPPORTED);
  phone().Set({{"features", "1"}});
  On("VEXUOpenFileSystem").Fail(QV_ERR_BUSY);
  EXPECT_EQ(Begin(kImages), QV_ERR_BUSY);
  // The failure above held for one call. This time the file system opens, and the folder is
  // missing because this test puts no files in it.
  EXPECT_EQ(Begin(kImages), QV_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(Begin({}), QV_ERR_INVALID_PARAMETER);

  const IE_OPTIONS no_path{.flags = IE_OPT_DEVICE_LOG};
  EXPECT_EQ(IEFindFileBegin(session_, kImages.data(), &no_path, &find_), QV_ERR_INVALID_PARAMETER);
  // The same bad options with no place for the handle: the missing pointer is reported first.
  EXPECT_EQ(IEFindFileBegin(session_, kImages.data(), &no_path, nullptr), QV_ERR_INVALID_HANDLE);
  ASSERT_EQ(Begin(QVTEXT("C:\\Data")), QV_OK);
  // Session and find handles share one type, so the compiler cannot tell them apart; each call has
  // to refuse the wrong kind itself.
  EXPECT_EQ(QVCloseIE(find_), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(IECancelOperation(session_), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(IERegisterNotificationCallback(session_, nullptr, 0), QV_ERR_INVALID_POINTER);
}

}  // namespace
}  // namespace qvtest
