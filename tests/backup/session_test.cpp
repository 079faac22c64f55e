/*
 * Calls the library's exported functions as a client would, against simulated phones, and compares
 * the returned codes, the notices in log_ and the stored file with what is expected. Opening a
 * phone sets session_, backups write to path_, and the checks then look at the file there. Many
 * tests depend on the order of their steps, since a backup leaves a file behind and a close makes
 * the handle invalid. Where a test needs a backup that is still under way, a rule of the simulator
 * holds one of the phone's calls.
 */
#include <atomic>
#include <future>

#include "platform/owners.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/signal.h"
#include "tests/support/structured_exceptions.h"

namespace qvtest {
namespace {

using qvapi::ViewOf;
using SessionTest = BackupTest;

TEST_F(SessionTest, CountsUsesAndSweepsSessionsButNotItemFinds) {
  EXPECT_EQ(DEAPI_Initialize(0, 0), QV_ERR_BAD_VERSION);
  EXPECT_EQ(DEAPI_Initialize(43, 0), QV_ERR_BAD_VERSION);
  // The answer is the number of uses after the call. It is 2 here because one use is already
  // counted when the test begins; the refused versions above have added none.
  EXPECT_EQ(DEAPI_Initialize(42, 0), 2u);
  EXPECT_EQ(DEAPI_Terminate(0), 1u);
  OpenNewPhone();
  PutPhoneFile("E:\\Images\\a.jpg", "picture");
  ASSERT_EQ(BackUp(), QV_OK);
  DWORD count = 0;
  DEFINDHANDLE find = nullptr;
  ASSERT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_USER_FILES, nullptr, &count, &find), QV_OK);
  ASSERT_EQ(count, 1u);

  // The last use ends here, and the open session with it, so closing that session finds no handle.
  // The find was begun on the file and outlives both: its item can still be read, and it has to be
  // ended on its own.
  EXPECT_EQ(DEAPI_Terminate(0), 0u);
  EXPECT_EQ(QVCloseDE(session_), QV_ERR_INVALID_HANDLE);
  DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
  ASSERT_EQ(DEItemFindGetItem(find, 0, &data), QV_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.length), "picture");
  DEFreeItemDataStructure(&data);
  EXPECT_EQ(DEItemFindEnd(find), QV_OK);
  EXPECT_EQ(DEItemFindEnd(find), QV_ERR_INVALID_HANDLE);
  // A session's handle is no find's handle, and this one has been swept as well.
  EXPECT_EQ(DEItemFindGetItem(session_, 0, &data), QV_ERR_INVALID_HANDLE);
}

TEST_F(SessionTest, RefusesWhatIsWrongAndStaysUsable) {
  DWORD media = QV_MEDIA_ANY;
  // The third argument has to be null; anything else is refused before a phone is looked for, as
  // none exists yet in either call.
  EXPECT_EQ(QVOpenDE(kDeviceId, &media, &media, &session_), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(QVOpenDE(kDeviceId, &media, nullptr, &session_), QV_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(session_, nullptr);
  OpenNewPhone();

  DE_OPERATION_RESULT result = {DE_OPERATION_RESULT_SIZE};
  EXPECT_EQ(DEGetOperationResult(session_, &result), QV_ERR_NOT_FOUND);
  EXPECT_EQ(Restore(DE_MEMORY_CARD, 10), QV_ERR_INVALID_PARAMETER);
  // Has to stand before the backup further down, which makes the file that is missing here.
  EXPECT_EQ(Restore(), QV_ERR_FILE_NOT_FOUND);
  result.size = DE_OPERATION_RESULT_SIZE + 4;
  EXPECT_EQ(DEGetOperationResult(session_, &result), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DERegisterNotifyIF(session_, 5, &log_), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DECancel(session_), QV_ERR_NO_OPERATION);
  // After all the refusals the same session still does its work.
  EXPECT_EQ(BackUp(), QV_OK);
  EXPECT_EQ(QVCloseDE(session_), QV_OK);
  EXPECT_EQ(QVCloseDE(session_), QV_ERR_INVALID_HANDLE);
}

TEST_F(SessionTest, ACallbackIsRegisteredInEitherFormAndAnUnknownStateIsIgnored) {
  // Static, because the receiver is a plain function of a local class and can capture nothing.
  static std::atomic<int> heard;
  struct Counter {
    static DWORD QVCALL Notify(DEHANDLE, DWORD, DWORD, DWORD, DWORD, WCHAR*) {
      ++heard;
      return 0;
    }
  };
  OpenNewPhone();
  // The order matters, as each state acts on what the one before has left. 5 registers nothing; 0
  // and DE_REGISTER both register, DE_UNREGISTER and 1 both end it. The rows cross the two forms,
  // so that what 0 has registered is ended by DE_UNREGISTER, and what DE_REGISTER has registered
  // by 1.
  for (const auto& [state, hears] : {std::pair{5u, false},
                                     {0u, true},
                                     {DE_UNREGISTER, false},
                                     {DE_REGISTER, true},
                                     {1u, false}}) {
    EXPECT_EQ(DERegisterNotifyCallback(session_, state, Counter::Notify), QV_OK);
    // Reset after the registration, so that only the notifications of the coming backup count.
    heard = 0;
    ASSERT_EQ(BackUp(), QV_OK);
    EXPECT_EQ(heard > 0, hears) << state;
  }
}

TEST_F(SessionTest, TakesTheOptionSizesOfItsClientVersion) {
  MakePhone("mav-secure");
  for (const auto& [client, size, expected] :
       {std::tuple<DWORD, DWORD, QVRESULT>{42, DE_BACKUP_OPTIONS_SIZE_V1, QV_OK},
        {42, DE_BACKUP_OPTIONS_SIZE_V1 + 2, QV_ERR_INVALID_PARAMETER},
        {42, 0, QV_ERR_INVALID_PARAMETER},
        {20, 0, QV_OK}}) {
    Open(kDeviceId, client);
    // Only the size is set and all masks are 0, so an accepted call has nothing to back up.
    const DE_BACKUP_OPTIONS nothing = {size};
    EXPECT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &nothing, path_.c_str()), expected) << size;
  }
  // Choosing by extension needs the full record from every client, and reads no more of it.
  for (const auto& [size, expected] : {std::pair{DE_BACKUP_OPTIONS_SIZE + 4, QV_OK},
                                       {DE_BACKUP_OPTIONS_SIZE_V1, QV_ERR_INVALID_PARAMETER},
                                       {0u, QV_ERR_INVALID_PARAMETER}}) {
    const DE_BACKUP_OPTIONS nothing = {size};
    EXPECT_EQ(DEBackupUFByExt(session_, DE_CONTENT_BACKUP, &nothing, path_.c_str(), nullptr,
                              nullptr, nullptr),
              expected)
        << size;
  }
  // None of the calls has made a file, not even those that returned QV_OK.
  EXPECT_FALSE(PcFile(kFile));
}

// One phone as one client sees it. The five numbers are platform_content, platform_sub,
// ct_content, ct_sub and memory_count, in the order in which the test reads them from the record.
struct Offer {
  const char* profile;
  qvsim::Settings overrides;
  DWORD client;
  std::vector<DWORD> masks_and_memories;
};

TEST_F(SessionTest, TellsWhatEachPhoneOffers) {
  // What the contents by type can hold.
  constexpr DWORD kStored =
      DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;
  constexpr DWORD kFiles = DE_CONTENT_USER_FILES;
  constexpr DWORD kImage = DE_CONTENT_DEVICE_IMAGE;
  constexpr DWORD kMessages = DE_SUB_SMS | DE_SUB_MMS;
  constexpr DWORD kDiary = DE_SUB_CALENDAR_ENTRIES | DE_SUB_NOTES;
  constexpr DWORD kOlderPhoneAndCard = DE_MEMORY_ALL_PHONE | DE_MEMORY_CARD;  // Before client 41.
  // Without contacts, notes and settings.
  constexpr DWORD kFewer = DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;
  // Neighbouring rows differ in as little as possible. The first two are the same phone: client 42
  // is told kPhoneAndCard, client 40 kOlderPhoneAndCard, and the rest is equal. With its features
  // at 0, mav-secure loses user files, both memory masks and its count of memories, but keeps its
  // contents.
  const Offer offers[] = {
      {"kel-files",
       {},
       42,
       {kAllPlatformContents | kFiles, kPhoneAndCard | kMessages, kStored | kFiles,
        kPhoneAndCard | kDiary | kMessages, 2}},
      {"kel-files",
       {},
       40,
       {kAllPlatformContents | kFiles, kOlderPhoneAndCard | kMessages, kStored | kFiles,
        kOlderPhoneAndCard | kDiary | kMessages, 2}},
      {"kel-files",
       {{"messages.unsupported", "0x300, 0x1300, 0x2200, 0x3E00, 0x3900"}},
       42,
       {kFewer | kFiles, kPhoneAndCard | kMessages, kFewer | kFiles,
        kPhoneAndCard | DE_SUB_CALENDAR_ENTRIES | kMessages, 2}},
      {"mav-secure",
       {},
       42,
       {kImage | kAllPlatformContents | kFiles, kPhoneAndCard, kStored | kFiles,
        kPhoneAndCard | kDiary | kMessages, 2}},
      {"mav-secure",
       {{"features", 0}},
       42,
       {kImage | kAllPlatformContents, 0, kStored, kDiary | kMessages, 0}},
      // The oldest platform has no backup of its own; the next ones have one, and no card.
      {"mav-list",
       {{"platform_value", 10}},
       42,
       {kFiles, kPhoneAndCard, kStored | kFiles, kPhoneAndCard | kDiary | DE_SUB_SMS, 2}},
      {"mav-list",
       {{"platform_value", 17}},
       42,
       {kAllPlatformContents | kFiles, DE_MEMORY_PHONE | DE_SUB_SMS, kStored | kFiles,
        DE_MEMORY_PHONE | kDiary | DE_SUB_SMS, 1}},
  };
  int number = 0;
  for (const Offer& offer : offers) {
    // A phone of its own for each row, with the ids 1, 2, 3 and so on.
    const String id = qvapi::ToDecimal(++number);
    const String type_code =
        MakePhone(offer.profile, offer.overrides, id).profile().Text("type_code");
    Open(id.c_str(), offer.client);
    // Filled with values that no row expects, so that a field the call leaves untouched shows. The
    // row without features needs this most, as its platform_sub and memory_count have to become 0.
    DE_DEVICE_INFO info = {.size = DE_DEVICE_INFO_SIZE, .platform_sub = 0xF, .memory_count = 9};
    EXPECT_EQ(DEGetDeviceInfo(session_, &info), QV_OK);
    EXPECT_EQ((std::vector{info.platform_content, info.platform_sub, info.ct_content, info.ct_sub,
                           info.memory_count}),
              offer.masks_and_memories)
        << number;
    EXPECT_EQ(ViewOf(info.type_designator), type_code);
    EXPECT_EQ(DEFreeDeviceInfoStructure(&info), QV_OK);
    EXPECT_EQ(info.size, 0u);
  }
}

// Contents, then the phone's own backup, into one file. Once a pass has opened the file, a later
// one adds to it, also after a failure that the filter drops. The phone gets a moment after its
// contents have been read.
TEST_F(SessionTest, ThePassesOfABackupShareOneFile) {
  using Kinds = std::vector<std::pair<DWORD, DWORD>>;  // Kind and content of each section.
  // In the order of the passes, contents by type first. No calendar section is expected, since
  // samples are added for contacts alone.
  const Kinds both = {{DE_KIND_CONTENT_TYPE, DE_CONTENT_CONTACTS},
                      {DE_KIND_PLATFORM, DE_CONTENT_CONTACTS}};
  // The fault strikes at the calendar, when the contacts are already stored. A blocked phone is a
  // failure that the filter drops: the platform pass still runs and the result is QV_OK, only the
  // moment of rest is missing. A lost phone ends everything, and the file keeps its one section.
  const struct {
    QVRESULT calendar_fault;  // Of the content pass, after its contacts.
    QVRESULT result;
    Kinds kinds;
    std::vector<DWORD> passes;  // The codes with which each pass began.
    size_t moments;
  } cases[] = {
      {QV_OK,
       QV_OK,
       both,
       {DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP, DE_NOTIFY_BEGIN | DE_PLATFORM_BACKUP},
       1},
      {QV_ERR_DEVICE_BLOCKED,
       QV_OK,
       both,
       {DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP, DE_NOTIFY_BEGIN | DE_PLATFORM_BACKUP},
       0},
      {QV_ERR_DEVICE_DISCONNECTED,
       QV_ERR_DEVICE_DISCONNECTED,
       {both[0]},
       {DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP},
       0},
  };
  // The clock keeps the pauses of earlier cases too, so each case compares the count before its
  // backup with the one after.
  const auto moments = [&] {
    return static_cast<size_t>(std::ranges::count(clock_.pauses(), DWORD{2000}));
  };
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .platform_content = DE_CONTENT_CONTACTS,
                                  .ct_content = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR,
                                  .ct_sub = DE_SUB_CALENDAR_ENTRIES};
  for (const auto& each : cases) {
    SCOPED_TRACE(&each - cases);
    const String id = qvapi::ToDecimal(&each - cases + 1);
    qvsim::AddSamples(MakePhone("kel-messages", {}, id), 2, "contacts");
    Open(id.c_str());
    // The sections found below are then those of this case alone.
    DeleteFileW(path_.c_str());
    if (each.calendar_fault == QV_ERR_DEVICE_DISCONNECTED) {
      qvsim::On("RUQ_MSG_CAL_LIST_IDS").Device(id).Unplug();
    } else if (each.calendar_fault) {
      qvsim::On("RUQ_MSG_CAL_LIST_IDS").Device(id).Always().Fail(each.calendar_fault);
    }
    log_.Clear();
    const auto moments_before = moments();

    EXPECT_EQ(DEBackup(session_, DE_PLATFORM_BACKUP | DE_CONTENT_BACKUP, &what, path_.c_str()),
              each.result);
    EXPECT_EQ(moments() - moments_before, each.moments);
    // One start for both passes, with the same number in every case, even where the phone is lost
    // halfway. The 3 agrees with the two contents asked for by type, contacts and calendar, and
    // the one of the platform's backup.
    EXPECT_EQ(log_.Get(DE_NOTIFY_START),
              (Notices{{DE_NOTIFY_START | DE_PLATFORM_BACKUP | DE_CONTENT_BACKUP, 0, 3}}));
    EXPECT_EQ(log_.Contents(DE_NOTIFY_START), std::vector<DWORD>{0});
    std::vector<DWORD> passes;
    for (const Notice& begin : log_.Get(DE_NOTIFY_BEGIN)) {
      // Several begins in a row with the same code count as one pass.
      if (passes.empty() || passes.back() != begin.code) passes.push_back(begin.code);
    }
    EXPECT_EQ(passes, each.passes);
    DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
    ASSERT_EQ(DEGetFileInfo(nullptr, path_.c_str(), &info), QV_OK);
    Kinds kinds;
    for (const auto& section : std::span(info.sections, info.section_count)) {
      kinds.emplace_back(section.kind, section.content);
    }
    DEFreeFileInfoStructure(&info);
    EXPECT_EQ(kinds, each.kinds);
    // The file is sound in each case, also after the phone was lost in the middle.
    EXPECT_EQ(CheckFile(), QV_OK);
  }
}

TEST_F(SessionTest, NeedsRoomOnASecurePhone) {
  OpenNewPhone();
  // Too little for the first backup, which leaves no file, yet the same phone with the same room
  // serves a session of client 40.
  phone_files().SetFreeBytes(QVTEXT("DEV"), 500'000);
  EXPECT_EQ(BackUp(), QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_FALSE(PcFile(kFile));
  Open(kDeviceId, 40);
  EXPECT_EQ(BackUp(), QV_OK);
}

TEST_F(SessionTest, FailsWhenTheFileCannotBeMade) {
  OpenNewPhone();
  const DE_BACKUP_OPTIONS what = UserFiles();
  const auto back_up = [&](const String& path) {
    return DEBackup(session_, DE_CONTENT_BACKUP, &what, path.c_str());
  };
  EXPECT_EQ(back_up(PcPath(".qvk")), QV_ERR_BAD_FILE_NAME);
  EXPECT_EQ(back_up(MakePcFolder("folder")), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(back_up(PcPath("missing/a.qvk")), QV_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(back_up(QVTEXT("a.qvk")), QV_ERR_INVALID_PARAMETER);
  // A device's name counts in any case of letters, with an extension or without, and with a space
  // before the dot. Only a single digit belongs to such a name, so com10.qvk below is an ordinary
  // file.
  for (const char* device : {"NUL", "aux .a.qvk", "Com1.qvk"}) {
    EXPECT_EQ(back_up(PcPath(device)), QV_ERR_INVALID_PARAMETER) << device;
  }
  EXPECT_EQ(back_up(PcPath("com10.qvk")), QV_OK);
}

TEST_F(SessionTest, CancelOrCloseEndsATransferAndLeavesASoundFile) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\big.bin)", Pattern(5'000'000));
  // Both rounds use the same session, so the cancel has to come first: after the close there is
  // none left.
  for (const auto stop : {DECancel, QVCloseDE}) {
    qvsim::Gate gate = qvsim::On("VEXUCopyFile").Hold();
    auto backup = std::async(std::launch::async, [&] { return BackUp(); });
    gate.AwaitArrival();
    // Asked while the copy is held, so the backup is certain to be running.
    EXPECT_EQ(Restore(), QV_ERR_BUSY);
    EXPECT_EQ(stop(session_), QV_OK);
    // A close returns only when the backup has ended, so the file can be checked at once. A cancel
    // gives no such promise, and its file is checked after the result is in.
    if (stop == QVCloseDE) {
      EXPECT_EQ(CheckFile(), QV_OK) << "the close has not waited";
    }
    EXPECT_EQ(backup.get(), QV_ERR_CANCELLED);
    // The transfer that was cut off leaves no section, and the file is a valid one without any.
    EXPECT_EQ(StoredSections(), Sections());
    EXPECT_EQ(CheckFile(), QV_OK);
    EXPECT_TRUE(PcTree("temp").empty());
  }
}

TEST_F(SessionTest, AReceiverMayCloseItsSession) {
  static Signal closed;
  struct Closer {
    static DWORD QVCALL Notify(DEHANDLE session, DWORD, DWORD, DWORD, DWORD, WCHAR*) {
      // Expects QV_OK at each call, so a notification that came after the close would fail the
      // test.
      EXPECT_EQ(QVCloseDE(session), QV_OK);
      closed.Raise();
      return 0;
    }
  };
  OpenNewPhone();
  PutPhoneFile(R"(E:\a.jpg)", "hello");
  EXPECT_EQ(DERegisterNotifyCallback(session_, DE_REGISTER, Closer::Notify), QV_OK);
  // Keeps the backup at this step until the receiver has closed the session; otherwise it might be
  // finished first.
  qvsim::On("VEXUGetMemoryTypes").Run([](const qvsim::Call&) { closed.Await(); });
  EXPECT_EQ(BackUp(), QV_ERR_CANCELLED);
  EXPECT_FALSE(PcFile(kFile));
}

// A receiver's answer is not used, so what one raises is dropped: those after it hear all the same,
// and the backup goes on.
TEST_F(SessionTest, StructuredExceptionInAReceiverIsDropped) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\a.jpg)", "hello");
  const auto receiver = Raise<DEHANDLE, DWORD, DWORD, DWORD, DWORD, WCHAR*>;
  for (const auto& [name, raise] : StructuredExceptions()) {
    SCOPED_TRACE(name);
    // Has to point at this round's exception before the receiver is registered, because the
    // receiver takes what it raises from there.
    raising = &raise;
    ASSERT_EQ(DERegisterNotifyCallback(session_, DE_REGISTER, receiver), QV_OK);
    EXPECT_EQ(BackUp(), QV_OK);
    // The fixture's own receiver has heard the end in spite of the other one.
    EXPECT_TRUE(log_.AwaitClass(DE_NOTIFY_END));
    ASSERT_EQ(DERegisterNotifyCallback(session_, DE_UNREGISTER, receiver), QV_OK);
    EXPECT_EQ(CheckFile(), QV_OK);
    EXPECT_EQ(Restore(), QV_OK);
  }
}

TEST_F(SessionTest, DescribesAndChecksAStoredFile) {
  PutPcFile(kFile, SampleBackup());
  EXPECT_EQ(CheckFile(), QV_OK);
  qvapi::Bstr imei;
  // Null stands in place of a session: a stored file can be described with no phone open.
  EXPECT_EQ(DEGetFileDevIMEI(nullptr, path_.c_str(), imei.put()), QV_OK);
  EXPECT_EQ(imei.view(), kDeviceId);

  DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
  ASSERT_EQ(DEGetFileInfo(nullptr, path_.c_str(), &info), QV_OK);
  EXPECT_EQ(ViewOf(info.type_designator), QVTEXT("QM-90"));
  EXPECT_EQ(ViewOf(info.language), QVTEXT("en"));
  EXPECT_EQ(info.time, SampleTime());
  EXPECT_EQ((std::vector{info.platform_content, info.platform_sub, info.ct_content, info.ct_sub}),
            (std::vector<DWORD>{DE_CONTENT_USER_FILES, DE_MEMORY_CARD, DE_CONTENT_USER_FILES,
                                DE_MEMORY_CARD}));
  ASSERT_EQ(info.section_count, 1u);
  EXPECT_EQ(info.sections->kind, DE_KIND_USER_FILES);
  EXPECT_EQ(info.sections->total_bytes, 115u);
  DEFreeFileInfoStructure(&info);
}

TEST_F(SessionTest, TellsDamagedFilesApart) {
  const std::string sample = SampleBackup();
  // Overwrites bytes in place and does not renew the checksum.
  const auto with = [&](size_t offset, std::string_view bytes) {
    return std::string(sample).replace(offset, bytes.size(), bytes);
  };
  // Which code comes back tells which check came first. Byte 16 follows the GUID that opens the
  // file; it lies in the part that the checksum covers, yet changing it gives a code for the
  // format and not QV_ERR_FILE_CORRUPT. The byte 13 from the end is the last before the trailer of
  // 12, which the checksum leaves out.
  const std::pair<std::string, QVRESULT> cases[] = {
      {with(164, "J"), QV_ERR_FILE_CORRUPT},
      {with(sample.size() - 13, "x"), QV_OK},                                  // Never covered.
      {with(sample.size() - 40, "\xFF\xFF\xFF\xFF"), QV_ERR_BAD_FILE_FORMAT},  // An entry count.
      {with(16, "\3"), QV_ERR_FILE_OLD_FORMAT},
      {with(16, "\5"), QV_ERR_BAD_FILE_FORMAT},
      {sample.substr(0, 300), QV_ERR_BAD_FILE_FORMAT},
      {std::string(200, 't'), QV_ERR_BAD_FILE_FORMAT},
      {"\2" + std::string(199, 0), QV_ERR_FILE_OLD_FORMAT},
  };
  for (const auto& each : cases) {
    PutPcFile(kFile, each.first);
    EXPECT_EQ(CheckFile(), each.second) << &each - cases;
  }
}

TEST_F(SessionTest, FreesRecordsThatCallersBring) {
  // Records from a caller have to be made as the freeing functions expect: texts as BSTRs, blocks
  // from the process heap. The blocks are zeroed, so that every pointer not set here is null.
  const auto text = [] { return SysAllocString(QVTEXT("text")); };
  const auto block = []<class T>(T*& pointer, size_t count) {
    pointer = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(T)));
    return pointer;
  };
  DE_UF_MAP map = {.size = DE_UF_MAP_SIZE, .file_count = 1, .child_count = 2};
  block(map.files, 1)->path = text();
  *block(map.children, 2) = {.size = DE_UF_MAP_SIZE, .reserved_text3 = text()};
  // Kept apart from the record, to ask the heap afterwards whether the block is gone.
  const void* const children = map.children;
  EXPECT_EQ(DEFreeDEUFMapStructure(&map), QV_OK);
  EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, children));
  // A record that has been freed is refused the second time, so its blocks are not released twice.
  EXPECT_EQ(DEFreeDEUFMapStructure(&map), QV_ERR_INVALID_PARAMETER);

  DE_FILE_STORAGE* list = nullptr;
  block(list, 2)[1].memory_name = text();
  // Both entries lie in one block, and the first points at the second inside it. The list is freed
  // by its head, and next must not be taken for a block of its own.
  list->next = list + 1;
  EXPECT_EQ(DEFreeFileStorageStructure(list), QV_OK);

  DE_OPERATION_RESULT results = {DE_OPERATION_RESULT_SIZE};
  EXPECT_EQ(DEFreeOperationResultStructure(&results), QV_OK);
  EXPECT_EQ(results.size, DE_OPERATION_RESULT_SIZE) << "a record without items stays";
  results.count = 1;
  block(results.items, 1)->text = text();
  EXPECT_EQ(DEFreeOperationResultStructure(&results), QV_OK);
  EXPECT_EQ(results.size + results.count, 0u);
  EXPECT_EQ(results.items, nullptr);

  // The size says how much of the record exists. At the V1 size memory_name lies beyond the end
  // and is left alone although it is set; with the full size restored, the second call frees it
  // and clears the pointer.
  DE_ITEM_INFO item = {.size = DE_ITEM_INFO_SIZE_V1, .name = text(), .memory_name = text()};
  EXPECT_EQ(DEFreeItemInfoStructure(&item), QV_OK);
  EXPECT_NE(item.memory_name, nullptr);
  item.size = DE_ITEM_INFO_SIZE;
  EXPECT_EQ(DEFreeItemInfoStructure(&item), QV_OK);
  EXPECT_EQ(item.memory_name, nullptr);
}

}  // namespace
}  // namespace qvtest
