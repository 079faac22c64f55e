// Listing, reading and writing a smartphone's calendar, and what each phone family changes in it.
#include "simulator/core/pim/calendar.h"
#include "peers/vexulink.h"
#include "tests/content/mav/calendar_records.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;
using qvsim::versit::CalendarEntry;

// Drives the public calendar calls through ContentClient against a simulated phone and compares
// the answers with the phone's own store. Tests put entries straight into that store to check
// listing and reading, and parse the store's bodies to check writing. Write checks a record at
// once, while Commit sends the queued changes and gives a result for each. When a test changes the
// phone with Set, it opens a new client before going on.
constexpr DWORD kKeyboard = VEXU_DEVICE_MAV_KEYBOARD;
class SmartphoneCalendar : public SmartphoneTest {
 protected:
  qvsim::SmartphoneCalendar& calendar() { return phone(kId).Store<qvsim::SmartphoneCalendar>(); }

  // Parsed from the raw bodies rather than read through the library, so a mistake that reading and
  // writing share would still show. Order follows the store, and tests take back() as the entry
  // written last.
  std::vector<CalendarEntry> PhoneEntries() {
    std::vector<CalendarEntry> entries;
    for (const qvsim::PimItem& item : calendar().Items()) {
      entries.push_back(qvsim::versit::ReadCalendarEntry(qvsim::AsChars(item.body)));
    }
    return entries;
  }

  // Takes the first priority field. 0 stands for an entry without one, so an expected 3 or 5
  // cannot be met by a lost field.
  static uint32_t PriorityOf(const CalendarEntry& entry) {
    for (const auto& field : entry.fields) {
      if (field.sub_type == CA_FIELD_SUB_TYPE_TODO_PRIORITY) return std::get<uint32_t>(field.value);
    }
    return 0;
  }

  // The priority is on the phone's own scale, since the entry goes into the store without any
  // conversion by the library.
  static CalendarEntry PhoneTodo(uint32_t priority) {
    CalendarEntry todo{.item_type = CA_CALENDAR_ITEM_TODO,
                       .start = PhoneDate(2025, 3, 1, 9),
                       .end = PhoneDate(2025, 3, 2, 9)};
    todo.fields = {{kCalendarField, CA_FIELD_SUB_TYPE_DESCRIPTION, String(QVTEXT("Plan"))},
                   {kCalendarField, CA_FIELD_SUB_TYPE_TODO_PRIORITY, priority}};
    return todo;
  }
};

TEST_F(SmartphoneCalendar, AnEntrySurvivesInEveryRecordSize) {
  Make();
  for (const DWORD size : kRecordSizes) {
    EntryRecord meeting(CA_CALENDAR_ITEM_MEETING, size);
    // The meeting crosses both midnight and the end of a month, and its alarm rings half an hour
    // before the start.
    meeting->start = Date(2025, 6, 30, 22, 30);
    meeting->end = Date(2025, 7, 1, 0, 15);
    meeting->alarm_state = CA_CALENDAR_ALARM_TONE;
    meeting->alarm = Date(2025, 6, 30, 22);
    meeting->recurrence = CA_CALENDAR_RECURRENCE_WEEKLY;
    meeting->repeat_until = Date(2025, 9, 1);
    // Greek letters need a character set beyond ASCII, while the semicolon and the line break have
    // a meaning of their own in vCalendar, so each has to be encoded to come back unchanged.
    meeting.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Ταβέρνα; at last"))
        .Text(CA_FIELD_SUB_TYPE_LOCATION, QVTEXT("Quay 4\r\nOulu"))
        .Number(CA_FIELD_SUB_TYPE_SYNC_OPTION, 2);
    // Exceptions are filled in from the V2 size on and the rule from V3 on; smaller records go
    // without them.
    if (size >= CA_DATA_CALENDAR_SIZE_V2) meeting.Exceptions({Date(2025, 7, 7, 22, 30)});
    if (size >= CA_DATA_CALENDAR_SIZE_V3) {
      meeting->rule = {CA_CALENDAR_RECURRENCE_SIZE, CA_CALENDAR_RECURRENCE_WEEKLY, {2, 0, 0}};
    }

    ContentClient client(kId, CA_CONTENT_CALENDAR);
    ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &*meeting), QV_OK);
    const Item stored = client.Commit().items.at(0);
    ASSERT_EQ(stored.result, QV_OK);
    // The expected text comes from the record just written, so it holds only what this size was
    // given.
    const std::string expected = Describe(*meeting);
    EXPECT_EQ(ReadDescribed(client, stored, CA_READ_PHONE, size), expected) << size;
    // Nothing was listed in between, so the commit itself must have put the entry into the
    // database as well.
    EXPECT_EQ(ReadDescribed(client, stored, CA_READ_DATABASE_ONLY, size), expected) << size;
  }
  EXPECT_THAT(calendar().Items(), SizeIs(4));
}

TEST_F(SmartphoneCalendar, ListsAndRefusesAsTheOtherContentsDo) {
  Make();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  // The database is still empty here, and database first finds nothing on the phone either. After
  // the phone has been listed below, the database alone gives one entry.
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, IsEmpty());
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_FIRST).items, IsEmpty());

  const uint64_t uid = calendar().Put(PhoneTodo(3));
  // Cleared after Put, so that the single StartOperation counted below belongs to the listing.
  qvsim::ClearJournal();
  const ItemsAnswer listed = client.List();
  ASSERT_THAT(listed.items, SizeIs(1));
  // The lowest byte of the store's number is at index 7 of the uid: entry 1 would give 1 there.
  EXPECT_EQ(listed.items[0].id->uid[7], static_cast<BYTE>(uid));
  EXPECT_THAT(Journal("StartOperation"), SizeIs(1));
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, SizeIs(1));

  // With item_id at 0 the entry is named by its id alone, and a device_key that is off by one must
  // not find it. ReadDescribed then gives the error code as text.
  Item wrong = listed.items[0];
  wrong.item_id = 0;
  ++wrong.id->device_key;
  EXPECT_EQ(ReadDescribed(client, wrong, CA_READ_PHONE), "80100025");
  CA_ID_LIST_ENTRY short_id = listed.items[0].Entry();
  short_id.id_length = 12;
  CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
  EXPECT_EQ(CAReadItem(client.operation(), &short_id, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry),
            QV_ERR_INVALID_PARAMETER);
  // The stored entry is a to-do, and a record that already names a meeting is refused for it.
  entry.item_type = CA_CALENDAR_ITEM_MEETING;
  EXPECT_EQ(client.Read(listed.items[0], CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry),
            QV_ERR_INVALID_PARAMETER);

  CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
  EXPECT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("\\Work")),
            QV_ERR_DEVICE_NOT_SUPPORTED);
}

TEST_F(SmartphoneCalendar, OlderClientsListTheOnlyCalendarWhateverTheyName) {
  Make();
  calendar().Put(PhoneTodo(1));
  // Runs a whole session from CAAPI_Initialize to CAAPI_Terminate, so that each call lists under
  // its own version and leaves nothing open for the next.
  const auto list = [&](DWORD version) {
    CAAPI_Initialize(version, 0);
    CAHANDLE connection = nullptr;
    DWORD media = QV_MEDIA_ANY;
    EXPECT_EQ(QVOpenCA(kId, &media, CA_CONTENT_CALENDAR, &connection), QV_OK);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    EXPECT_EQ(CAGetFolderInfo(connection, &root), QV_OK);
    CAFreeFolderInfoStructure(&root);
    CA_ID_LIST list{CA_ID_LIST_SIZE};
    // The listing asks for folder 7, though the only entry is in folder 0. Version 40 still gets
    // that entry with folder 0, and version 41 gets an error.
    const QVRESULT result = CAGetIDList(connection, 7, CA_LIST_DEFAULT, &list);
    std::vector<DWORD> folders;
    for (DWORD i = 0; i < list.count; ++i) folders.push_back(list.entries[i].folder_id);
    CAFreeIdListStructure(&list);
    QVCloseCA(connection);
    CAAPI_Terminate(0);
    return std::pair(result, folders);
  };
  EXPECT_EQ(list(40), std::pair(QV_OK, std::vector<DWORD>{0}));
  EXPECT_EQ(list(41).first, QV_ERR_INVALID_PARAMETER);
}

// The phone's 1, 3 and 5 are the records' 1, 2 and 3, from either source and in either format.
TEST_F(SmartphoneCalendar, AKeyboardPhoneScalesPriorities) {
  Make(Platform(kKeyboard, 1));
  calendar().Put(PhoneTodo(3));
  calendar().Put(PhoneTodo(5));
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const std::vector<Item> items = client.List().items;
  ASSERT_THAT(items, SizeIs(2));
  // The listing above has filled the database, so the second source can answer without the phone.
  for (const DWORD options : {CA_READ_PHONE, CA_READ_DATABASE_FIRST}) {
    qvsim::ClearJournal();
    // The space in front keeps a longer field number that ends in 771 from matching.
    EXPECT_THAT(ReadDescribed(client, items[0], options), testing::HasSubstr(" 771=2")) << options;
    EXPECT_THAT(ReadDescribed(client, items[1], options), testing::HasSubstr(" 771=3")) << options;
    const std::string text = client.ReadVersit(items[1], options);
    // The phone's 5 has become 3 in the text too, so both formats agree.
    EXPECT_EQ(PriorityOf(qvsim::versit::ReadCalendarEntry(text)), 3u) << options;
    // The database's copy is the phone's own, and is read as such.
    EXPECT_EQ(Journal("ReadItem").empty(), options == CA_READ_DATABASE_FIRST) << options;
  }

  // A to-do whose text cannot be rewritten is not handed out with the phone's priorities.
  for (const QVRESULT conversion : {QVRESULT(1), QV_ERR_OUT_OF_MEMORY}) {
    // Result 1 has no error bit, so a check for errors alone would take it for success. It must
    // come out as QV_ERR_REQUEST_FAILED, while a real error code is passed on as it is.
    On("ConvertToVersit").Fail(conversion);
    CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
    EXPECT_EQ(client.Read(items[0], CA_READ_PHONE, CA_DATA_FORMAT_VERSIT, &versit),
              conversion == 1 ? QV_ERR_REQUEST_FAILED : conversion);
    EXPECT_EQ(versit.data, nullptr);
  }

  // Writing back what was read must undo the scaling: 3 is read as 2 and stored as 3, and 5 is
  // read as 3 and stored as 5.
  for (const Item& item : items) {
    CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
    ASSERT_EQ(client.Read(item, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
    EXPECT_EQ(client.Write(item, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
    // The record is freed before Commit, so the queued change must not point into it.
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
  }
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK));
  const std::vector<CalendarEntry> entries = PhoneEntries();
  EXPECT_EQ(PriorityOf(entries.at(0)), 3u);
  EXPECT_EQ(PriorityOf(entries.at(1)), 5u);

  qvsim::ClearJournal();
  // The conversion runs in Commit: Write still succeeds, the entry then fails alone, and Execute
  // is not reached. The journal was cleared because the commit above used the same calls.
  On("ConvertToVersit").Fail(1);
  EntryRecord meeting(CA_CALENDAR_ITEM_MEETING);
  meeting->start = Date(2025, 1, 1, 9);
  meeting->end = Date(2025, 1, 1, 10);
  meeting.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Plan"));
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &*meeting), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_REQUEST_FAILED));
  EXPECT_THAT(Journal("Execute"), IsEmpty());
}

// A birthday on 1 January runs in the record to midnight of 2 January. The QM-90 gets 23:59:59 on
// 1 January instead, and the QM-10 keeps the midnight.
TEST_F(SmartphoneCalendar, ListedSecurePhonesEndAllDayEntriesInclusively) {
  const struct {
    const char* type_code;
    const char* end;
  } cases[] = {{"QM-90", "2025-1-1 23:59:59"}, {"QM-10", "2025-1-2 0:00:00"}};
  Make();
  for (const auto& row : cases) {
    phone(kId).Set({{"type_code", row.type_code}});
    EntryRecord birthday(CA_CALENDAR_ITEM_BIRTHDAY);
    birthday->start = Date(2025, 1, 1);
    birthday->end = Date(2025, 1, 2);
    birthday.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Ann"))
        .Number(CA_FIELD_SUB_TYPE_ITEM_DATA, 1980);
    ContentClient client(kId, CA_CONTENT_CALENDAR);
    ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &*birthday), QV_OK);
    const Item stored = client.Commit().items.at(0);
    ASSERT_EQ(stored.result, QV_OK);
    const CalendarEntry entry = PhoneEntries().back();
    EXPECT_EQ(Text(entry.end), row.end) << row.type_code;
    // Floating times carry no zone, so the day cannot shift with one.
    EXPECT_TRUE(entry.start.floating() && entry.end.floating());
  }
}

TEST_F(SmartphoneCalendar, TheRecordChecksFollowThePhoneAndTheClient) {
  EntryRecord undated(CA_CALENDAR_ITEM_TODO);
  // Only the end is set. List platform 12 takes a to-do without a start and platform 10 does not,
  // so the same record gets two answers.
  undated->end = Date(2025, 1, 2);
  undated.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Call back"));
  const struct {
    DWORD platform;
    QVRESULT result;
  } cases[] = {{12, QV_OK}, {10, QV_ERR_INVALID_PARAMETER}};
  Make();
  for (const auto& row : cases) {
    phone(kId).Set(Platform(kList, row.platform));
    ContentClient client(kId, CA_CONTENT_CALENDAR);
    EXPECT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &*undated), row.result) << row.platform;
  }

  phone(kId).Set(Platform(kSecure, 520));
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  // Nothing here is committed, so the answers come from Write's checks alone. The steps below
  // change one record in turn and repair each fault before the next, so that a refusal has a
  // single cause.
  const auto check = [&](EntryRecord& entry) {
    return client.Write({}, CA_DATA_FORMAT_RECORD, &*entry);
  };
  EntryRecord meeting(CA_CALENDAR_ITEM_MEETING);
  meeting->start = Date(2025, 1, 1, 9);
  meeting->end = Date(2025, 1, 1, 10);
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);  // No fields at all.
  meeting.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Plan"));
  EXPECT_EQ(check(meeting), QV_OK);
  meeting->alarm = {};  // Not even the size: that is no empty date.
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);
  // A date of zeros with its size set means no date and is accepted, unlike the bare {} before it.
  meeting->alarm = Date(0, 0, 0);
  meeting->recurrence = 5;
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);
  meeting->recurrence = CA_CALENDAR_RECURRENCE_DAILY;
  meeting->repeat_until = {};
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);
  meeting->repeat_until = Date(0, 0, 0);
  meeting.Exceptions({Date(2025, 13, 1)});
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);
  meeting.Exceptions({});
  // The start is valid and only the end has month 13, so this shows that a period's end is checked
  // as well.
  CA_CALENDAR_PERIOD period{0, Date(2025, 2, 1, 9), Date(2025, 13, 1, 10)};
  meeting->extras = {CA_CALENDAR_EXTRAS_SIZE, {}, 1, &period};
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);
  // The extras point at this local variable, so correcting it corrects the record. The series is
  // still daily with an empty repeat_until, which shows that an open end is allowed.
  period.end = Date(2025, 2, 1, 10);
  EXPECT_EQ(check(meeting), QV_OK);
  meeting->extras = {};
  // A meeting needs its start, even though a to-do may do without one on some phones.
  meeting->start = Date(0, 0, 0);
  EXPECT_EQ(check(meeting), QV_ERR_INVALID_PARAMETER);

  EntryRecord birthday(CA_CALENDAR_ITEM_BIRTHDAY);
  // Start and end may be equal; the missing year is what gets this birthday refused.
  birthday->start = birthday->end = Date(2025, 5, 1);
  birthday.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Ann"));
  EXPECT_EQ(check(birthday), QV_ERR_INVALID_PARAMETER);  // Without its year.
  birthday.Number(CA_FIELD_SUB_TYPE_ITEM_DATA, 1980);
  EXPECT_EQ(check(birthday), QV_OK);

  CA_GEO_DATA place{CA_GEO_DATA_SIZE};
  EntryRecord located(CA_CALENDAR_ITEM_MEETING);
  located->start = Date(2025, 1, 1, 9);
  located->end = Date(2025, 1, 1, 10);
  // The number 0 leaves the geo pointer null, which has an error of its own. A place with nothing
  // but its size set is then refused as a parameter.
  located.Number(CA_FIELD_SUB_TYPE_GEO_INFO, 0);
  EXPECT_EQ(check(located), QV_ERR_INVALID_POINTER);
  located->fields.fields[0].value.geo = &place;
  EXPECT_EQ(check(located), QV_ERR_INVALID_PARAMETER);
}

TEST_F(SmartphoneCalendar, PhonesKeepTheirOwnTimes) {
  Make(Platform(kList, 12));
  CalendarEntry memo{.item_type = CA_CALENDAR_ITEM_MEMO,
                     .start = PhoneDate(2025, 4, 1),
                     .end = PhoneDate(2025, 4, 1),
                     .recurrence_word = CA_CALENDAR_RECURRENCE_DAILY,
                     .repeat_until = PhoneDate(2025, 4, 9, 23, 59)};
  memo.fields = {{kCalendarField, CA_FIELD_SUB_TYPE_DESCRIPTION, String(QVTEXT("Water"))}};
  calendar().Put(memo);
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const Item item = client.List().items.at(0);
  for (const DWORD options : {CA_READ_PHONE, CA_READ_DATABASE_ONLY}) {
    EXPECT_THAT(ReadDescribed(client, item, options), testing::HasSubstr("until 2025-4-9 0:00:00"));
  }

  // Later list phones keep local time, which is UTC here.
  phone(kId).Set(Platform(kList, 30));
  EntryRecord meeting(CA_CALENDAR_ITEM_MEETING);
  meeting->start = Date(2025, 1, 1, 9);
  meeting->end = Date(2025, 1, 1, 10);
  meeting.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, QVTEXT("Plan"));
  ContentClient later(kId, CA_CONTENT_CALENDAR);
  ASSERT_EQ(later.Write({}, CA_DATA_FORMAT_RECORD, &*meeting), QV_OK);
  ASSERT_EQ(later.Commit().items.at(0).result, QV_OK);
  const CalendarEntry written = PhoneEntries().back();
  EXPECT_EQ(Text(written.start), "2025-1-1 9:00:00");
  // Local time equals UTC here, so 9:00 would look right either way. Only the missing zone shows
  // that local time was written.
  EXPECT_TRUE(written.start.floating());
}

TEST_F(SmartphoneCalendar, ATextIsRewrittenOnlyWhereThePhoneNeedsIt) {
  const std::string reminder =
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:X-REMINDER\r\n"
      "SUMMARY:Pay\r\nDTSTART:20250101T090000Z\r\nDTEND:20250101T090000Z\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  // A plain smartphone gets the caller's text untouched and refuses the reminder itself. The
  // keyboard phone below gets the same text rewritten as a meeting and accepts it.
  Make();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  ASSERT_EQ(client.WriteVersit(reminder), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_INVALID_PARAMETER));  // Goes as it is.
  EXPECT_THAT(calendar().Items(), IsEmpty());
  // No call to the converter shows that the text was not rewritten on its way.
  EXPECT_THAT(Journal("ConvertFromVersit"), IsEmpty());

  phone(kId).Set(Platform(kKeyboard, 1));
  ContentClient keyboard(kId, CA_CONTENT_CALENDAR);
  ASSERT_EQ(keyboard.WriteVersit(reminder), QV_OK);
  EXPECT_THAT(keyboard.Commit().results(), ElementsAre(QV_OK));
  EXPECT_EQ(PhoneEntries().back().item_type, CA_CALENDAR_ITEM_MEETING);
}

// The phone has no reminders, and its texts are as long as its device information says.
TEST_F(SmartphoneCalendar, ThePhoneRefusesWhatItCannotHold) {
  // The summary may hold 20 characters and the location 8. "Room 4" has 6 and fits, while "Room 4,
  // Oulu" has 12 and does not.
  Make({{"pim.calendar.properties", "VERSION=1.0, DTSTART, DTEND, SUMMARY:20, LOCATION:8"}});
  const auto meeting = [](DWORD item_type, StringView summary, StringView location) {
    auto entry = std::make_unique<EntryRecord>(item_type);
    (*entry)->start = Date(2025, 1, 1, 9);
    (*entry)->end = Date(2025, 1, 1, 10);
    entry->Text(CA_FIELD_SUB_TYPE_DESCRIPTION, summary).Text(CA_FIELD_SUB_TYPE_LOCATION, location);
    return entry;
  };
  // Each of these letters takes two bytes in UTF-8, so accepting 20 of them shows that the limit
  // counts characters, not bytes. One more letter makes 21 and is refused.
  const String twenty(20, u'\u00e9');
  const std::unique_ptr<EntryRecord> entries[] = {
      meeting(CA_CALENDAR_ITEM_MEETING, twenty, QVTEXT("Room 4")),
      meeting(CA_CALENDAR_ITEM_MEETING, twenty + QVTEXT("x"), QVTEXT("Room 4")),
      meeting(CA_CALENDAR_ITEM_MEETING, QVTEXT("Plan"), QVTEXT("Room 4, Oulu")),
      meeting(CA_CALENDAR_ITEM_REMINDER, QVTEXT("Plan"), QVTEXT("Room 4"))};
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  for (const auto& entry : entries) {
    // Write takes all four, since these limits are applied in Commit, where a refused entry does
    // not hold back the others.
    ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &**entry), QV_OK);
  }
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_OK, QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER,
                          QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(PhoneEntries(), SizeIs(1));
}

}  // namespace
}  // namespace qvtest
