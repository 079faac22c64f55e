// The database client with its command records, and the searches and the change log above it.
#include "content/core/database/query.h"
#include "content/core/items/dates.h"
#include "simulator/core/phone_database/store.h"
#include "tests/content/core/test_content.h"

namespace qvtest {
namespace {

using testing::UnorderedElementsAre;

TEST(CommandRecord, IsPaddedToTheCapacityOfItsBuffer) {
  Bytes uid = {4, 1};
  uid.resize(255);
  EXPECT_EQ(CHLVXCommand().WriteUInt64(1).Encode(), uid);
  EXPECT_EQ(CHLVXCommand().WriteString(String(10, 'x')).Encode().size(), 25u);
  EXPECT_EQ(CHLVXCommand().WriteUids(std::vector<Uid>(27)).Encode().size(), 255u);
  EXPECT_EQ(CHLVXCommand().WriteUids(std::vector<Uid>(28)).Encode().size(), 510u);
  EXPECT_EQ(CHLVXCommand().WriteUInt32(0).WriteBlob(Bytes(244)).Encode().size(), 255u);
  EXPECT_EQ(CHLVXCommand().WriteUInt32(0).WriteBlob(Bytes(245)).Encode().size(), 505u);
}

TEST(CommandRecord, IsNeverReadPastItsEnd) {
  const Bytes list = CHLVXCommand().WriteUids(std::vector<Uid>{1, 2}).Encode();
  std::vector<Uid> uids;
  CommandReader(ByteView(list).first(23)).ReadUids(uids);
  EXPECT_THAT(uids, ElementsAre(1, 2));
  // A list cut inside its second uid keeps the first.
  uids.clear();
  EXPECT_EQ(Guard([&] { CommandReader(ByteView(list).first(22)).ReadUids(uids); }),
            QV_ERR_NOT_FOUND);
  EXPECT_THAT(uids, ElementsAre(1));
  EXPECT_EQ(Guard([&] { CommandReader(list).ReadItem(); }), QV_ERR_NOT_FOUND);

  const Bytes overlong = ByteWriter().U8(DBTAG_TEXT).U32(~0u).U8(DBTAG_UINT32).U32(7).Take();
  CommandReader reader(overlong);
  EXPECT_THAT(reader.ReadString(), IsEmpty());
  EXPECT_EQ(reader.ReadUInt32(), 7u);
}

TEST(NumberPattern, LeavesOutWhatDiffersBetweenTheFormsOfANumber) {
  const struct {
    const char* number;
    DWORD options;
    const char* pattern;
  } cases[] = {
      {"+351912345678", 0, "%912345678"},
      {"+351912345678", 10, "%912345678%"},
      {"+351912345678", 17, "912345678"},
      {"091-234 5678", 1, "%912345678"},
      {"+4412345", 0, "%12345"},
      {"+15551234", 0, "%5551234"},
      {"+271234", 0, "%1234"},
      {"+2341234", 0, "%1234"},
      {"+012345", 0, "+012345"},
      {"+441", 0, "+441"},
      {"0123", 10, "0123%"},
      {"912345678", 0, "912345678"},
      {"%a-1", 10, "%a-1"},
      {"12AB34", 0, "none"},
      {"- -", 0, "none"},
      {"++44712345678", 0, "none"},
  };
  for (const auto& test : cases) {
    const auto pattern = MakeNumberPattern(FromUtf8(test.number), test.options);
    EXPECT_EQ(pattern ? ToUtf8(*pattern) : "none", test.pattern) << test.number;
  }
}

class DatabaseTest : public ContentCoreTest {
 protected:
  ContentDatabase& database() { return content_->database(); }

  // The last names of the hits.
  std::vector<std::string> Find(const Owned<CA_FIND_CRITERIA>& criteria, DWORD options = 0) {
    CAFINDHANDLE search = nullptr;
    ThrowIfFailed(CAFindBegin(connection_, options, criteria.get(), &search));
    std::vector<std::string> names;
    CA_DATA_CONTACT hit{};
    QVRESULT result;
    while ((result = CAFindNext(search, CA_DATA_FORMAT_RECORD, &hit)) == QV_OK) {
      names.push_back(ToUtf8(hit.general.fields[1].value.text));
      EXPECT_EQ(CAFreeItemData(connection_, CA_DATA_FORMAT_RECORD, &hit), QV_OK);
    }
    EXPECT_EQ(result, QV_ERR_NO_MORE_ITEMS);
    EXPECT_EQ(CAFindEnd(search), QV_OK);
    return names;
  }

  // Reads the log from `since_`, and moves that on.
  std::vector<CA_CHANGE_LOG_ITEM> Changes() {
    CACHANGELOGHANDLE reader = nullptr;
    ThrowIfFailed(CAChangeLogReadBegin(connection_, 0, since_, &reader));
    std::vector<CA_CHANGE_LOG_ITEM> changes;
    CA_CHANGE_LOG_ITEM item{CA_CHANGE_LOG_ITEM_SIZE};
    while (CAChangeLogReadNext(reader, &item) == QV_OK) changes.push_back(item);
    EXPECT_EQ(CAChangeLogReadEnd(reader, &since_), QV_OK);
    EXPECT_EQ(CAFreeChangeLogItem(reader, &item), QV_OK);
    return changes;
  }

  FILETIME since_{};
};

TEST_F(DatabaseTest, ASearchWantsEveryTextAndAnyNumber) {
  Open();
  const StringView ann = QVTEXT("Ann"), lee = QVTEXT("Lee"), oneil = QVTEXT("O'Neil");
  const StringView abroad = QVTEXT("+44712345678"), home = QVTEXT("0712345678");
  const StringView short_number = QVTEXT("555");
  Write(Contact(ann, oneil, {abroad, short_number}));
  Write(Contact(ann, lee, {home, QVTEXT("777")}));
  ASSERT_EQ(Commit(), QV_OK);

  EXPECT_THAT(Find({}), UnorderedElementsAre("O'Neil", "Lee"));
  EXPECT_THAT(Find(Contact({}, {}, {abroad})), UnorderedElementsAre("O'Neil", "Lee"));
  EXPECT_THAT(Find(Contact({}, {}, {home})), UnorderedElementsAre("O'Neil", "Lee"));
  EXPECT_THAT(Find(Contact({}, {}, {home}), CA_FIND_NUMBER_EQUALS), IsEmpty());
  EXPECT_THAT(Find(Contact({}, oneil)), ElementsAre("O'Neil"));
  EXPECT_THAT(Find(Contact({}, QVTEXT("L%"))), ElementsAre("Lee"));
  EXPECT_THAT(Find(Contact({}, QVTEXT("x' OR '1'='1"))), IsEmpty());
  EXPECT_THAT(Find(Contact(ann, lee)), ElementsAre("Lee"));
  EXPECT_THAT(Find(Contact({}, lee, {short_number})), IsEmpty());
  EXPECT_THAT(Find(Contact({}, lee, {short_number, home, QVTEXT("777")})), ElementsAre("Lee"));
}

TEST_F(DatabaseTest, ASearchHasAHandleUnlessItsCriteriaAreRefused) {
  Open();
  CAFINDHANDLE search = this;
  EXPECT_EQ(CAFindBegin(connection_, 0, Contact({}, {}, {QVTEXT("12AB34")}).get(), &search),
            QV_ERR_NOT_FOUND);
  EXPECT_EQ(search, nullptr);
  CA_FIND_CRITERIA criteria{.size = CA_FIND_CRITERIA_SIZE, .general = {1}};
  EXPECT_EQ(CAFindBegin(connection_, 0, &criteria, &search), QV_ERR_INVALID_POINTER);

  criteria = {.size = CA_FIND_CRITERIA_SIZE, .addresses = {3}};
  EXPECT_EQ(CAFindBegin(connection_, 2, &criteria, &search), QV_ERR_INVALID_PARAMETER);
  qvsim::On("DBCMD_FIND_BEGIN").Fail(QV_ERR_BUSY);
  EXPECT_EQ(CAFindBegin(connection_, 11, &criteria, &search), QV_ERR_BUSY);
  EXPECT_EQ(CAFindEnd(search), QV_OK);
}

TEST_F(DatabaseTest, TheChangeLogTellsEachChangeOnce) {
  Open();
  const ItemRef item = AddContacts(1).at(0);
  Write(Contact(QVTEXT("Changed")), item);
  Commit();
  Delete(item);
  Commit();

  const std::vector<CA_CHANGE_LOG_ITEM> changes = Changes();
  ASSERT_EQ(changes.size(), 3u);
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(changes[i].operation, CA_CHANGE_ADDED + i);
    EXPECT_EQ(changes[i].item, item.id);
    EXPECT_EQ(changes[i].folder, content_->MakeId(0));
    EXPECT_EQ(ValidateDateTime(changes[i].time), QV_OK);
  }
  EXPECT_EQ(Guard([&] { Changes(); }), QV_ERR_NO_MORE_ITEMS);
}

TEST_F(DatabaseTest, AFolderFilterLetsOnlyAClearingThrough) {
  Open();
  AddContacts(2);
  content_->items.clear();
  List();
  database().AddDatabaseLogItem({.item = 1, .folder = 5, .kind = 3, .flag = 1});
  database().AddDatabaseLogItem({.item = 1, .folder = 7, .kind = DBLOG_ADDED});
  content_->log_folder = 5;

  const std::vector<CA_CHANGE_LOG_ITEM> changes = Changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].operation, CA_CHANGE_CLEARED);
  EXPECT_EQ(changes[0].item, CA_ITEM_ID{});
  EXPECT_EQ(changes[1].operation, QV_ERR_FAILED);
  EXPECT_EQ(changes[1].flag, CA_CHANGE_FLAGGED);
  EXPECT_EQ(Guard([&] { Changes(); }), QV_ERR_NO_MORE_ITEMS);
}

TEST_F(DatabaseTest, TakesTheOldestCalendarRecord) {
  Open(ContentType::kCalendar);
  CA_DATA_CALENDAR entry{.size = CA_DATA_CALENDAR_SIZE_V1,
                         .item_type = CA_CALENDAR_ITEM_MEMO,
                         .start = {CA_DATA_DATE_SIZE, 2008, 7, 1}};
  ASSERT_EQ(database().WriteItemToDatabase(0, {1, entry}), QV_OK);
  Owned<CA_DATA_CALENDAR> read;
  ASSERT_EQ(database().ReadItemFromDatabase(1, read), QV_OK);
  EXPECT_EQ(read->start.year, 2008);
}

// Only a record or a Versit text can be stored: a raw record is no contact for the converter.
TEST_F(DatabaseTest, StoresNoRawRecord) {
  Open(ContentType::kContacts);
  qvsim::ClearJournal();
  const Bytes bytes(64, 'x');
  CA_DATA_RAW raw{CA_DATA_RAW_SIZE, static_cast<DWORD>(bytes.size()),
                  const_cast<BYTE*>(bytes.data())};
  EXPECT_EQ(database().WriteItemToDatabase(0, {1, raw}), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(database().WriteItemsToDatabase(0, DBItemBatch{{1, raw}}), QV_ERR_NOT_SUPPORTED);
  CDBCmdItemData stored;
  EXPECT_EQ(database().ReadItemRecord(1, stored), QV_ERR_NOT_FOUND);
  EXPECT_THAT(qvsim::Journal("ConvertToVersit"), IsEmpty());
}

TEST_F(DatabaseTest, KeepsABatchOfNotesWithTheirStamps) {
  Open(ContentType::kNotes);
  Owned<CA_DATA_NOTE> note, blank, read;
  note->text = NewBstr(QVTEXT("milk"));
  EXPECT_EQ(database().WriteItemsToDatabase(0, {}), QV_ERR_INVALID_PARAMETER);
  ASSERT_EQ(database().WriteItemsToDatabase(0, DBItemBatch{{1, note, 77}, {2, blank}}), QV_OK);

  CDBCmdItemData stored;
  EXPECT_EQ(database().ReadItemRecord(1, stored), QV_OK);
  EXPECT_EQ(stored.stamp, 77u);
  EXPECT_EQ(database().ReadItemFromDatabase(2, read), QV_ERR_INVALID_POINTER);
  EXPECT_EQ(database().ReadItemFromDatabase(1, read), QV_OK);
  EXPECT_EQ(ViewOf(read->text), QVTEXT("milk"));
  EXPECT_EQ(database().DeleteItemFromDatabase(1), QV_OK);
  EXPECT_EQ(database().ReadItemRecord(1, stored), QV_ERR_NOT_FOUND);
}

TEST_F(DatabaseTest, ClearsTheContentOnlyWhenItsRootLosesEveryItem) {
  Open(ContentType::kNotes);
  Owned<CA_DATA_NOTE> note;
  note->text = NewBstr(QVTEXT("milk"));
  for (const auto& [uid, folder] : {std::pair<Uid, Uid>{1, 0}, {2, 0}, {3, 9}}) {
    ASSERT_EQ(database().WriteItemToDatabase(folder, {uid, note}), QV_OK);
  }
  const auto clearings = [&] {
    std::vector<CLogItemResp> entries;
    EXPECT_EQ(database().ReadChangeLog(0, entries), QV_OK);
    return std::ranges::count(entries, DBLOG_CLEARED, &CLogItemResp::kind);
  };

  const struct {
    Uid folder;
    std::vector<Uid> keep;
    std::vector<Uid> left;
    ptrdiff_t clearings;
  } steps[] = {
      {9, {}, {1, 2}, 0},  // Not the root.
      {0, {2}, {2}, 0},    // One is kept.
      {0, {}, {}, 1},
      {0, {}, {}, 1},  // Nothing was left to remove.
  };
  for (const auto& step : steps) {
    EXPECT_EQ(database().RemoveItemsFromDatabase(step.folder, step.keep), QV_OK);
    std::vector<Uid> left;
    EXPECT_EQ(database().GetDatabaseIDList(0, left), QV_OK);
    EXPECT_EQ(left, step.left);
    EXPECT_EQ(clearings(), step.clearings);
  }
}

TEST_F(DatabaseTest, AClosedDatabaseSendsNothing) {
  Open();
  ASSERT_EQ(database().CloseContentDatabase(), QV_OK);
  EXPECT_EQ(database().CloseContentDatabase(), QV_OK);
  qvsim::ClearJournal();

  Owned<CA_DATA_CONTACT> contact = Contact(QVTEXT("Ann"));
  std::vector<Uid> uids;
  std::vector<CDBCmdFolderItemData> folders;
  std::vector<CLogItemResp> entries;
  CDBCmdItemData stored;
  const QVRESULT results[] = {
      database().WriteItemToDatabase(0, {1, contact}),
      database().WriteItemsToDatabase(0, DBItemBatch{{1, contact}}),
      database().ReadItemFromDatabase(1, contact),
      database().ReadItemRecord(1, stored),
      database().GetDatabaseIDList(0, uids),
      database().DeleteItemFromDatabase(1),
      database().DeleteItemsFromDatabase({}),
      database().RemoveItemsFromDatabase(0, {}),
      database().CheckDatabaseFolder(),
      database().CreateDatabaseFolder(1, QVTEXT("A"), 0),
      database().DeleteDatabaseFolder(1),
      database().GetDatabaseFolderList(uids),
      database().GetDatabaseSubfolders(0, folders),
      database().AddDatabaseLogItem({}),
      database().ReadChangeLog(0, entries),
      database().FindBeginInDatabase(QVTEXT("SELECT uid FROM contacts_data")),
      database().FindNextInDatabase(contact),
      database().FindEndInDatabase(),
  };
  EXPECT_THAT(results, testing::Each(QV_ERR_NOT_INITIALIZED));
  for (const qvsim::Call& call : qvsim::Journal()) EXPECT_FALSE(call.name.starts_with("DBCMD_"));
}

TEST_F(DatabaseTest, AnMmsGetsItsSenderAndDateFromItsHeader) {
  using namespace std::string_view_literals;
  Open(ContentType::kMms);
  Owned<CA_DATA_MMS> message, read;
  AssignBytes(*message, AsBytes("\x8C\x84\x8D\x90\x85\x04\x3B\x9A\xCA\x00"
                                "\x89\x0F\x80+44/TYPE=PLMN\0\x84\xA3"sv));
  ASSERT_EQ(database().WriteItemToDatabase(1, {1, message, 5}), QV_OK);

  ASSERT_EQ(database().ReadItemFromDatabase(1, read), QV_OK);
  EXPECT_EQ(read->status, CA_MESSAGE_STATE_READ);
  EXPECT_EQ(read->date.year, 2001);
  ASSERT_EQ(read->address_count, 1);
  EXPECT_EQ(ViewOf(read->addresses[0].address), QVTEXT("+44"));
}

TEST_F(DatabaseTest, AnMmsThatDoesNotParseIsStillHandedOut) {
  Open(ContentType::kMms);
  Owned<CA_DATA_MMS> message, read;
  message->status = CA_MESSAGE_STATE_UNREAD;
  EXPECT_EQ(database().WriteItemToDatabase(1, {1, message}), QV_ERR_INVALID_PARAMETER);
  AssignBytes(*message, AsBytes("no PDU"));
  const uint64_t stamp = FileTimeToUInt64(UtcTime(2008, 7, 1, 12));
  ASSERT_EQ(database().WriteItemToDatabase(1, {1, message, stamp}), QV_OK);

  EXPECT_TRUE(Failed(database().ReadItemFromDatabase(1, read)));
  EXPECT_EQ(AsChars(BytesOf(*read)), "no PDU");
  EXPECT_EQ(read->status, CA_MESSAGE_STATE_UNREAD);
  EXPECT_EQ(FormatIsoTime(DateToSystemTime(read->date), TimeBase::kUtc),
            QVTEXT("20080701T120000Z"));
}

TEST_F(DatabaseTest, FetchesTheBytesThatAFilesBodyLacks) {
  Open(ContentType::kFiles, StoreFormat::kSmartphone);
  const Bytes body = ByteWriter().U32(CA_FILE_KIND_32).U32(0).U32(280).Zeros(280).Take();
  CA_DATA_VERSIT raw_body = VersitView(body);
  ASSERT_EQ(database().WriteItemToDatabase(1, {1, raw_body}), QV_OK);
  qvsim::PhoneDatabase::Of(phone(kPhone), DBMODE_FILES).SetFileData(1, AsBytes("thumbnail"));

  Owned<CA_DATA_FILE> file, without_bytes;
  ASSERT_EQ(database().ReadItemFromDatabase(1, file), QV_OK);
  EXPECT_EQ(AsChars(BytesOf(file->details.kind32->bytes)), "thumbnail");
  qvsim::On("DBCMD_READ_FILE_DATA").Fail(QV_ERR_BUSY);
  ASSERT_EQ(database().ReadItemFromDatabase(1, without_bytes), QV_OK);
  EXPECT_EQ(without_bytes->details.kind32->bytes.length, 0u);
}

TEST_F(DatabaseTest, AFileWithABrokenBodyIsReadWithoutDetails) {
  Open(ContentType::kFiles, StoreFormat::kSmartphone);
  const Bytes body = ByteWriter().U32(CA_FILE_KIND_16).U32(0).U32(96).U32('x').Take();
  CA_DATA_VERSIT raw_body = VersitView(body);
  ASSERT_EQ(database().WriteItemToDatabase(1, {1, raw_body, 5, QVTEXT("a.mp3")}), QV_OK);

  Owned<CA_DATA_FILE> file, summary;
  ASSERT_EQ(database().ReadItemFromDatabase(1, file), QV_OK);
  EXPECT_EQ(ViewOf(file->name), QVTEXT("a.mp3"));
  EXPECT_EQ(file->details_result, QV_ERR_FAILED);
  EXPECT_EQ(file->details.kind16, nullptr);
  ASSERT_EQ(database().ReadItemFromDatabase2(1, *summary), QV_OK);
  EXPECT_EQ(summary->stamp.dwLowDateTime, 5u);
  EXPECT_EQ(summary->details_result, QV_OK);
}

}  // namespace
}  // namespace qvtest
