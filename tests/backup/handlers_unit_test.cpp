#include <map>

#include "backup/core/file/file_info.h"
#include "backup/core/phone_path.h"
#include "backup/core/session/operation.h"
#include "backup/core/session/plan.h"
#include "backup/handlers/content_type/workers.h"
#include "backup/handlers/user_files/file_write.h"
#include "frame/device/device_block.h"
#include "simulator/core/phonebook/phonebook.h"
#include "tests/backup/backup_fixture.h"
#include "tests/backup/kel_fixture.h"
#include "tests/backup/mav_list_fixture.h"
#include "tests/backup/mav_secure_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;

class HandlersTest : public BackupTest, public CHandlerNotify {
 protected:
  void Notify(DWORD code, DWORD content, DWORD value1, DWORD value2, StringView) override {
    log_.DENotify(code, content, value1, value2, nullptr);
    contents_.push_back(content);
    if (hear_) hear_(DE_NOTIFY_CLASS(code));
  }

  void UsePhone(std::string_view profile, const qvsim::Settings& overrides = {}) {
    const String id = ToDecimal(++phones_);
    MakePhone(profile, overrides, id);
    DWORD media = QV_MEDIA_ANY;
    device_ = BackupDevice::Open(id, media);
  }

  std::unique_ptr<UserFilesHandler> OpenUserFiles() {
    auto handler = CreateUserFilesHandler(context_);
    EXPECT_EQ(Guard([&] { handler->file().Open(path_, CFileAccess::Mode::kRead); }), QV_OK);
    return handler;
  }

  std::vector<DWORD> contents_;                   // Of each notification, which `log_` leaves out.
  std::function<void(DWORD notify_class)> hear_;  // Runs on the pass's thread, as it notifies.
  int phones_ = 0;
  BackupDevice device_;
  ResultList results_;
  const HandlerContext context_ = {device_, *this, results_, DEAPI_VERSION};
};

TEST_F(HandlersTest, EachPhoneGetsItsHandlerAndItsSteps) {
  const qvsim::Setting unknown_item = {"property.0x808004.Backup#BackupContent",
                                       "Contacts=a#Games=b"};
  const struct {
    const char* profile;
    qvsim::Settings overrides;
    HandlerKind kind;
    DWORD steps;
    bool with_image;
  } cases[] = {
      {"kel-files", {}, HandlerKind::kKel, 10, false},
      {"kel-server", {unknown_item}, HandlerKind::kKel, 10, false},
      {"mav-list", {{"platform_value", 29}}, HandlerKind::kBackupServer, 11, true},
      {"mav-list", {}, HandlerKind::kMavList, 11, true},
      {"mav-secure", {}, HandlerKind::kMavSecure, 6, false},
      {"kel-server", {}, HandlerKind::kBackupServer, 10, false},
  };
  constexpr DWORD kBothBackups = DE_PLATFORM_BACKUP | DE_CONTENT_BACKUP;
  constexpr DWORD kContents = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_SETTINGS |
                              DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;
  constexpr DE_BACKUP_OPTIONS kEverything = {.size = DE_BACKUP_OPTIONS_SIZE,
                                             .platform_content = kContents | DE_CONTENT_USER_FILES,
                                             .ct_content = kContents};
  for (const auto& each : cases) {
    SCOPED_TRACE(&each - cases);
    UsePhone(each.profile, each.overrides);
    EXPECT_EQ(PlatformBackupHandlerFor(device_), each.kind);
    const Plan plan = PrepareOperation(context_, kBothBackups, kEverything, path_);
    EXPECT_EQ(plan.steps, each.steps);
    EXPECT_EQ(plan.with_image, each.with_image);
  }
  EXPECT_EQ(device_.server.restore_stop, QVTEXT("restore.stop"));
}

TEST_F(HandlersTest, AFeaturePhoneIsRestoredAsItsFileWasMade) {
  UsePhone("kel-server");
  for (const bool by_server : {false, true}) {
    CFileAccess file;
    ASSERT_EQ(Guard([&] { file.Open(path_, CFileAccess::Mode::kCreate); }), QV_OK);
    file.SetDeviceInfo({.type_designator = device_.type_code});
    file.BeginSection(kPlatformCalendarSection);
    if (by_server) file.MarkServerSection();
    ASSERT_EQ(file.Close(), QV_OK);
    EXPECT_EQ(PlatformRestoreHandlerFor(device_, path_),
              by_server ? HandlerKind::kBackupServer : HandlerKind::kKel);
    EXPECT_EQ(PrepareOperation(context_, DE_PLATFORM_RESTORE,
                               {DE_BACKUP_OPTIONS_SIZE, kPlatformContents}, path_)
                  .steps,
              1u);
  }
}

TEST_F(HandlersTest, AReportWithoutContentNamesTheOneNamedLast) {
  struct Reporter final : CDEHandlerBase {
    using CDEHandlerBase::CDEHandlerBase;
    QVRESULT Backup(const PassRequest&) override { return QV_OK; }
    QVRESULT Restore(const PassRequest&) override { return QV_OK; }
  } reporter(context_);
  reporter.NotifyProgress(DE_CONTENT_BACKUP,
                          {.notify_class = DE_NOTIFY_BEGIN, .content = DE_CONTENT_MESSAGES});
  reporter.NotifyProgress(DE_CONTENT_BACKUP,
                          {.notify_class = DE_NOTIFY_PROGRESS, .value1 = DE_SUB_SMS, .value2 = 40});
  reporter.NotifyProgress(DE_CONTENT_BACKUP,
                          {.notify_class = DE_NOTIFY_END, .content = DE_CONTENT_BOOKMARKS});
  EXPECT_EQ(log_.Get(), (Notices{{DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP},
                                 {DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_SUB_SMS, 40},
                                 {DE_NOTIFY_END | DE_CONTENT_BACKUP}}));
  EXPECT_EQ(contents_,
            (std::vector<DWORD>{DE_CONTENT_MESSAGES, DE_CONTENT_MESSAGES, DE_CONTENT_BOOKMARKS}));
}

// Whatever ends a content's worker, memory running out too, its section is kept only when the
// worker succeeded: closing the file must not complete one that was left half-written.
TEST_F(HandlersTest, AContentSectionIsKeptOnlyWhenItsWorkerSucceeds) {
  UsePhone("kel-files");
  const struct {
    const char* ending;
    std::function<QVRESULT()> body;
    std::optional<QVRESULT> result;  // None where memory running out passes on.
    bool kept;
  } cases[] = {
      {"success", [] { return QV_OK; }, QV_OK, true},
      {"an answered failure", [] { return QV_ERR_NOT_FOUND; }, QV_ERR_NOT_FOUND, false},
      {"a thrown failure", []() -> QVRESULT { ThrowError(QV_ERR_FILE_CORRUPT); },
       QV_ERR_FILE_CORRUPT, false},
      {"memory running out", []() -> QVRESULT { throw std::bad_alloc(); }, std::nullopt, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.ending);
    CDECTHandler handler(context_, kFeaturePhoneContentTypes);
    ASSERT_EQ(Guard([&] { handler.file().Open(path_, CFileAccess::Mode::kCreate); }), QV_OK);
    const auto body = [&] {
      handler.file().WriteDWord(1);
      return each.body();
    };
    const auto run = [&] { return InSection(handler, kContactsSection, body); };
    if (each.result) {
      EXPECT_EQ(run(), *each.result);
    } else {
      EXPECT_THROW(run(), std::bad_alloc);
    }
    ASSERT_EQ(handler.file().Close(), QV_OK);
    CFileAccess file;
    ASSERT_EQ(Guard([&] { file.Open(path_, CFileAccess::Mode::kRead); }), QV_OK);
    EXPECT_EQ(file.HasSection(kContactsSection), each.kept);
  }
}

// Memory running out inside a content passes every step, yet what the pass began ends: the
// content's end is told, its section closed, the phone let go, and a restore's end told. The
// user files end their file, their memory's step and the pass.
TEST_F(HandlersTest, MemoryRunningOutInAContentStillEndsWhatThePassBegan) {
  const auto contact = [](qvsim::Phone& phone) {
    qvsim::PhonebookOf(phone).Put({.fields = {{.code = RUQ_PB_FIELD_NAME, .text = QVTEXT("Ann")}}});
  };
  const auto card_files = [](qvsim::Phone& phone) {
    for (const WCHAR* path : {QVTEXT("E:\\Images\\a.jpg"), QVTEXT("E:\\b.txt")}) {
      phone.files().Put(path, qvsim::ToBytes("x"));
    }
  };
  // The phone refuses to give it, as only its own memory does: its failure is the first one told.
  const auto protected_file = [](qvsim::Phone& phone) {
    phone.Set({{"memory.E.file_system", "phone"}});
    phone.files().Put(QVTEXT("E:\\a"), qvsim::ToBytes("x"), {.attributes = VEXU_ATTRIBUTE_DELETE});
  };
  const struct {
    const char* profile;
    std::optional<HandlerKind> kind;  // None for the user files, which every platform pass shares.
    bool platform;
    DWORD content;
    std::function<void(qvsim::Phone&)> fill;
    DWORD fails_at;                    // The class of the notification that runs out of memory.
    std::vector<DWORD> after_backup;   // The classes told after it.
    std::vector<DWORD> after_restore;  // None where no restore is run.
    int fails_at_count = 1;            // Of the notifications of that class.
  } cases[] = {
      {"kel-messages",
       HandlerKind::kKel,
       true,
       DE_CONTENT_CONTACTS,
       contact,
       DE_NOTIFY_PROGRESS,
       {DE_NOTIFY_END, DE_NOTIFY_CLOSING, DE_NOTIFY_CLOSED},
       {DE_NOTIFY_END, DE_NOTIFY_CLOSING, DE_NOTIFY_CLOSED, DE_NOTIFY_RESTORE_SETTLED}},
      {"mav-list",
       HandlerKind::kMavList,
       true,
       DE_CONTENT_CONTACTS,
       FillListPhone,
       DE_NOTIFY_PROGRESS,
       // The phone works on the end request while the pass closes.
       {DE_NOTIFY_END, DE_NOTIFY_END, DE_NOTIFY_CLOSING, DE_NOTIFY_PHONE_WAITING, DE_NOTIFY_CLOSED},
       {DE_NOTIFY_END, DE_NOTIFY_END, DE_NOTIFY_CLOSING, DE_NOTIFY_PHONE_WAITING, DE_NOTIFY_CLOSED,
        DE_NOTIFY_RESTORE_NOTICE}},
      {"kel-server",
       HandlerKind::kBackupServer,
       true,
       DE_CONTENT_CONTACTS,
       FillServerPhone,
       DE_NOTIFY_PROGRESS,
       {DE_NOTIFY_END, DE_NOTIFY_CLOSING, DE_NOTIFY_CLOSED},
       {DE_NOTIFY_END, DE_NOTIFY_CLOSING, DE_NOTIFY_CLOSED, DE_NOTIFY_RESTORE_NOTICE}},
      // The phone leaves its backup mode too, which the test below asks.
      {"mav-secure",
       HandlerKind::kMavSecure,
       true,
       kPlatformContents,
       [](qvsim::Phone&) {},
       DE_NOTIFY_PROGRESS,
       {DE_NOTIFY_END},
       {},  // Its restore ends on every way out as its backup does.
       4},  // The first while it fills the section.
      {"kel-messages",
       HandlerKind::kContentKel,
       false,
       DE_CONTENT_CONTACTS,
       contact,
       DE_NOTIFY_OPENED,
       {DE_NOTIFY_END},
       {DE_NOTIFY_END}},
      // A content of two parts ends the part at hand and then itself.
      {"kel-messages",
       HandlerKind::kContentKel,
       false,
       DE_CONTENT_CALENDAR,
       [](qvsim::Phone& phone) {
         qvsim::CalendarOf(phone).Put(CalendarEntry(RUQ_CAL_STORE_TODOS, QVTEXT("to do")));
       },
       DE_NOTIFY_OPENED,
       {DE_NOTIFY_END, DE_NOTIFY_END},
       {DE_NOTIFY_END, DE_NOTIFY_END}},
      // A memory's step ends, then the pass.
      {"mav-secure",
       std::nullopt,
       false,
       DE_CONTENT_USER_FILES,
       card_files,
       DE_NOTIFY_PROGRESS,
       {DE_NOTIFY_END, DE_NOTIFY_END},
       {DE_NOTIFY_END, DE_NOTIFY_END}},
      // A file's end comes first. The file is not stored, so nothing fails in its restore.
      {"mav-secure",
       std::nullopt,
       false,
       DE_CONTENT_USER_FILES,
       protected_file,
       DE_NOTIFY_FAILURE,
       {DE_NOTIFY_END, DE_NOTIFY_END, DE_NOTIFY_END},
       {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(&each - cases);
    UsePhone(each.profile, each.kind == HandlerKind::kMavList     ? kListTarget
                           : each.kind == HandlerKind::kMavSecure ? kSecureOwners
                                                                  : kPhonebook);
    each.fill(phone(device_.device_id));
    const auto run = [&](bool backup, bool fail) {
      const std::unique_ptr<CDEHandlerBase> handler =
          each.kind ? CreateHandler(*each.kind, context_) : CreateUserFilesHandler(context_);
      EXPECT_EQ(Guard([&] {
                  handler->file().Open(
                      path_, backup ? CFileAccess::Mode::kCreate : CFileAccess::Mode::kRead);
                }),
                QV_OK);
      bool thrown = false;
      int heard = 0;
      std::vector<DWORD> after;
      hear_ = [&](DWORD notify_class) {
        if (thrown) after.push_back(notify_class);
        if (notify_class == each.fails_at) ++heard;
        if (fail && !thrown && heard == each.fails_at_count) {
          thrown = true;
          throw std::bad_alloc();
        }
      };
      const DWORD operation = each.platform ? (backup ? DE_PLATFORM_BACKUP : DE_PLATFORM_RESTORE)
                                            : (backup ? DE_CONTENT_BACKUP : DE_CONTENT_RESTORE);
      const DWORD sub = each.kind ? DE_SUB_CALENDAR_ENTRIES : DE_MEMORY_CARD;
      const PassRequest request = {.options = operation, .content = each.content, .sub = sub};
      const auto pass = [&] {
        return backup ? handler->Backup(request) : handler->Restore(request);
      };
      if (fail) {
        EXPECT_THROW(pass(), std::bad_alloc);
        if (!backup) {
          EXPECT_EQ(handler->file().EndSection(), QV_ERR_FILE_READ);  // None is open.
        }
      } else {
        EXPECT_EQ(pass(), QV_OK);
      }
      hear_ = nullptr;
      EXPECT_EQ(handler->file().Close(), QV_OK);
      return after;
    };
    qvsim::ClearJournal();
    EXPECT_EQ(run(true, true), each.after_backup);
    if (each.kind == HandlerKind::kMavSecure) {
      std::vector<std::string> modes;
      for (const qvsim::Call& call : qvsim::Journal("SetBURMode")) {
        if (call.Number("task_id") == 0) modes.push_back(ToUtf8(call.Text("mode")));
      }
      EXPECT_EQ(modes, (std::vector<std::string>{"2/100", "1/0"}));
    }
    if (each.after_restore.empty()) continue;
    run(true, false);
    EXPECT_EQ(run(false, true), each.after_restore);
  }
}

// As secure backups are, which store the whole phone as its image. A restore of all five
// contents gives the image back, also from a file in which one of them stored nothing.
TEST_F(HandlersTest, ADeviceImageAloneStandsForEveryPlatformContent) {
  UsePhone("mav-secure");
  struct Case {
    DWORD also;
    DWORD told;
    DWORD wanted;
    bool whole;
    DWORD steps;
  };
  for (const auto& [also, told, wanted, whole, steps] :
       {Case{0u, DE_CONTENT_DEVICE_IMAGE | kPlatformContents, kPlatformContents, true, 6u},
        Case{DE_CONTENT_CONTACTS, DE_CONTENT_DEVICE_IMAGE | DE_CONTENT_CONTACTS, kPlatformContents,
             true, 2u},
        Case{DE_CONTENT_CONTACTS, DE_CONTENT_DEVICE_IMAGE | DE_CONTENT_CONTACTS,
             DE_CONTENT_CONTACTS, false, 1u}}) {
    CFileAccess file;
    ASSERT_EQ(Guard([&] { file.Open(path_, CFileAccess::Mode::kCreate); }), QV_OK);
    file.SetDeviceInfo({.type_designator = device_.type_code});
    file.BeginSection(kDeviceImageSection);
    file.AddContentFlags(DE_CONTENT_DEVICE_IMAGE | also);
    ASSERT_EQ(file.EndSection(), QV_OK);
    ASSERT_EQ(file.Close(), QV_OK);

    DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
    ASSERT_EQ(DEGetFileInfo(nullptr, path_.c_str(), &info), QV_OK);
    EXPECT_EQ(info.platform_content, told);
    DEFreeFileInfoStructure(&info);
    const Plan plan =
        PrepareOperation(context_, DE_PLATFORM_RESTORE, {DE_BACKUP_OPTIONS_SIZE, wanted}, path_);
    EXPECT_EQ(plan.with_image, whole);
    EXPECT_EQ(plan.steps, steps);
  }
}

TEST_F(HandlersTest, NoPassRunsWhileAnotherProcessHoldsThePhone) {
  OpenNewPhone();
  const String name = MakeDeviceBlockEventName(kDeviceId);
  const UniqueHandle claim(CreateEventW(nullptr, TRUE, TRUE, name.c_str()));
  EXPECT_EQ(BackUp(), QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(Restore(), QV_ERR_DEVICE_BLOCKED);
  EXPECT_FALSE(PcFile(kFile));
}

TEST_F(HandlersTest, FindsStoredFilesByTheirWholePaths) {
  PutPcFile(kFile, SampleBackup());
  const auto handler = OpenUserFiles();
  handler->ReadFileIndexes();
  EXPECT_EQ(handler->FindFile(QVTEXT("e:\\images\\A.JPG"), 0), QV_OK);
  EXPECT_EQ(handler->FindFile(QVTEXT("\\\\E:\\Images\\a.jpg"), 6), QV_ERR_NOT_FOUND);
  EXPECT_EQ(handler->FindFile(QVTEXT("\\\\E:\\Images\\a.jpg.bak"), 0), QV_ERR_NOT_FOUND);
  EXPECT_EQ(handler->FindStoredFile(QVTEXT("\\\\E:\\Images\\a.j")), nullptr);

  const Bstr name(QVTEXT("a.jpg"));
  EXPECT_EQ(handler->FindFileInfo({name.get(), 0, SampleTime(), 5}), QV_OK);
  EXPECT_EQ(handler->FindFileInfo({name.get(), 0, {}, 5}), QV_ERR_NOT_FOUND);
  EXPECT_EQ(handler->ExtractFile(QVTEXT("\\\\E:\\Images\\a.jpg"), PcPath("out")), QV_OK);
  EXPECT_EQ(PcFile("out"), "hello");
}

TEST_F(HandlersTest, RestoresListedFilesIntoTheirFolders) {
  OpenNewPhone();
  for (const char* path : {R"(C:\Data\a)", R"(C:\Data\Old\b)", R"(E:\Images\c)"}) {
    PutPhoneFile(path, "x");
  }
  ASSERT_EQ(BackUp(kPhoneAndCard), QV_OK);
  UsePhone("mav-secure");
  const LocationPair pairs[] = {{QVTEXT("\\\\C:\\Data\\a"), QVTEXT("\\\\E:\\")}};
  const auto restore = [&](DWORD memories, bool only_listed) {
    log_.Clear();
    return OpenUserFiles()->RestoreByExtension(
        {DE_CONTENT_RESTORE, DE_CONTENT_USER_FILES, memories}, only_listed, pairs);
  };

  EXPECT_EQ(restore(DE_MEMORY_ALL_PHONE, true), QV_OK);
  EXPECT_EQ(PhoneTree("E:", device_.device_id), (FileTree{{"a", "x"}}));
  EXPECT_EQ(PhoneTree("C:\\Data", device_.device_id), FileTree());

  EXPECT_EQ(restore(DE_MEMORY_ALL_PHONE | DE_MEMORY_CARD | DE_MEMORY_MASS, false), QV_OK);
  EXPECT_EQ(log_.failures(),
            (Notices{{kContentRestoreFailure, DE_MEMORY_MASS, QV_ERR_DEVICE_NOT_SUPPORTED}}));
  EXPECT_EQ(PhoneTree("E:", device_.device_id), (FileTree{{"a", "x"}, {"Images/c", "x"}}));
  EXPECT_EQ(PhoneTree("C:\\Data", device_.device_id), (FileTree{{"Old/b", "x"}}));
}

TEST_F(HandlersTest, ThePcWriterStaysBelowItsFolder) {
  CFileWrite writer;
  EXPECT_EQ(writer.SetBaseFolder(PcPath("plain")), QV_ERR_PATH_NOT_FOUND);
  ASSERT_EQ(writer.SetBaseFolder(path_), QV_OK);
  String folder;
  for (const WCHAR* hostile : {QVTEXT("a\\..\\b"), QVTEXT("a\\.. "), QVTEXT("a/b")}) {
    EXPECT_EQ(writer.BuildTargetPath(hostile, QVTEXT("MMC"), folder), QV_ERR_BAD_FILE_NAME);
  }
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_.root() / "Phone"));
  ASSERT_EQ(writer.BuildTargetPath(QVTEXT("\\\\E:\\a\\.\\b\\"), QVTEXT("MMC"), folder), QV_OK);
  EXPECT_TRUE(folder.ends_with(QVTEXT("Phone\\MMC\\a\\b")));
  EXPECT_EQ(writer.Open(folder, QVTEXT("b\\x")), QV_ERR_BAD_FILE_NAME);
}

// Which failures end a pass, by the place that decides, and which are only reported (the place
// answers QV_OK and the pass goes on). A pass that goes on past a file the phone refuses, and one
// that ends when the phone is lost, are shown through the exports by the handlers' own tests.
constexpr QVRESULT kLost = QV_ERR_DEVICE_DISCONNECTED;
constexpr QVRESULT kDiskFull = 0x80070070;
constexpr QVRESULT kLostCodes[] = {QV_ERR_DEVICE_NOT_FOUND, QV_ERR_CONNECTION_FAILED, kLost};

// Every code that some place treats apart from the rest, a success and a failure that none does.
constexpr QVRESULT kCodes[] = {QV_OK,
                               QV_ERR_INVALID_HANDLE,
                               QV_ERR_OUT_OF_MEMORY,
                               QV_ERR_CANCELLED,
                               QV_ERR_INVALID_STRING,
                               QV_ERR_ACCESS_DENIED,
                               QV_ERR_BACKUP_SERVER_REFUSED,
                               QV_ERR_BACKUP_SERVER_FAILED,
                               QV_ERR_DEVICE_NOT_FOUND,
                               QV_ERR_CONNECTION_FAILED,
                               kLost,
                               QV_ERR_DEVICE_MEMORY_LOW,
                               QV_ERR_FILE_NOT_FOUND,
                               QV_ERR_PATH_NOT_FOUND,
                               QV_ERR_BAD_FILE_NAME,
                               QV_ERR_FILE_NAME_TOO_LONG,
                               QV_ERR_FILE_PROTECTED,
                               kDiskFull,
                               QV_ERR_UNKNOWN,
                               QV_ERR_CONNECTION_REFUSED,
                               QV_ERR_FILE_READ,
                               QV_ERR_DEVICE_BLOCKED,
                               QV_ERR_NOT_FOUND};

using Endings = std::map<QVRESULT, QVRESULT>;  // A code that ends the pass, and what it ends it as.

// Holds `filter` to ending the pass at exactly `endings`, and to only reporting every other code.
void ExpectEndings(ResultFilter filter, const Endings& endings) {
  for (const QVRESULT code : kCodes) {
    const auto found = endings.find(code);
    EXPECT_EQ(FilterResult(filter, code), found == endings.end() ? QV_OK : found->second)
        << std::hex << code << " filter " << static_cast<int>(filter);
  }
}

Endings Plus(Endings endings, const Endings& more) {
  endings.insert(more.begin(), more.end());
  return endings;
}

// What ends a handler's step: a cancel, memory running out, a lost phone (as QV_ERR_DEVICE_
// DISCONNECTED), and what no later step could get past.
Endings StepEndings() {
  Endings endings = {{QV_ERR_INVALID_HANDLE, QV_ERR_INVALID_HANDLE},
                     {QV_ERR_OUT_OF_MEMORY, QV_ERR_OUT_OF_MEMORY},
                     {QV_ERR_CANCELLED, QV_ERR_CANCELLED},
                     {QV_ERR_INVALID_STRING, QV_ERR_INVALID_STRING},
                     {QV_ERR_ACCESS_DENIED, QV_ERR_ACCESS_DENIED},
                     {QV_ERR_BACKUP_SERVER_REFUSED, QV_ERR_BACKUP_SERVER_REFUSED},
                     {QV_ERR_BACKUP_SERVER_FAILED, QV_ERR_BACKUP_SERVER_FAILED}};
  for (const QVRESULT lost : kLostCodes) endings[lost] = kLost;
  return endings;
}

// Each place of the session ends at what the one inside it ends, and at more.
TEST(ResultFilterTest, EachPlaceOfTheSessionEndsAtMoreThanTheOneInsideIt) {
  const Endings step = StepEndings();
  const Endings operation = Plus(step, {{QV_ERR_DEVICE_MEMORY_LOW, QV_ERR_DEVICE_MEMORY_LOW}});
  const Endings pass = Plus(operation, {{QV_ERR_FILE_NOT_FOUND, QV_ERR_FILE_NOT_FOUND},
                                        {QV_ERR_PATH_NOT_FOUND, QV_ERR_PATH_NOT_FOUND}});
  // A full disk on the PC ends a platform backup as memory running out.
  const Endings platform_backup =
      Plus(pass, {{QV_ERR_BAD_FILE_NAME, QV_ERR_BAD_FILE_NAME},
                  {QV_ERR_FILE_NAME_TOO_LONG, QV_ERR_FILE_NAME_TOO_LONG},
                  {QV_ERR_FILE_PROTECTED, QV_ERR_FILE_PROTECTED},
                  {kDiskFull, QV_ERR_OUT_OF_MEMORY}});
  ExpectEndings(ResultFilter::kStep, step);
  ExpectEndings(ResultFilter::kOperation, operation);
  ExpectEndings(ResultFilter::kPass, pass);
  ExpectEndings(ResultFilter::kPlatformBackup, platform_backup);
  for (const QVRESULT code : kCodes) {
    EXPECT_EQ(CDEHandlerBase::FilterResult(code), FilterResult(ResultFilter::kStep, code));
    EXPECT_EQ(Operation::FilterResult(code), FilterResult(ResultFilter::kOperation, code));
  }
}

// The phone keeps some of its files locked: a file it refuses is only reported, and the step goes
// on with the next, whatever the step itself would make of the code.
TEST(ResultFilterTest, AFileThePhoneRefusesIsOnlyReported) {
  Endings file_of_step = StepEndings();
  file_of_step.erase(QV_ERR_ACCESS_DENIED);
  ExpectEndings(ResultFilter::kFileOfStep, file_of_step);

  // Of a set that goes whole or not at all, every other failure ends the set as it is.
  Endings file_of_whole_set;
  for (const QVRESULT code : kCodes) {
    if (Failed(code) && code != QV_ERR_ACCESS_DENIED) file_of_whole_set[code] = code;
  }
  ExpectEndings(ResultFilter::kFileOfWholeSet, file_of_whole_set);
}

// A content-type step ends at a blocked phone. On a feature phone a lost phone ends it as it was
// lost, and a handle that is no longer valid as a lost phone; a smartphone's ends only once the
// phone is gone, and at a text that it cannot take.
TEST(ResultFilterTest, AContentTypeStepEndsAtABlockedPhone) {
  ExpectEndings(ResultFilter::kContentTypeFeaturePhone,
                {{QV_ERR_INVALID_HANDLE, kLost},
                 {QV_ERR_OUT_OF_MEMORY, QV_ERR_OUT_OF_MEMORY},
                 {QV_ERR_CANCELLED, QV_ERR_CANCELLED},
                 {QV_ERR_DEVICE_NOT_FOUND, QV_ERR_DEVICE_NOT_FOUND},
                 {QV_ERR_CONNECTION_FAILED, QV_ERR_CONNECTION_FAILED},
                 {kLost, kLost},
                 {QV_ERR_DEVICE_BLOCKED, QV_ERR_DEVICE_BLOCKED}});
  ExpectEndings(ResultFilter::kContentTypeSmartphone,
                {{QV_ERR_OUT_OF_MEMORY, QV_ERR_OUT_OF_MEMORY},
                 {QV_ERR_CANCELLED, QV_ERR_CANCELLED},
                 {QV_ERR_INVALID_STRING, QV_ERR_INVALID_STRING},
                 {kLost, kLost},
                 {QV_ERR_DEVICE_BLOCKED, QV_ERR_DEVICE_BLOCKED}});
}

// A content of a feature phone's own backup ends the pass at a phone status without a meaning of
// its own, a refused connection and a section that cannot be read, besides a cancel, memory, a bad
// handle and a lost phone. Once a content of its restore has been restored, only a cancel or a
// phone that went away ends the restore.
TEST(ResultFilterTest, AFeaturePhonePassEndsAtItsOwnCodes) {
  ExpectEndings(ResultFilter::kFeaturePhoneBackup,
                {{QV_ERR_UNKNOWN, QV_ERR_UNKNOWN},
                 {QV_ERR_INVALID_HANDLE, QV_ERR_INVALID_HANDLE},
                 {QV_ERR_OUT_OF_MEMORY, QV_ERR_OUT_OF_MEMORY},
                 {QV_ERR_CANCELLED, QV_ERR_CANCELLED},
                 {QV_ERR_DEVICE_NOT_FOUND, kLost},
                 {QV_ERR_CONNECTION_FAILED, kLost},
                 {QV_ERR_CONNECTION_REFUSED, QV_ERR_CONNECTION_REFUSED},
                 {kLost, kLost},
                 {QV_ERR_FILE_READ, QV_ERR_FILE_READ}});
  ExpectEndings(ResultFilter::kFeaturePhoneRestored,
                {{QV_ERR_CANCELLED, QV_ERR_CANCELLED}, {kLost, kLost}});
}

// A result that has been through a filter once may meet it again (a step's result becomes the
// pass's, which the session filters): it must come out unchanged.
TEST(ResultFilterTest, AFilteredResultPassesItsFilterUnchanged) {
  for (size_t column = 0; column < kResultFilterCount; ++column) {
    const auto filter = static_cast<ResultFilter>(column);
    for (const QVRESULT code : kCodes) {
      const QVRESULT once = FilterResult(filter, code);
      EXPECT_EQ(FilterResult(filter, once), once) << std::hex << code << " filter " << column;
    }
  }
}

// A tolerated step throws what its filter ends the work with, and answers the rest for its caller
// to report, positive statuses too; memory running out passes it.
TEST(ResultFilterTest, ATolerableStepThrowsOnlyWhatEndsTheWork) {
  const struct {
    const char* step;
    std::function<QVRESULT()> body;
    ResultFilter filter;
    QVRESULT answered;  // When nothing is thrown.
    std::optional<QVRESULT> thrown;
  } cases[] = {
      {"a success", [] { return QV_OK; }, ResultFilter::kStep, QV_OK, std::nullopt},
      {"a positive status", [] { return QVRESULT{1}; }, ResultFilter::kStep, 1, std::nullopt},
      {"an answered failure", [] { return QV_ERR_DEVICE_MEMORY_LOW; }, ResultFilter::kStep,
       QV_ERR_DEVICE_MEMORY_LOW, std::nullopt},
      {"a thrown failure", []() -> QVRESULT { ThrowError(QV_ERR_FILE_NOT_FOUND); },
       ResultFilter::kStep, QV_ERR_FILE_NOT_FOUND, std::nullopt},
      {"a lost phone", []() -> QVRESULT { ThrowError(QV_ERR_CONNECTION_FAILED); },
       ResultFilter::kStep, QV_OK, QV_ERR_DEVICE_DISCONNECTED},
      {"a refused file", [] { return QV_ERR_ACCESS_DENIED; }, ResultFilter::kStep, QV_OK,
       QV_ERR_ACCESS_DENIED},
      {"a refused file among many", [] { return QV_ERR_ACCESS_DENIED; }, ResultFilter::kFileOfStep,
       QV_ERR_ACCESS_DENIED, std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.step);
    if (!each.thrown) {
      EXPECT_EQ(Tolerate(each.body, each.filter), each.answered);
      continue;
    }
    try {
      Tolerate(each.body, each.filter);
      ADD_FAILURE() << "nothing thrown";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), *each.thrown);
    }
  }
  EXPECT_THROW(Tolerate([]() -> QVRESULT { throw std::bad_alloc(); }), std::bad_alloc);
}

// Once the handler is cancelled, a content-type step ends as cancelled, but for a code that ends
// the pass as itself: a blocked or lost phone still tells what happened.
TEST_F(HandlersTest, AContentTypeStepEndsAsCancelledUnlessItsCodeEndsThePass) {
  UsePhone("kel-messages");
  const struct {
    QVRESULT result;
    QVRESULT running;  // What is left of it.
    QVRESULT cancelled;
  } cases[] = {
      {QV_OK, QV_OK, QV_ERR_CANCELLED},
      {QV_ERR_NOT_FOUND, QV_OK, QV_ERR_CANCELLED},
      {QV_ERR_DEVICE_BLOCKED, QV_ERR_DEVICE_BLOCKED, QV_ERR_DEVICE_BLOCKED},
      {QV_ERR_DEVICE_DISCONNECTED, QV_ERR_DEVICE_DISCONNECTED, QV_ERR_DEVICE_DISCONNECTED},
      // Ends the pass, but as a lost phone, not as itself.
      {QV_ERR_INVALID_HANDLE, QV_ERR_DEVICE_DISCONNECTED, QV_ERR_CANCELLED},
  };
  CDECTHandler handler(context_, kFeaturePhoneContentTypes);
  for (const auto& each : cases) {
    EXPECT_EQ(handler.CheckStepResult(each.result), each.running) << std::hex << each.result;
  }
  handler.Cancel();
  for (const auto& each : cases) {
    EXPECT_EQ(handler.CheckStepResult(each.result), each.cancelled) << std::hex << each.result;
  }
}

TEST(StepProgressTest, StopsAt99AndIs50WithoutSteps) {
  StepProgress progress;
  EXPECT_TRUE(progress.InitProgressStep(3));
  for (const DWORD expected : {33, 66, 99, 99}) EXPECT_EQ(progress.AdvanceProgress(), expected);
  EXPECT_FALSE(progress.InitProgressStep(0));
  EXPECT_EQ(progress.AdvanceProgress(), 50u);
}

TEST(PhonePathTest, SplitsAndJoins) {
  String folder, name;
  ASSERT_EQ(SplitPath(QVTEXT("\\\\C:\\Data\\Old\\"), folder, name, true), QV_OK);
  EXPECT_EQ(Concat(folder, QVTEXT("|"), name), QVTEXT("\\\\C:\\Data\\|Old"));
  ASSERT_EQ(SplitPath(QVTEXT("C:\\a"), folder, name, false), QV_OK);
  EXPECT_EQ(Concat(folder, QVTEXT("|"), name), QVTEXT("C:\\a|"));
  EXPECT_EQ(SplitDevicePath(QVTEXT("\\\\C:\\Data\\Old\\")).first, QVTEXT("Data"));
  EXPECT_TRUE(SplitDevicePath(QVTEXT("\\\\C:\\ab\\Old\\")).first.empty());
  EXPECT_EQ(NormalizeDevicePath(QVTEXT("\\Data")), QVTEXT("\\\\Data"));
  ASSERT_EQ(AppendPath(folder, QVTEXT("\\\\C:"), QVTEXT("a")), QV_OK);
  EXPECT_EQ(folder, QVTEXT("\\\\C:\\a"));
  EXPECT_EQ(AppendPath(folder, String(258, 'x'), QVTEXT("a")), QV_ERR_FAILED);
}

}  // namespace
}  // namespace qvtest
