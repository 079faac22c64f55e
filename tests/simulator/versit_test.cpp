// The conversion library, through its exports.
#include "peers/versit.h"

#include <cstring>

#include "simulator/core/octets.h"
#include "simulator/core/versit/items.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvsim::versit;
using namespace std::string_literals;
using testing::Not;

constexpr Date kSummerNoon = {2024, 7, 1, 12, 30, 5, -300, 60};
constexpr Date kFloatingDay = {2024, 2, 29, 0, 0, 0, Date::kFloating, Date::kFloating};
const String kAwkward =
    QVTEXT(" a;b\\;=41,c:\r\nEND:VCARD\n\u00E4\u4E2D\U0001F600") + String(90, ' ');

CA_DATA_VERSIT View(const std::string& text) {
  return {CA_DATA_VERSIT_SIZE, 0, static_cast<DWORD>(text.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
}

std::string Take(CA_DATA_VERSIT& versit) {
  const std::string text(qvsim::AsChars({versit.data, versit.length}));
  EXPECT_EQ(FreeVersitData(&versit), QV_OK);
  EXPECT_TRUE(versit.size == CA_DATA_VERSIT_SIZE && versit.length == 0 && !versit.data);
  return text;
}

std::string ToText(DWORD kind, const void* record) {
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
  EXPECT_EQ(ConvertToVersit(kind, record, &versit), QV_OK);
  return Take(versit);
}

// The record of a text, in a block of exactly its size.
template <class Record>
class Converted {
 public:
  Converted(DWORD kind, const std::string& text, DWORD size = sizeof(Record))
      : kind_(kind), block_(size) {
    *reinterpret_cast<DWORD*>(block_.data()) = size;
    const CA_DATA_VERSIT versit = View(text);
    EXPECT_EQ(ConvertFromVersit(kind, &versit, block_.data()), QV_OK) << text;
  }
  ~Converted() {
    EXPECT_EQ(FreeConverterData(kind_, block_.data()), QV_OK);
    EXPECT_EQ(std::count(block_.begin() + sizeof(DWORD), block_.end(), 0) + sizeof(DWORD),
              block_.size());
  }

  const Record* operator->() const { return reinterpret_cast<const Record*>(block_.data()); }
  std::string Text() const { return ToText(kind_, block_.data()); }

 private:
  const DWORD kind_;
  qvsim::Bytes block_;
};

Contact ThroughRecord(const Contact& contact) {
  return ReadContact(
      Converted<CA_DATA_CONTACT>(VERSIT_KIND_CONTACT, Write(ToObject(contact))).Text());
}

CalendarEntry ThroughRecord(const CalendarEntry& entry, DWORD size = CA_DATA_CALENDAR_SIZE) {
  return ReadCalendarEntry(
      Converted<CA_DATA_CALENDAR>(VERSIT_KIND_CALENDAR, Write(ToObject(entry)), size).Text());
}

// A value of the same kind as a blank one, and like no other of its number.
Value Filled(Value blank, uint32_t number) {
  const String text = kAwkward + qvapi::ToDecimal(number);
  const Value samples[] = {{},
                           text,
                           number % 5,
                           kSummerNoon,
                           Picture{QVTEXT("a; b"), std::string(200, '\xFF') + '\0'},
                           PostalAddress{text, {}, QVTEXT("\\"), {}, {}, {}, text},
                           Position{{1, ~0u}, {QVTEXT("60.1"), QVTEXT("-24,9")}},
                           MessagingAddress{{0, 7}, text},
                           Extension{1, 0, ~0u}};
  return samples[blank.index()];
}

class VersitTest : public PhoneTest {
 protected:
  VersitTest() {
    ZRAPI_Initialize(16, 0);
    TUBAPI_Initialize(10, 0);
  }
  ~VersitTest() override {
    ZRAPI_Terminate(0);
    TUBAPI_Terminate(0);
  }
};

TEST_F(VersitTest, EveryContactFieldSurvivesWithItsPlaceAndWord) {
  struct Range {
    uint32_t type, first, last;
  };
  Contact contact;
  for (const auto [type, first, last] : {Range{1, 1, 21},
                                         {1, 1, 7},
                                         {2, 0x20, 0x73},
                                         {3, 0x100, 0x130},
                                         {3, 0x1FF, 0x1FF},
                                         {4, 0x200, 0x20A}}) {
    for (uint32_t sub_type = last; sub_type >= first; --sub_type) {
      const auto number = static_cast<uint32_t>(contact.fields.size());
      const Field field{type, sub_type, Filled(BlankContactValue(type, sub_type), number),
                        number % 3};
      contact.fields.push_back(field);
      const Contact alone{{field}};
      EXPECT_TRUE(ThroughRecord(alone) == alone) << sub_type;
      const Contact blank{{{type, sub_type, BlankContactValue(type, sub_type)}}};
      EXPECT_TRUE(ThroughRecord(blank) == blank) << sub_type;
    }
  }
  EXPECT_TRUE(ThroughRecord(contact) == contact);
}

TEST_F(VersitTest, WritesAPlainVCardAndTakesNullValues) {
  const auto text = [](const WCHAR* units) { return CA_FIELD_VALUE{const_cast<WCHAR*>(units)}; };
  CA_DATA_DATE birthday{CA_DATA_DATE_SIZE, 1980, 1, 31};
  BYTE bytes[] = {0xFF, 0xD8, 0xFF, 0xE0};
  CA_PICTURE_DATA picture{CA_PICTURE_DATA_SIZE, text(QVTEXT("JPEG")).text, sizeof bytes, bytes};
  CA_FIELD_DATA general[] = {{0, 0, 1, CA_FIELD_SUB_TYPE_FN, text(QVTEXT("Zo\u00EB"))},
                             {0, 0, 1, CA_FIELD_SUB_TYPE_LN, text(QVTEXT("Lee"))},
                             {0, 0, 1, CA_FIELD_SUB_TYPE_BIRTHDAY, {.date = &birthday}},
                             {0, 0, 1, CA_FIELD_SUB_TYPE_PICTURE, {.picture = &picture}}};
  CA_FIELD_DATA numbers[] = {{0, 0, 2, CA_FIELD_SUB_TYPE_MOBILE_WORK, text(QVTEXT("+44 1"))},
                             {0, 0, 2, CA_FIELD_SUB_TYPE_TEL, {}}};
  CA_FIELD_DATA addresses[] = {{0, 0, 3, CA_FIELD_SUB_TYPE_POSTAL_PRIVATE, {}}};
  const CA_DATA_CONTACT contact{CA_DATA_CONTACT_SIZE, {4, general}, {2, numbers}, {1, addresses}};

  EXPECT_EQ(ToText(VERSIT_KIND_CONTACT, &contact),
            "BEGIN:VCARD\r\nVERSION:2.1\r\n"
            "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Lee;Zo=C3=AB;;;\r\n"
            "BDAY:19800131\r\n"
            "PHOTO;TYPE=JPEG;ENCODING=BASE64:\r\n /9j/4A==\r\n\r\n"
            "TEL;CELL;WORK:+44 1\r\nTEL:\r\nADR;HOME:;;;;;;\r\nEND:VCARD\r\n");

  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
  ASSERT_EQ(ConvertToVersit2(32, 16, 7, 1, VERSIT_KIND_CONTACT, &contact, &versit), QV_OK);
  EXPECT_THAT(Take(versit), HasSubstr("\r\nX-TARGET:32;16;7;1\r\n"));
}

TEST_F(VersitTest, LongValuesStayWithinTheLineLength) {
  const std::string text =
      Write(ToObject(Contact{{{1, CA_FIELD_SUB_TYPE_PICTURE, Filled(Picture(), 0)},
                              {4, CA_FIELD_SUB_TYPE_NOTE, kAwkward + kAwkward}}}));
  for (const std::string_view line : Tokens(text, "\r\n")) EXPECT_LE(line.size(), 76u) << line;
}

TEST_F(VersitTest, ReadsTheVCardsOfOtherPrograms) {
  const Converted<CA_DATA_CONTACT> old(
      VERSIT_KIND_CONTACT,
      "begin:vcard\nN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:M=FCller;J=\no\nX-UNKNOWN;A=b:c\n"
      "PHOTO;GIF;BASE64:QU\nJD\n\nitem1.TEL;PREF;HOME;VOICE:1\nNOTE:one\n two\nBDAY:soon\nEND:VCARD\0"s);
  ASSERT_EQ(old->general.count, 3);
  EXPECT_TRUE(qvapi::ViewOf(old->general.fields[0].value.text) == QVTEXT("Jo"));
  EXPECT_TRUE(qvapi::ViewOf(old->general.fields[1].value.text) == QVTEXT("M\u00FCller"));
  EXPECT_EQ(qvsim::AsChars({old->general.fields[2].value.picture->data, 3}), "ABC");
  EXPECT_EQ(old->numbers.fields[0].sub_type, CA_FIELD_SUB_TYPE_TEL_HOME);
  EXPECT_TRUE(qvapi::ViewOf(old->personal.fields[0].value.text) == QVTEXT("one two"));

  const Contact newer{{{1, CA_FIELD_SUB_TYPE_BIRTHDAY, Date{1980, 1, 31}},
                       {2, CA_FIELD_SUB_TYPE_FAX_WORK, QVTEXT("12")},
                       {4, CA_FIELD_SUB_TYPE_NOTE, QVTEXT("a,\nb")}}};
  EXPECT_TRUE(newer ==
              ReadContact("BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:a\\,\\nb\r\nBDAY:1980-01-31\r\n"
                          "TEL;type=work,fax:1\r\n 2\r\nEND:VCARD\r\n"));
}

TEST_F(VersitTest, EveryCalendarValueSurvivesInTheFormsThatHaveIt) {
  for (uint32_t item_type = 1; item_type <= 8; ++item_type) {
    CalendarEntry entry;
    entry.item_type = item_type;
    entry.start = kSummerNoon;
    entry.end = kFloatingDay;
    entry.alarm_state = item_type % 4;
    entry.alarm = item_type > 3 ? kSummerNoon : Date();
    entry.recurrence_word = 0x05110200 + item_type % 5;
    entry.repeat_until = item_type % 2 ? kSummerNoon : kFloatingDay;
    for (const uint32_t sub_type :
         {0x306u, 0x302u, 0x305u, 0x304u, 0x303u, 0x301u, 0x300u, 0x205u, 0x204u, 0x399u}) {
      entry.fields.push_back({item_type % 2 * 16, sub_type,
                              Filled(BlankCalendarValue(item_type, sub_type), sub_type)});
    }
    EXPECT_TRUE(ThroughRecord(entry) == entry) << item_type;

    const CalendarEntry first = entry;
    entry.exceptions = {kSummerNoon, kSummerNoon, kFloatingDay, {2025, 1, 1}};
    const CalendarEntry second = entry;
    entry.recurrence = Recurrence::FromWord(entry.recurrence_word);
    const CalendarEntry third = entry;
    entry.has_extras = true;
    entry.extra_words = {0, 9};
    entry.extra_texts = {String(), kAwkward};
    entry.periods = {{1, kSummerNoon, {}}, {2, {}, kFloatingDay}};

    EXPECT_TRUE(ThroughRecord(entry, CA_DATA_CALENDAR_SIZE_V1) == first) << item_type;
    EXPECT_TRUE(ThroughRecord(entry, CA_DATA_CALENDAR_SIZE_V2) == second) << item_type;
    EXPECT_TRUE(ThroughRecord(entry, CA_DATA_CALENDAR_SIZE_V3) == third) << item_type;
    entry.recurrence = {CA_CALENDAR_RECURRENCE_DAILY, 365, 0, 0};
    EXPECT_TRUE(ThroughRecord(entry) == entry) << item_type;
  }
}

TEST_F(VersitTest, ReadsAndWritesAPlainVCalendar) {
  const auto event = [](const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING\r\nSUMMARY:"
           "Lunch\r\n"
           "DTSTART:20240131T120000Z\r\n" +
           lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  const Converted<CA_DATA_CALENDAR> entry(
      VERSIT_KIND_CALENDAR,
      event("UID:1\r\nDALARM:20240131T110000;PT5M;2;Eat\r\nRRULE:MP1 1- WE #2\r\n"
            "EXDATE:20240301,20240401\r\n"));
  EXPECT_EQ(entry->alarm_state, CA_CALENDAR_ALARM_SILENT);
  EXPECT_EQ(entry->alarm.zone_offset, 0xFFFF);
  EXPECT_EQ(entry->recurrence, 0x05040103u);
  EXPECT_TRUE(entry->end.size == CA_DATA_DATE_SIZE && entry->end.year == 0);
  EXPECT_EQ(entry.Text(), event("DALARM:20240131T110000\r\nRRULE:MP1 1- WE 20240229T120000Z\r\n"
                                "EXDATE:20240301T000000;20240401T000000\r\n"));

  // The last day of the month is a day of the month, with no weekday.
  const Converted<CA_DATA_CALENDAR> last_day(VERSIT_KIND_CALENDAR,
                                             event("RRULE:MD1 LD 20241231T120000Z\r\n"));
  EXPECT_EQ(last_day->recurrence, 0x05000103u);
  EXPECT_EQ(last_day.Text(), event("RRULE:MD1 LD 20241231T120000Z\r\n"));
}

TEST_F(VersitTest, MessagesSurviveWhateverTheyHold) {
  const auto text = [](StringView units) {
    return std::string(qvsim::AsChars(qvsim::ToUtf16(units)));
  };
  const Message messages[] = {
      {0x1441, text(kAwkward), {{2, QVTEXT("+441")}}, kSummerNoon},
      {0x3611,
       text(QVTEXT("\nEND:VBODY\n/END:VBODY\r")),
       {{2, QVTEXT("1")}, {1, QVTEXT("a@b")}},
       {}},
      {0x3511, "", {}, {}},
      {0x1522, "\0\xFF\n"s, {}, {}},
      {0x1541, "\x3D\xD8"s, {}, {}},  // Half of a surrogate pair.
  };
  for (const Message& message : messages) {
    const Converted<CA_DATA_MESSAGE> record(VERSIT_KIND_MESSAGE, Write(ToObject(message)));
    EXPECT_EQ(record->length, message.data.size());
    EXPECT_TRUE(ReadMessage(record.Text()) == message) << record.Text();
  }

  const Message plain{0x3611, text(QVTEXT("Hi")), {{2, QVTEXT("123")}}, {}};
  std::string written = Write(ToObject(plain));
  EXPECT_THAT(written, AllOf(HasSubstr("\nBEGIN:VBODY\nHi\nEND:VBODY\n"), Not(HasSubstr("\r"))));
  const std::string recipient = "N:\nTEL:123\n";
  written.replace(written.find(recipient), recipient.size(), "N:123\nTEL:\n");
  EXPECT_TRUE(ReadMessage(written) == plain);

  EXPECT_TRUE(
      (Message{0x1411, plain.data, plain.addresses, {}}) ==
      ReadMessage("BEGIN:VMSG\r\nX-IRMC-STATUS:UNREAD\r\nBEGIN:VCARD\r\nTEL:123\r\nEND:VCARD\r\n"
                  "BEGIN:VENV\r\nBEGIN:VBODY\r\nHi\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG"));
}

TEST_F(VersitTest, BookmarksAndGroupsSurvive) {
  const Bookmark bookmark{kAwkward, QVTEXT("http://a/?b=c;d"), QVTEXT("1")};
  EXPECT_TRUE(
      bookmark ==
      ReadBookmark(
          Converted<CA_DATA_BOOKMARK>(VERSIT_KIND_BOOKMARK, Write(ToObject(bookmark))).Text()));

  CA_ITEM_ID id{0xF0000518, CA_CONTENT_CONTACTS, 0, {0x80, 0, 0, 1, 0, 0, 0, 2}};
  CA_GROUP_MEMBER members[] = {{CA_GROUP_MEMBER_SIZE, 0, sizeof id, &id, {}},
                               {CA_GROUP_MEMBER_SIZE, 0, 0, nullptr, id}};
  const CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE, nullptr, 2, members};
  const std::string text = ToText(VERSIT_KIND_CALLER_GROUP, &group);
  EXPECT_EQ(ReadGroup(text).members.at(0).uid, 0x8000000100000002u);

  const Converted<CA_DATA_CALLER_GROUP> back(VERSIT_KIND_CALLER_GROUP, text);
  ASSERT_EQ(back->member_count, 2u);
  for (const CA_GROUP_MEMBER& member : std::span(back->members, 2)) {
    ASSERT_EQ(member.id_length, sizeof id);
    EXPECT_EQ(std::memcmp(member.id, &id, sizeof id), 0);
    EXPECT_EQ(std::memcmp(&member.inline_id, &id, sizeof id), 0);
  }
}

TEST_F(VersitTest, RefusesMalformedTextsAndLeavesTheRecordEmpty) {
  std::string nested, crowded;
  for (int i = 0; i < 10'000; ++i) nested += "BEGIN:VCARD\n";
  for (int i = 0; i < 256; ++i) crowded += "TEL:1\n";
  const auto card = [](const std::string& lines) {
    return "BEGIN:VCARD\nN:a\n" + lines + "END:VCARD\n";
  };

  for (const std::string& text :
       {""s, "BEGIN:VCARD\nN:a\n"s, "BEGIN:VMSG\nEND:VMSG"s, card("no colon\n"), card("") + "N:b",
        card("PHOTO;BASE64:*\n"), card("X-FIELD-LIST:3/1/0\n"), nested}) {
    const CA_DATA_VERSIT versit = View(text);
    EXPECT_EQ(ValidateVersitData(VERSIT_KIND_CONTACT, &versit), QV_ERR_BAD_FILE_FORMAT)
        << text.substr(0, 50);
  }

  const std::string text = card(crowded);
  const CA_DATA_VERSIT versit = View(text);
  CA_DATA_CONTACT contact{CA_DATA_CONTACT_SIZE};
  EXPECT_EQ(ValidateVersitData(VERSIT_KIND_CONTACT, &versit), QV_OK);
  EXPECT_EQ(ConvertFromVersit(VERSIT_KIND_CONTACT, &versit, &contact), QV_ERR_BAD_FILE_FORMAT);
  EXPECT_EQ(contact.general.fields, nullptr);
  contact.size = 8;
  EXPECT_EQ(ConvertFromVersit(VERSIT_KIND_CONTACT, &versit, &contact), QV_ERR_INVALID_PARAMETER);

  qvsim::On("ValidateVersitData").Fail(1);
  EXPECT_EQ(ValidateVersitData(VERSIT_KIND_CONTACT, &versit), 1u);
}

TEST_F(VersitTest, ParsesTheAddressesAndDateOfAnMms) {
  const std::string pdu =
      "\x8C\x84\x98T1\0\x8D\x90\x97\x05\xEA"
      "a@b\0X-App\0v\0\x85\x04\x3B\x9A\xCA\x00"
      "\x89\x0F\x80+44/TYPE=PLMN\0\x84\xA3"s;
  CA_DATA_VERSIT object = View(pdu);
  TUBAPI_MESSAGE parsed{};
  ASSERT_EQ(TUBAPI_ParseDataObject(TUBAPI_OBJECT_MMS, &object, &parsed), QV_OK);
  std::vector<std::string> addresses;
  for (const TUBAPI_ADDRESS& address : std::span(parsed.addresses, parsed.address_count)) {
    addresses.push_back(std::to_string(address.kind) + qvapi::ToUtf8(address.address));
  }
  EXPECT_THAT(addresses, ElementsAre("2+44", "1a@b"));
  const CA_DATA_DATE& d = parsed.date;
  EXPECT_THAT((std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second}),
              ElementsAre(2001, 9, 9, 1, 46, 40));
  EXPECT_EQ(parsed.status, 0u);
  EXPECT_EQ(TUBAPI_FreeParsedData(TUBAPI_OBJECT_MMS, &parsed), QV_OK);

  for (object.length = 0; object.length + 1 < pdu.size(); ++object.length) {
    EXPECT_EQ(TUBAPI_ParseDataObject(TUBAPI_OBJECT_MMS, &object, &parsed), QV_ERR_BAD_FILE_FORMAT);
  }
}

}  // namespace
}  // namespace qvtest
