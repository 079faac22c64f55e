#include <future>

#include "platform/owners.h"
#include "simulator/core/calendar/calendar.h"
#include "simulator/core/calls/listeners.h"
#include "simulator/core/phone/installation.h"
#include "simulator/core/samples.h"
#include "tests/support/phone_fixture.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

using namespace qvsim;
using testing::Pair;

using SimulatorTest = PhoneTest;

QVRESULT Try(const char* name, const WCHAR* path = QVTEXT("")) {
  return Serve({.name = name, .path = path}, [] {});
}

TEST_F(SimulatorTest, RulesChooseCallsByNamePositionAndPath) {
  On("write").Nth(2).Times(2).Fail(7);
  On().Path(QVTEXT("\\data")).Always().Fail(QV_ERR_BUSY);
  const QVRESULT results[] = {Try("write"), Try("read"), Try("write"), Try("write"), Try("write")};
  EXPECT_THAT(results, ElementsAre(0, 0, 7, 7, 0));
  EXPECT_EQ(Try("list", QVTEXT("\\\\C:\\Data\\")), QV_ERR_BUSY);
  EXPECT_EQ(Try("list", QVTEXT("\\\\C:\\Data\\a")), QV_OK);
  EXPECT_EQ(Journal("write").size(), 4u);
}

TEST_F(SimulatorTest, AGateHoldsOneCallUntilItIsReleased) {
  Gate gate = On("read").Hold();
  auto held = std::async(std::launch::async, [] {
    Try("read");
    Try("after");
  });
  gate.AwaitArrival();
  Try("read");
  gate.Release();
  held.get();
  EXPECT_THAT(JournalNames(), ElementsAre("read", "read", "after"));
}

TEST_F(SimulatorTest, RemovingAListenerWaitsForItsCall) {
  Listeners<int*> listeners;
  int calls = 0;
  listeners.Add(&calls);
  Signal entered;
  Post([&] {
    listeners.ForEach([&](int* listener) {
      entered.Raise();
      while (Count("listeners") != 0) std::this_thread::yield();
      ++*listener;
    });
  });
  entered.Await();
  listeners.Remove(&calls);
  EXPECT_EQ(calls, 1);
  Settle();
}

TEST_F(SimulatorTest, HandlesAreCountedAndNeverComeBack) {
  HandleTable<int> table("things");
  void* const first = table.Add(std::make_shared<int>());
  EXPECT_THAT(Outstanding(), ElementsAre(Pair("things", 1)));
  table.Remove(first);
  void* const second = table.Add(std::make_shared<int>());
  EXPECT_EQ(Answer([&] { table.Get(first); }), QV_ERR_INVALID_HANDLE);
  table.Remove(second);
}

TEST_F(SimulatorTest, APhoneOutlivesItsObject) {
  MakePhone("kel-server").Set({{"media", "2, 8"}});
  PutPhoneFile(R"(C:\a)", "x", {.attributes = 0});
  const DWORD connection = phone().ConnectionId(QV_MEDIA_BLUETOOTH);
  ForgetPhones();

  const Link link = Link::ToConnection(connection);
  EXPECT_EQ(link.medium(), QV_MEDIA_BLUETOOTH);
  EXPECT_EQ(link.phone().files().File(QVTEXT("C:\\a")).attributes, 0u);
  EXPECT_TRUE(link.phone().files().Exists(QVTEXT("C:\\predefmessages")));
  EXPECT_THROW(MakePhone("mav-list"), std::invalid_argument);
  EXPECT_THROW(MakePhone("mav-list", {}, QVTEXT("../outside")), std::invalid_argument);
}

TEST_F(SimulatorTest, AFilePutIntoADriveIsOnThePhone) {
  MakePhone("mav-secure");
  EXPECT_EQ(PhoneFile(R"(E:\Photo.jpg)"), std::nullopt);
  PutPcFile("phones/" + ToUtf8(kDeviceId) + "/drives/E/Photo.jpg", "jpeg");
  EXPECT_EQ(PhoneFile(R"(E:\Photo.jpg)"), "jpeg");
  EXPECT_EQ(PhoneFile(R"(e:\PHOTO.JPG)"), "jpeg");
}

TEST_F(SimulatorTest, APhoneWithoutDriveLetters) {
  MakePhone("mav-list", WithoutDriveLetters());
  PutPhoneFile(R"(\\Memory card\a)", "card");
  std::vector<std::string> folders;
  for (const FileEntry& entry : phone_files().List(kRootPath)) {
    folders.push_back(ToUtf8(entry.path + entry.memory_type));
  }
  EXPECT_THAT(folders, ElementsAre(R"(\\Images\)", R"(\\Sounds\)", R"(\\Memory card\MMC)"));
  EXPECT_EQ(phone_files().UsedBytes(phone_files().MemoryOfType(QVTEXT("MMC"))), 4u);
}

TEST_F(SimulatorTest, SampleFilesAreTheSameEveryTime) {
  for (const WCHAR* id : {kDeviceId, kOtherDeviceId}) {
    AddSamples(MakePhone("mav-secure", {}, id), 12, "files");
  }
  EXPECT_EQ(PhoneTree("").size(), 12u);
  EXPECT_TRUE(PhoneTree("") == PhoneTree("", kOtherDeviceId));
}

TEST_F(SimulatorTest, DatabaseKeepsValuesAndRollsBackWhatIsNotCommitted) {
  Database& database = MakePhone("kel-files").database();
  database.Execute("CREATE TABLE t (name TEXT, data BLOB)");
  const char insert[] = "INSERT INTO t VALUES (?, ?)";
  Transaction outer(database);
  EXPECT_EQ(database.Insert(insert, QVTEXT("Zoë"), Bytes{0, 1}), 1);
  EXPECT_EQ(database.Insert(insert, std::nullopt, Bytes{}), 2);
  {
    const Transaction abandoned(database);
    EXPECT_EQ(database.Run("DELETE FROM t"), 2);
  }
  outer.Commit();

  Rows rows = database.Query("SELECT name, data FROM t");
  ASSERT_TRUE(rows.Next());
  EXPECT_EQ(rows.Utf8(0), "Zoë");
  EXPECT_THAT(rows.Blob(1), ElementsAre(0, 1));
  ASSERT_TRUE(rows.Next());
  EXPECT_TRUE(rows.IsNull(0));
  EXPECT_FALSE(rows.IsNull(1));
  EXPECT_THROW(database.Run("SELECT none FROM t"), std::runtime_error);
}

template <class Procedure>
Procedure* ProcedureOf(const qvapi::UniqueModule& module, const std::string& name) {
  return reinterpret_cast<Procedure*>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), name.c_str())));
}

TEST_F(SimulatorTest, SiblingsLoadStartAndEnd) {
  const std::pair<std::string, const WCHAR*> siblings[] = {{"RuqAPI", QVTEXT("RuqAPI.dll")},
                                                           {"ZRAPI", QVTEXT("Zimbrel.dll")},
                                                           {"TUBAPI", QVTEXT("Zimbrel.dll")},
                                                           {"WEMBAPI", QVTEXT("HLVX_WEMBAPI.dll")}};
  for (const auto& [family, file] : siblings) {
    SCOPED_TRACE(family);
    const qvapi::UniqueModule module(LoadLibraryW(ModulePath(file).c_str()));
    ASSERT_TRUE(module);
    auto* start = ProcedureOf<QVRESULT QVCALL(DWORD, DWORD)>(module, family + "_Initialize");
    auto* end = ProcedureOf<QVRESULT QVCALL(DWORD)>(module, family + "_Terminate");
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start(13, 0), QV_OK);
    EXPECT_EQ(Count(family), 1);
    EXPECT_EQ(Journal(family + "_Initialize").at(0).Number("version"), 13u);
    EXPECT_EQ(end(0), QV_OK);
    EXPECT_EQ(end(0), QV_ERR_NOT_INITIALIZED);
  }
}

TEST_F(SimulatorTest, AFeaturePhonesCalendarKeepsItsEntriesAndIdsInTheNextProcess) {
  Calendar& calendar = CalendarOf(MakePhone("kel-messages", {{"calendar.todos.capacity", 2}}));
  const CalendarField text{.id = RUQ_CAL_FIELD_TEXT1, .text = String(QVTEXT("Milk"))};
  EXPECT_EQ(calendar.Put({.id = 0x80000001, .store = RUQ_CAL_STORE_TODOS, .fields = {text}}),
            0x80000001u);
  const DWORD added = calendar.Put({.store = RUQ_CAL_STORE_TODOS, .fields = {{.id = 0x201}}});
  EXPECT_EQ(added, 1u);
  EXPECT_EQ(calendar.Put({.store = RUQ_CAL_STORE_NOTES, .fields = {text}}), 2u);
  try {
    calendar.Put({.store = RUQ_CAL_STORE_TODOS});
    ADD_FAILURE() << "a full store took an entry";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.code, RUQ_CAL_STATUS_FULL);
  }

  ForgetPhones();
  Calendar& reopened = CalendarOf(phone());
  EXPECT_THAT(reopened.Ids(RUQ_CAL_STORE_TODOS), testing::ElementsAre(0x80000001u, 1u));
  const std::optional<CalendarEntry> todo = reopened.Find(0x80000001);
  ASSERT_TRUE(todo);
  EXPECT_EQ(todo->Field(RUQ_CAL_FIELD_TEXT1)->text, String(QVTEXT("Milk")));
  EXPECT_FALSE(reopened.Find(1)->fields.front().text.has_value()) << "a null text became empty";
  EXPECT_TRUE(reopened.Delete(2));
  EXPECT_EQ(reopened.Count(RUQ_CAL_STORE_NOTES), 0u);
}

}  // namespace
}  // namespace qvtest
