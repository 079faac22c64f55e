// A feature phone's calendar entries and to-dos: listing, reading, writing and deleting.
#include <deque>

#include "simulator/core/samples.h"
#include "tests/content/kel/calendar_fixture.h"

namespace qvtest {
namespace {

// Runs the calendar content API through a ContentClient against a simulated phone, and checks both
// what the caller gets back and what the phone was sent. A test makes the phone, seeds or writes
// entries, and usually lists them first, since a listing fills the database and gives out the
// local ids. Write and Delete queue an operation, and Commit carries the queue out and returns one
// result per operation in the order of queueing. On() scripts a failure for a coming request, and
// the journal shows the requests that went out, so it is cleared just before the step whose
// traffic matters.
constexpr char kRead[] = "RUQ_MSG_CAL_READ_ENTRY";
constexpr char kList[] = "RUQ_MSG_CAL_LIST_IDS";
constexpr char kWrite[] = "RUQ_MSG_CAL_WRITE_ENTRY";
constexpr char kDelete[] = "RUQ_MSG_CAL_DELETE_ENTRY";

class CalendarContentTest : public KelCalendarTest {
 protected:
  // Three to-dos, one of whose ids needs all 32 bits and one of which has bit 31 set.
  void MakeWithThreeTodos() {
    Make();
    for (const DWORD id : {7u, 0x00010005u, 0x80000001u}) {
      // The text ends in the phone's id in decimal, so that a read shows which entry it came from:
      // 0x00010005 gives "Task 65541".
      Seed(id, RUQ_CAL_STORE_TODOS, 1,
           {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Task ") + qvapi::ToDecimal(id)),
            PhoneNumber(RUQ_CAL_FIELD_PRIORITY, RUQ_CAL_PRIORITY_NORMAL)});
    }
  }

  // Local ids are the library's own numbering, 1, 2, 3 in the order of the listing, whatever ids
  // the phone uses.
  static std::vector<DWORD> LocalIds(const ItemsAnswer& answer) {
    std::vector<DWORD> ids;
    for (const Item& item : answer.items) ids.push_back(item.item_id);
    return ids;
  }

  // The description of an entry, or the failure of its read.
  static std::string Description(ContentClient& client, const Item& item, DWORD options) {
    // The first member is the record's size word, which tells the library which version of the
    // record it may fill in.
    CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
    // QV_OK is zero, so any other result takes this branch and comes back as text, like "failed 5"
    // for a result of 5. Nothing is freed here, as the read filled in nothing to free.
    if (const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &entry)) {
      return "failed " + std::to_string(result);
    }
    // FieldsOf makes strings of its own, so the record's memory can be freed before the first of
    // them is returned.
    const std::vector<std::string> fields = FieldsOf(entry);
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
    return fields.empty() ? "" : fields.front();
  }
};

TEST_F(CalendarContentTest, ListedToDosKeepTheirIdsThroughAReadAndARewrite) {
  MakeWithThreeTodos();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const ItemsAnswer listed = client.List();
  ASSERT_EQ(listed.result, QV_OK);
  EXPECT_THAT(LocalIds(listed), ElementsAre(1, 2, 3));
  // The last four bytes are the phone's id with its high byte first: 0x80000001 ends the id as 80
  // 00 00 01. Bit 31 has to survive, or the rewrite below would name another entry.
  EXPECT_EQ(listed.items[2].HexId(), "18 05 00 00 02 00 00 00 FF FF FF FF 80 00 00 01");

  qvsim::ClearJournal();
  // The listing has already fetched the entries into the database, so a default read is answered
  // from there and the phone sees no read request.
  EXPECT_EQ(Description(client, listed.items[0], CA_READ_DEFAULT), "0x300=Task 7");
  EXPECT_THAT(Journal(kRead), IsEmpty());

  for (const size_t i : {1u, 2u}) {
    CalendarRecord todo(CA_CALENDAR_ITEM_TODO);
    todo.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, "New " + std::to_string(i));
    // The local id alone has to lead back to the phone's 32-bit id, which the journal checks below
    // confirm.
    ASSERT_EQ(client.Write(listed.items[i].ByLocalId(), CA_DATA_FORMAT_RECORD, todo.get()), QV_OK);
  }
  const ItemsAnswer written = client.Commit();
  ASSERT_EQ(written.result, QV_OK);
  ASSERT_THAT(written.items, SizeIs(2));
  // The commit answers with full ids although the writes named local ones, and a rewrite leaves an
  // entry's id unchanged.
  EXPECT_EQ(written.items[0].HexId(), listed.items[1].HexId());
  EXPECT_EQ(written.items[1].HexId(), listed.items[2].HexId());
  EXPECT_EQ(Journal(kWrite).at(0).Number("entry_id"), 0x00010005u);
  EXPECT_EQ(Journal(kWrite).at(1).Number("entry_id"), 0x80000001u);
  // Still three, so both writes replaced an entry and neither added one.
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_TODOS), 3u);

  qvsim::ClearJournal();
  // The database takes over the written text at the commit, so neither the older item nor the one
  // that the commit returned needs a read from the phone.
  EXPECT_EQ(Description(client, listed.items[1], CA_READ_DEFAULT), "0x300=New 1");
  EXPECT_EQ(Description(client, written.items[1], CA_READ_DEFAULT), "0x300=New 2");
  EXPECT_THAT(Journal(kRead), IsEmpty());
}

// Only a phone without a to-do store has none to list; any other failure of the listing fails it,
// and is not taken for an empty store.
TEST_F(CalendarContentTest, OnlyAPhoneWithoutToDosListsNone) {
  MakeWithThreeTodos();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  ASSERT_THAT(client.List().items, SizeIs(3));

  for (const QVRESULT failure : {QV_ERR_CONNECTION_BROKEN, QV_ERR_FAILED, QV_ERR_REQUEST_FAILED}) {
    // Each scripted failure serves one request, which is why the plain listings further down
    // succeed again. These three results reach the caller unchanged.
    On(kList).With("store", uint64_t{RUQ_CAL_STORE_TODOS}).Fail(failure);
    EXPECT_EQ(client.List().result, failure);
  }
  // A status from the phone's calendar is translated, unlike the results above: a full store
  // becomes low device memory, and a general failure becomes a failed request.
  On(kList).With("store", uint64_t{RUQ_CAL_STORE_TODOS}).Fail(RUQ_CAL_STATUS_FULL);
  EXPECT_EQ(client.List().result, QV_ERR_DEVICE_MEMORY_LOW);
  On(kList).With("store", uint64_t{RUQ_CAL_STORE_TODOS}).Fail(RUQ_CAL_STATUS_FAILED);
  EXPECT_EQ(client.List().result, QV_ERR_REQUEST_FAILED);
  // A failed listing leaves the database as it was.
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, SizeIs(3));

  // An entry that cannot be read keeps what the database had of it.
  On(kRead).Nth(2).Fail(RUQ_CAL_STATUS_FAILED);
  // The listing reads three to-dos and the second of those reads fails, yet the listing succeeds
  // with all three items. The entry in question is 0x00010005, whose older text "Task 65541" is
  // still in the database below.
  const ItemsAnswer partly_read = client.List();
  EXPECT_EQ(partly_read.result, QV_OK);
  EXPECT_THAT(partly_read.items, SizeIs(3));
  const ItemsAnswer stored = client.List(0, CA_LIST_DATABASE_ONLY);
  EXPECT_THAT(stored.items, SizeIs(3));
  EXPECT_EQ(Description(client, stored.items[1], CA_READ_DATABASE_ONLY), "0x300=Task 65541");

  // A missing store counts as an empty one, so the listing succeeds and also drops the three
  // to-dos from the database.
  On(kList).With("store", uint64_t{RUQ_CAL_STORE_TODOS}).Fail(RUQ_CAL_STATUS_NO_STORE);
  const ItemsAnswer without_todos = client.List();
  EXPECT_EQ(without_todos.result, QV_OK);
  EXPECT_THAT(without_todos.items, IsEmpty());
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, IsEmpty());
}

TEST_F(CalendarContentTest, AnEmptyDatabaseListsNothingOverWhatTheCallerHad) {
  Make();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  CA_ID_LIST_ENTRY stale{};
  // The list goes in with a count of 3 and a pointer to one stale entry. Both have to be
  // overwritten, or a caller that walks the list afterwards would run over its own old data.
  CA_ID_LIST list{CA_ID_LIST_SIZE, 3, &stale};
  EXPECT_EQ(CAGetIDList(client.connection(), 0, CA_LIST_DATABASE_ONLY, &list), QV_OK);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.entries, nullptr);
}

TEST_F(CalendarContentTest, TheSampleEntriesAreReadAndTakenBack) {
  Make();
  qvsim::AddSamples(phone(kId), 24, "calendar");
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const ItemsAnswer listed = client.List();
  // The sample count of 24 yields 48 listed items.
  ASSERT_THAT(listed.items, SizeIs(48));
  for (const Item& item : listed.items) {
    CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
    ASSERT_EQ(client.Read(item, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
    // The record is freed straight after being queued, long before the commit, so a queued write
    // must not depend on the caller's memory.
    EXPECT_EQ(client.Write(item, CA_DATA_FORMAT_RECORD, &entry), QV_OK) << DescribeEntry(entry);
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
  }
  const std::vector<QVRESULT> results = client.Commit().results();
  EXPECT_EQ(std::ranges::count(results, QV_OK), 48);
}

TEST_F(CalendarContentTest, ABirthdayGoesBackAsItWasRead) {
  Make();
  // Given an id of 0, Seed returns the one that the phone chose, which the write at the end has to
  // name.
  const DWORD id =
      Seed(0, RUQ_CAL_STORE_ENTRIES, RUQ_CAL_TYPE_BIRTHDAY,
           {PhoneDate(RUQ_CAL_FIELD_START, 2026, 5, 1), PhoneDate(RUQ_CAL_FIELD_END, 2026, 5, 1),
            PhoneNumber(RUQ_CAL_FIELD_RECURRENCE, RUQ_CAL_REPEAT_YEARLY),
            PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Ann")),
            PhoneNumber(RUQ_CAL_FIELD_OCCASION_NUMBER, 1980)});
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const ItemsAnswer listed = client.List();
  ASSERT_THAT(listed.items, SizeIs(1));

  CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
  ASSERT_EQ(client.Read(listed.items[0], CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
  EXPECT_EQ(entry.item_type, CA_CALENDAR_ITEM_BIRTHDAY);
  EXPECT_EQ(DateOf(entry.start), "2026-05-01 00:00:00 0 0");
  // The phone counts the last day in, while the caller's end is the midnight after it. An entry on
  // 1 May alone therefore ends on 2 May at 00:00 here, and the write below turns that back into 1
  // May.
  EXPECT_EQ(DateOf(entry.end), "2026-05-02 00:00:00 0 0");
  // Only the low byte is the kind of recurrence; the bytes above it hold its details.
  EXPECT_EQ(entry.recurrence & 0xFF, CA_CALENDAR_RECURRENCE_YEARLY);
  EXPECT_EQ(entry.alarm_state, CA_CALENDAR_ALARM_NONE);
  // An absent alarm is a date of zeros that still has its size word of 20, which DateOf would
  // otherwise show in front.
  EXPECT_EQ(DateOf(entry.alarm), "0000-00-00 00:00:00 0 0");
  EXPECT_THAT(FieldsOf(entry), ElementsAre("0x300=Ann", "0x302=1980"));

  qvsim::ClearJournal();
  ASSERT_EQ(client.Write(listed.items[0], CA_DATA_FORMAT_RECORD, &entry), QV_OK);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
  ASSERT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  // The first field is the entry's id, so the phone replaces the birthday instead of adding one.
  // The end is 1 May again, and the dates go out with FFFF in both offsets where the caller saw 0.
  EXPECT_THAT(WrittenFields(),
              ElementsAre("0x101=" + std::to_string(id) +
                          ", 0x103=3, 0x102=1, 0x301=2026-05-01 00:00:00 FFFF FFFF, "
                          "0x302=2026-05-01 00:00:00 FFFF FFFF, 0x104=1, 0x201=\"Ann\", "
                          "0x10B=1980"));
}

TEST_F(CalendarContentTest, NewEntriesGetTheirFieldsAndAFormatWithoutARecordIsRefused) {
  Make();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  ASSERT_EQ(client.List().result, QV_OK);

  // This to-do has no description, and the phone is sent the text "To-do" in its place.
  CalendarRecord todo(CA_CALENDAR_ITEM_TODO);
  todo.Number(CA_FIELD_SUB_TYPE_TODO_PRIORITY, CA_CALENDAR_TODO_PRIORITY_LOW);
  CalendarRecord meeting(CA_CALENDAR_ITEM_MEETING, CA_DATA_CALENDAR_SIZE_V1);
  meeting.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, "Review").Text(CA_FIELD_SUB_TYPE_LOCATION, "Oulu");
  meeting->start = {CA_DATA_DATE_SIZE, 2026, 3, 2, 9};
  meeting->end = {CA_DATA_DATE_SIZE, 2026, 3, 2, 10};
  CA_DATA_RAW raw{CA_DATA_RAW_SIZE};
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, todo.get()), QV_OK);
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, meeting.get()), QV_OK);
  // The raw format is accepted into the queue and refused only by the commit. Its neighbours are
  // still written, so the journal holds two writes for three operations.
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RAW, &raw), QV_OK);
  const ItemsAnswer written = client.Commit();
  EXPECT_THAT(written.results(), ElementsAre(QV_OK, QV_OK, QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(WrittenFields(),
              ElementsAre("0x101=0, 0x103=1, 0x102=2, 0x201=\"To-do\", 0x107=5, 0x108=2",
                          "0x101=0, 0x103=1, 0x102=1, 0x301=2026-03-02 09:00:00 0 0, "
                          "0x302=2026-03-02 10:00:00 0 0, 0x201=\"Review\", 0x203=\"Oulu\""));
  // The item that the commit returned for a new entry can be used at once, without another
  // listing.
  EXPECT_EQ(Description(client, written.items[1], CA_READ_DATABASE_ONLY), "0x300=Review");

  // A request counts its fields in one byte, which all the exception dates would overflow.
  std::vector<CA_DATA_DATE> exceptions(255, meeting->start);
  meeting->recurrence = CA_CALENDAR_RECURRENCE_DAILY;
  meeting->exception_count = 255;
  meeting->exceptions = exceptions.data();
  // The record was made in its first and shortest size, so the size word has to grow before the
  // recurrence and exceptions just set count as part of it. The 255 dates alone fill the count
  // byte, and the id, type, kind, start and end come on top.
  meeting->size = CA_DATA_CALENDAR_SIZE;
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, meeting.get()), QV_OK);
  qvsim::ClearJournal();
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(Journal(kWrite), IsEmpty());
}

TEST_F(CalendarContentTest, AnEntryThePhoneLacksIsNotFoundButItsDeletionSucceeds) {
  Make();
  Seed(0, RUQ_CAL_STORE_ENTRIES, RUQ_CAL_TYPE_MEMO,
       {PhoneDate(RUQ_CAL_FIELD_START, 2026, 1, 5), PhoneDate(RUQ_CAL_FIELD_END, 2026, 1, 5),
        PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Memo"))});
  Seed(0, RUQ_CAL_STORE_TODOS, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Task"))});
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  // The database is still empty here, so asking for it first falls through to the phone. The memo
  // comes before the to-do.
  const ItemsAnswer listed = client.List(0, CA_LIST_DATABASE_FIRST);
  ASSERT_THAT(listed.items, SizeIs(2));

  On(kRead).Fail(RUQ_CAL_STATUS_NO_ENTRY);
  EXPECT_EQ(Description(client, listed.items[0], CA_READ_PHONE),
            "failed " + std::to_string(QV_ERR_NOT_FOUND));

  CalendarRecord todo(CA_CALENDAR_ITEM_TODO);
  todo.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, "Gone");
  On(kWrite).Fail(RUQ_CAL_STATUS_NO_ENTRY);
  On(kDelete).Fail(RUQ_CAL_STATUS_NO_ENTRY);
  ASSERT_EQ(client.Write(listed.items[1], CA_DATA_FORMAT_RECORD, todo.get()), QV_OK);
  ASSERT_EQ(client.Delete(listed.items[1]), QV_OK);
  // The same status from the phone means two things: a write has nothing to replace and fails,
  // while a deletion already has the outcome it wanted and succeeds.
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_NOT_FOUND, QV_OK));

  // The phone kept the to-do, and the database has let it go all the same.
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_TODOS), 1u);

  // A local id is enough to find the memo in the database too.
  ASSERT_EQ(client.Delete(listed.items[0].ByLocalId()), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_ENTRIES), 0u);
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, IsEmpty());
}

// The phone takes no text over the limit that its store information tells, and gives out the ids
// of new entries itself: a deleted entry's id names nothing.
TEST_F(CalendarContentTest, ThePhoneRefusesAnOverLongTextAndTheIdOfADeletedEntry) {
  Make();
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  // A deque keeps its elements in place as it grows. The loop below holds pointers to several
  // records at once, which a growing vector would invalidate.
  std::deque<CalendarRecord> records;
  const auto meeting = [&](size_t length) {
    CalendarRecord& record = records.emplace_back(CA_CALENDAR_ITEM_MEETING);
    record.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, std::string(length, 'd'));
    record->start = {CA_DATA_DATE_SIZE, 2026, 3, 2, 9};
    record->end = {CA_DATA_DATE_SIZE, 2026, 3, 2, 10};
    return record.get();
  };
  CalendarRecord todo(CA_CALENDAR_ITEM_TODO);
  todo.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, std::string(161, 't'));
  // 160 characters is the longest text that the phone takes, so the first meeting is stored, and
  // the 161 characters of the second meeting and of the to-do are refused.
  for (CA_DATA_CALENDAR* record : {meeting(160), meeting(161), todo.get()}) {
    ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, record), QV_OK);
  }
  const ItemsAnswer written = client.Commit();
  EXPECT_THAT(written.results(), ElementsAre(QV_OK, QV_ERR_INVALID_STRING, QV_ERR_INVALID_STRING));
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_ENTRIES), 1u);
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_TODOS), 0u);

  const Item kept = written.items[0];
  ASSERT_EQ(client.Delete(kept), QV_OK);
  ASSERT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  // The item still has the full id of the deleted entry. Writing under it must fail and not
  // quietly create a new entry, so the count stays at 0.
  ASSERT_EQ(client.Write(kept, CA_DATA_FORMAT_RECORD, meeting(5)), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_NOT_FOUND));
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_ENTRIES), 0u);
}

TEST_F(CalendarContentTest, ALocalIdThatTheLatestListingLacksIsRefusedAndNothingIsSent) {
  Make();
  Seed(0, RUQ_CAL_STORE_TODOS, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Kept"))});
  const DWORD gone =
      Seed(0, RUQ_CAL_STORE_TODOS, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Gone"))});
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const Item second = client.List().items.at(1).ByLocalId();
  CalendarRecord todo(CA_CALENDAR_ITEM_TODO);
  todo.Text(CA_FIELD_SUB_TYPE_DESCRIPTION, "Again");
  // Both operations are queued while the local id is still good. It is looked up at the commit, so
  // the listing in between decides their fate.
  ASSERT_EQ(client.Write(second, CA_DATA_FORMAT_RECORD, todo.get()), QV_OK);
  ASSERT_EQ(client.Delete(second), QV_OK);

  ASSERT_TRUE(calendar().Delete(gone));
  ASSERT_THAT(client.List().items, SizeIs(1));
  // Cleared after the listing, which reads entries itself and would leave read requests in the
  // journal.
  qvsim::ClearJournal();
  EXPECT_EQ(Description(client, second, CA_READ_PHONE),
            "failed " + std::to_string(QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(Journal(kRead), IsEmpty());
  EXPECT_THAT(Journal(kWrite), IsEmpty());
  EXPECT_THAT(Journal(kDelete), IsEmpty());
}

using CalendarRoundTripTest = CalendarRoundTripFixture;

TEST_F(CalendarRoundTripTest, EveryKindOfEntryComesBackAsItWasInEachRecordSize) {
  ContentClient client(kId, CA_CONTENT_CALENDAR);
  const ItemsAnswer listed = client.List();
  ASSERT_THAT(listed.items, SizeIs(EveryKindOfEntry().size()));
  // Shorter records lack exception dates or the rule, so that a write of one loses them.
  for (const DWORD size : {CA_DATA_CALENDAR_SIZE, CA_DATA_CALENDAR_SIZE_V3,
                           CA_DATA_CALENDAR_SIZE_V2, CA_DATA_CALENDAR_SIZE_V1}) {
    // What one round writes is what the next one reads, so the sizes have to run from the longest
    // to the shortest. Starting with the shortest would strip the exception dates and the rule
    // before the longer records were tested.
    for (size_t i = 0; i < listed.items.size(); ++i) {
      const auto read = [&] {
        CA_DATA_CALENDAR entry{size};
        const QVRESULT result =
            client.Read(listed.items[i], CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry);
        const std::string text = result == QV_OK ? DescribeEntry(entry) : std::to_string(result);
        CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
        return text;
      };
      CA_DATA_CALENDAR entry{size};
      ASSERT_EQ(client.Read(listed.items[i], CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
      // The text to compare with is read anew in each size, so a shorter record is held only to
      // what it can show.
      const std::string before = DescribeEntry(entry);
      EXPECT_EQ(client.Write(listed.items[i], CA_DATA_FORMAT_RECORD, &entry), QV_OK) << before;
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
      EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK)) << before;
      EXPECT_EQ(read(), before) << EveryKindOfEntry()[i].name << " in " << size << " bytes";
    }
  }
}

TEST_F(CalendarRoundTripTest, EveryKindOfEntryComesBackAsItWasAsAVersitText) {
  // The check is in the fixture because the test in a zone with daylight saving runs the same one.
  ExpectVersitRoundTrips();
}

}  // namespace
}  // namespace qvtest
