// The phone-database service and its store.
#include "peers/services.h"
#include "simulator/core/phone_database/records.h"
#include "simulator/services/byte_array.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvsim;
using testing::UnorderedElementsAre;

constexpr uint64_t kHighUid = 0xF000000000000001;

DatabaseItem Card(uint64_t uid, const std::string& lines) {
  return {uid, 0, ToBytes("BEGIN:VCARD\n" + lines + "\nEND:VCARD")};
}

class PhoneDatabaseTest : public PhoneTest {
 protected:
  void SetUp() override {
    MakePhone("mav-secure");
    ASSERT_EQ(CoCreateInstance(CLSID_RQGenericService, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IRQGenericService, service_.put_void()),
              S_OK);
    ASSERT_EQ(service_->OpenSession(DBCMD_OPEN_SESSION, qvapi::Bstr(DB_SERVICE_NAME).get(), 0,
                                    qvapi::Variant().put()),
              S_OK);
    ASSERT_EQ(
        Send(DBCMD_OPEN_DATABASE, RecordWriter().Text(kDeviceId).Word(DBMODE_SMARTPHONE_CONTACTS)),
        QV_OK);
  }
  void TearDown() override {
    if (service_) service_->CloseSession(0);
  }

  PhoneDatabase& store() { return PhoneDatabase::Of(phone(), DBMODE_SMARTPHONE_CONTACTS); }

  // Leaves the answer in `answer_`.
  QVRESULT Send(DWORD command, RecordWriter request = {}) {
    request.bytes().resize(request.bytes().size() + 3);  // Padding.
    qvapi::Variant answer;
    const HRESULT result =
        service_->Execute(0, command, ByteArray(request.bytes()), 0, answer.put());
    answer_ = answer.vt == VT_EMPTY ? Bytes() : BytesOf(answer);
    return static_cast<QVRESULT>(result);
  }

  std::vector<uint64_t> Find(StringView statement) {
    EXPECT_EQ(Send(DBCMD_FIND_BEGIN, RecordWriter().Text(statement)), QV_OK);
    std::vector<uint64_t> uids;
    while (Send(DBCMD_FIND_NEXT) == QV_OK) uids.push_back(RecordReader(answer_).Item().uid);
    return uids;
  }

  const qvapi::ComApartment apartment_;
  qvapi::ComPtr<IRQGenericService> service_;
  Bytes answer_;
};

TEST_F(PhoneDatabaseTest, KeepsItemsInTheOrderOfFirstWritingAndLogsRealChanges) {
  DatabaseItem first{kHighUid, 7, {1, 2}, QVTEXT("text"), ~0ull, QVTEXT("name"), 4};
  const DatabaseItem second{2, 7};
  for (const DatabaseItem& item : {first, second, second}) {
    EXPECT_EQ(Send(DBCMD_WRITE_ITEM, RecordWriter().Item(item)), QV_OK);
  }
  first.status = 5;
  store().Write(first);

  ASSERT_EQ(Send(DBCMD_READ_ITEM, RecordWriter().Wide(kHighUid)), QV_OK);
  EXPECT_TRUE(RecordReader(answer_).Item() == first);
  Send(DBCMD_GET_ID_LIST, RecordWriter().Wide(7));
  EXPECT_THAT(RecordReader(answer_).Uids(), ElementsAre(kHighUid, 2));
  EXPECT_THAT(PhoneDatabase::Of(phone(), DBMODE_NOTES).List(7), IsEmpty());

  EXPECT_EQ(Send(DBCMD_DELETE_ITEMS, RecordWriter().Word(2).Wide(2).Wide(99)), QV_OK);
  EXPECT_EQ(Send(DBCMD_READ_ITEM2, RecordWriter().Wide(2)), QV_ERR_NOT_FOUND);
  EXPECT_EQ(Send(DBCMD_ADD_LOG_ITEM, RecordWriter().Entry({.kind = DBLOG_CLEARED})), QV_OK);

  ForgetPhones();  // As another process would see it.
  const std::vector<LogEntry> log = store().LogSince(0);
  std::vector<DWORD> kinds;
  for (const LogEntry& entry : log) kinds.push_back(entry.kind);
  ASSERT_THAT(kinds, ElementsAre(1, 1, 2, 4, 8));
  EXPECT_TRUE(log[3].item == 2 && log[3].folder == 7);
  Send(DBCMD_READ_CHANGE_LOG, RecordWriter().Wide(0).Wide(log[3].time));
  EXPECT_EQ(answer_, RecordWriter().Word(1).Entry(log[4]).bytes());
}

TEST_F(PhoneDatabaseTest, AMalformedBatchChangesNothing) {
  const auto batch = [](DWORD second_length) {
    RecordWriter request;
    request.Word(2);
    for (const DWORD length : {DWORD{1}, second_length}) {
      request.Wide(request.bytes().size()).Wide(0).Word(length).Data(Bytes{9});
      request.Text({}).Wide(0).Text({}).Word(0);
    }
    return request;
  };
  EXPECT_EQ(Send(DBCMD_WRITE_ITEMS, batch(2)), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Send(DBCMD_WRITE_ITEMS, RecordWriter().Word(0)), QV_OK);
  EXPECT_THAT(store().LogSince(0), IsEmpty());
  EXPECT_EQ(Send(DBCMD_WRITE_ITEMS, batch(1)), QV_OK);
  EXPECT_EQ(store().List(0).size(), 2u);
}

TEST_F(PhoneDatabaseTest, FoldersHaveOneCursorAndTakeTheirItemsWithThem) {
  EXPECT_EQ(Send(DBCMD_CHECK_FOLDER, RecordWriter().Wide(0)), QV_ERR_NOT_FOUND);
  const DatabaseFolder inner{2, QVTEXT("inner"), 1, QVTEXT("extra")};
  for (const DatabaseFolder& folder : {DatabaseFolder{0}, {1}, {2}, inner}) {
    EXPECT_EQ(Send(DBCMD_CREATE_FOLDER, RecordWriter().Folder(folder)), QV_OK);
  }
  EXPECT_EQ(Send(DBCMD_CHECK_FOLDER, RecordWriter().Wide(0)), QV_OK);

  Send(DBCMD_FOLDER_ENUM_BEGIN, RecordWriter().Wide(0));
  Send(DBCMD_FOLDER_ENUM_BEGIN, RecordWriter().Wide(1));
  ASSERT_EQ(Send(DBCMD_FOLDER_ENUM_NEXT), QV_OK);
  EXPECT_TRUE(RecordReader(answer_).Folder() == inner);
  EXPECT_EQ(Send(DBCMD_FOLDER_ENUM_NEXT), QV_ERR_NO_MORE_ITEMS);
  EXPECT_EQ(Send(DBCMD_FOLDER_ENUM_END), QV_OK);
  EXPECT_EQ(Send(DBCMD_FOLDER_ENUM_END), QV_OK);

  store().Write({5, 2});
  store().SetFileData(5, Bytes{7});
  Send(DBCMD_READ_FILE_DATA, RecordWriter().Wide(5));
  EXPECT_EQ(answer_, (Bytes{4, 5, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 0, 0, 5, 1, 0, 0, 0, 7}));
  EXPECT_EQ(Send(DBCMD_DELETE_FOLDER, RecordWriter().Wide(2)), QV_OK);
  EXPECT_FALSE(store().Read(5));
  Send(DBCMD_GET_FOLDER_LIST, RecordWriter().Word(0));
  EXPECT_THAT(RecordReader(answer_).Uids(), ElementsAre(0, 1));
}

TEST_F(PhoneDatabaseTest, SearchesRunAsSqlOverTheCurrentCards) {
  store().Write(Card(1, "N:Old;Ann"));
  store().Write(Card(1, "N:O'Neil;Ann\nTEL;CELL:+44 (7) 123"));
  store().Write(Card(kHighUid, "N:Lee;Ann\nTEL:07123\nNOTE:Old"));
  store().Write(Card(3, "N:Gone;Ann"));
  store().Delete(3);

  const String names = QVTEXT("SELECT DISTINCT uid FROM string_data WHERE text_data ");
  const String numbers = QVTEXT("SELECT DISTINCT uid FROM number_data WHERE number_full ");
  EXPECT_THAT(Find(QVTEXT("SELECT uid FROM contacts_data")), UnorderedElementsAre(1, kHighUid));
  EXPECT_THAT(Find(names + QVTEXT("= 'O''Neil'")), ElementsAre(1));
  EXPECT_THAT(Find(names + QVTEXT("= 'Old' OR text_data = 'Gone'")), IsEmpty());
  EXPECT_THAT(Find(numbers + QVTEXT("= '+447123' AND number_type = '64'")), ElementsAre(1));
  EXPECT_THAT(Find(numbers + QVTEXT("LIKE '%7123' AND uid IN (") + names + QVTEXT("= 'Lee')")),
              ElementsAre(kHighUid));

  for (const String& refused :
       {names + QVTEXT("= 'O'Neil'"), String(), String(QVTEXT("DELETE FROM string_data")),
        String(QVTEXT("SELECT uid FROM items")), names + QVTEXT("= ''; SELECT 1")}) {
    EXPECT_EQ(Send(DBCMD_FIND_BEGIN, RecordWriter().Text(refused)), QV_ERR_REQUEST_FAILED);
  }
  store().Write(Card(4, "N:Ann"));
  EXPECT_EQ(Find(names + QVTEXT("= 'Ann'")).size(), 3u);
}

TEST_F(PhoneDatabaseTest, RefusesWhatIsOutOfOrderAndObeysFaults) {
  store().Write({1});
  On("DBCMD_READ_ITEM").Fail(QV_ERR_BUSY);
  store().DamageNextAnswer(DBCMD_READ_ITEM, [](Bytes& answer) { answer.resize(4); });
  EXPECT_EQ(Send(DBCMD_READ_ITEM, RecordWriter().Wide(1)), QV_ERR_BUSY);
  EXPECT_EQ(Send(DBCMD_READ_ITEM, RecordWriter().Wide(1)), QV_OK);
  EXPECT_EQ(answer_.size(), 4u);
  EXPECT_EQ(Journal("DBCMD_READ_ITEM").at(0).Data("request"),
            (Bytes{4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  EXPECT_EQ(Send(DBCMD_READ_ITEM, RecordWriter().Word(1)), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Send(DBCMD_CLOSE_DATABASE), QV_OK);
  EXPECT_EQ(Send(DBCMD_READ_ITEM, RecordWriter().Wide(1)), QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(Send(DBCMD_OPEN_DATABASE, RecordWriter().Text(kDeviceId).Word(3)),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Send(DBCMD_OPEN_DATABASE, RecordWriter().Text(kOtherDeviceId).Word(1)),
            QV_ERR_DEVICE_NOT_FOUND);
}

}  // namespace
}  // namespace qvtest
