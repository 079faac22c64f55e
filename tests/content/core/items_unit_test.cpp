// Checking, copying and releasing item records. The leak checker holds the releases to account.
#include "content/core/items/dates.h"
#include "content/core/items/file_details.h"
#include "tests/content/core/test_content.h"

namespace qvtest {
namespace {

constexpr DWORD kGeneral = CA_FIELD_TYPE_CONTACT_GENERAL;
constexpr DWORD kAddress = CA_FIELD_TYPE_CONTACT_ADDRESS;
constexpr DWORD kPersonal = CA_FIELD_TYPE_CONTACT_PI;
constexpr QVRESULT kRefused = QV_ERR_INVALID_PARAMETER;
constexpr CA_DATA_DATE kDate = {CA_DATA_DATE_SIZE, 2008, 2, 31, 23, 59, 59};
const Bytes kBytes = {1, 2, 3};

BSTR Text(const WCHAR* text) { return const_cast<BSTR>(text); }

template <class Record>
QVRESULT CopyResult(ContentType type, Record record) {
  return Guard([&] { OwnedItem::CopyOf(type, record); });
}

TEST(ItemCopy, OfAContactOutlivesItsSource) {
  Owned<CA_DATA_CONTACT> source = Contact(QVTEXT("Ann"));
  const auto add = [&](DWORD type, DWORD sub_type) -> CA_FIELD_VALUE& {
    return AppendField(*source, type, sub_type).value;
  };
  AllocRecord(add(kGeneral, CA_FIELD_SUB_TYPE_BIRTHDAY).date) = kDate;
  AssignBytes(AllocRecord(add(kGeneral, CA_FIELD_SUB_TYPE_PICTURE).picture), kBytes);
  add(kGeneral, CA_FIELD_SUB_TYPE_LN).text = NewBstr(QVTEXT(""));
  AllocRecord(add(kAddress, CA_FIELD_SUB_TYPE_POSTAL).postal).country = NewBstr(QVTEXT("FI"));
  CA_POSTAL_ADDRESS too_small{30};
  add(kAddress, CA_FIELD_SUB_TYPE_POSTAL_PRIVATE).postal = &too_small;
  add(kPersonal, CA_FIELD_SUB_TYPE_GENDER).number = 2;
  AllocRecord(add(kPersonal, CA_FIELD_SUB_TYPE_GEO_INFO).geo).longitude = NewBstr(QVTEXT("24"));
  AllocRecord(add(kPersonal, CA_FIELD_SUB_TYPE_IMPP).impp).address = NewBstr(QVTEXT("a@b"));

  const OwnedItem item = OwnedItem::CopyOf(ContentType::kContacts, source);
  ReleaseRecord(*source);
  EXPECT_EQ(source->general.count, 0);

  const CA_DATA_CONTACT& copy = item.data().As<CA_DATA_CONTACT>();
  ASSERT_EQ(copy.general.count, 4);
  EXPECT_EQ(ViewOf(copy.general.fields[0].value.text), QVTEXT("Ann"));
  EXPECT_EQ(copy.general.fields[1].value.date->year, 2008);
  EXPECT_TRUE(std::ranges::equal(BytesOf(*copy.general.fields[2].value.picture), kBytes));
  EXPECT_EQ(copy.general.fields[3].value.text, nullptr);
  EXPECT_EQ(copy.numbers.fields, nullptr);
  EXPECT_EQ(ViewOf(copy.addresses.fields[0].value.postal->country), QVTEXT("FI"));
  EXPECT_EQ(copy.addresses.fields[1].value.postal, nullptr);
  EXPECT_EQ(copy.personal.fields[0].value.number, 2u);
  EXPECT_EQ(ViewOf(copy.personal.fields[1].value.geo->longitude), QVTEXT("24"));
  EXPECT_EQ(ViewOf(copy.personal.fields[2].value.impp->address), QVTEXT("a@b"));
}

TEST(ItemCopy, TouchesOnlyWhatAnOlderCalendarRecordHas) {
  for (const DWORD size : {CA_DATA_CALENDAR_SIZE_V1, CA_DATA_CALENDAR_SIZE_V2,
                           CA_DATA_CALENDAR_SIZE_V3, CA_DATA_CALENDAR_SIZE}) {
    Owned<CA_DATA_CALENDAR> full;
    full->item_type = CA_CALENDAR_ITEM_BIRTHDAY;
    full->repeat_until = kDate;
    AppendField(full->fields, 0, CA_FIELD_SUB_TYPE_ITEM_DATA).value.number = 1980;
    AppendField(full->fields, 0, CA_FIELD_SUB_TYPE_LOCATION).value.text = NewBstr(QVTEXT("Oulu"));
    AllocRecord(AppendField(full->fields, 0, CA_FIELD_SUB_TYPE_EXTENSION).value.extension);
    AssignArray(full->exceptions, full->exception_count, std::span(&kDate, 1));
    full->rule.type = CA_CALENDAR_RECURRENCE_YEARLY;
    full->extras.texts[1] = NewBstr(QVTEXT("zone"));
    full->extras.period_count = 2;

    const HeapBlock<BYTE> exact(size);
    auto& callers = *reinterpret_cast<CA_DATA_CALENDAR*>(exact.get());
    callers.size = size;
    full.MoveInto(callers);
    const OwnedItem item = OwnedItem::CopyOf(ContentType::kCalendar, callers);
    ReleaseItemData(ContentType::kCalendar, callers);
    EXPECT_EQ(callers.size, size);

    const CA_DATA_CALENDAR& copy = item.data().As<CA_DATA_CALENDAR>();
    EXPECT_EQ(copy.size, size);
    EXPECT_EQ(copy.repeat_until.day, 31);
    EXPECT_EQ(copy.fields.fields[0].value.number, 1980u);
    EXPECT_EQ(ViewOf(copy.fields.fields[1].value.text), QVTEXT("Oulu"));
    EXPECT_EQ(copy.fields.fields[2].value.extension, nullptr);
    EXPECT_EQ(copy.exception_count == 1, size != CA_DATA_CALENDAR_SIZE_V1);
    EXPECT_EQ(copy.rule.type != 0, size >= CA_DATA_CALENDAR_SIZE_V3);
    EXPECT_EQ(copy.extras.texts[1] != nullptr, size == CA_DATA_CALENDAR_SIZE);
    EXPECT_EQ(copy.extras.period_count, 0);
  }
}

TEST(ItemCopy, RefusesCountsThatTheirPointersDoNotHold) {
  using enum ContentType;
  CA_PICTURE_DATA picture{.size = CA_PICTURE_DATA_SIZE, .text = Text(QVTEXT("x")), .length = 9};
  CA_FIELD_DATA field{0, 0, kGeneral, CA_FIELD_SUB_TYPE_PICTURE, {.picture = &picture}};
  const QVRESULT results[] = {
      CopyResult(kContacts, CA_DATA_CONTACT{CA_DATA_CONTACT_SIZE, {1, &field}}),
      CopyResult(kCalendar, CA_DATA_CALENDAR{.size = CA_DATA_CALENDAR_SIZE, .fields = {1}}),
      CopyResult(kCalendar, CA_DATA_CALENDAR{.size = CA_DATA_CALENDAR_SIZE, .exception_count = 1}),
      CopyResult(kSms, CA_DATA_MESSAGE{.size = CA_DATA_MESSAGE_SIZE, .length = 2}),
      CopyResult(kMms, CA_DATA_MMS{.size = CA_DATA_MMS_SIZE, .address_count = 1}),
      CopyResult(kCallerGroups, CA_DATA_CALLER_GROUP{CA_DATA_CALLER_GROUP_SIZE, nullptr, ~0u}),
      CopyResult(kNotes, CA_DATA_VERSIT{.size = CA_DATA_VERSIT_SIZE, .length = 1}),
      CopyResult(kNotes, CA_DATA_RAW{.size = CA_DATA_RAW_SIZE, .length = 1}),
  };
  EXPECT_THAT(results, testing::Each(QV_ERR_INVALID_POINTER));
  EXPECT_EQ(CopyResult(kNotes, CA_DATA_NOTE{4}), kRefused);
}

TEST(ItemCopy, TakesOnlyPlainPlaylists) {
  CA_PLAYLIST_ENTRY entry{CA_PLAYLIST_ENTRY_SIZE, nullptr, Text(QVTEXT("a.mp3"))};
  CA_PLAYLIST list{CA_PLAYLIST_SIZE,           Text(QVTEXT("Mix")), 1, &entry, 0,
                   Text(CA_PLAYLIST_MIME_TYPE)};
  const CA_DATA_FILE file{.size = CA_DATA_FILE_SIZE,
                          .details_kind = CA_FILE_KIND_ALBUM,
                          .details = {.playlist = &list}};
  EXPECT_EQ(CopyResult(ContentType::kFiles, file), QV_OK);
  entry.text = entry.location;
  EXPECT_EQ(CopyResult(ContentType::kFiles, file), kRefused);
  list.mime_type = Text(QVTEXT("Audio/mpegurl"));
  EXPECT_EQ(CopyResult(ContentType::kFiles, file), QV_ERR_BAD_FILE_FORMAT);
}

TEST(Validation, OfContactFieldsGoesByTheirKind) {
  const struct {
    DWORD type;
    DWORD sub_type;
    QVRESULT without_value;
  } cases[] = {
      {kGeneral, CA_FIELD_SUB_TYPE_NAME, kRefused},
      {kGeneral, CA_FIELD_SUB_TYPE_DEPARTMENT, QV_OK},
      {kGeneral, CA_FIELD_SUB_TYPE_BIRTHDAY, kRefused},
      {CA_FIELD_TYPE_CONTACT_NUMBER, 999, kRefused},
      {kAddress, CA_FIELD_SUB_TYPE_POSTAL, QV_ERR_INVALID_POINTER},
      {kAddress, CA_FIELD_SUB_TYPE_GOLT, kRefused},
      {kAddress, 0x107, QV_OK},
      {kPersonal, CA_FIELD_SUB_TYPE_FAVORITE, QV_OK},
      {kPersonal, CA_FIELD_SUB_TYPE_IMPP, QV_ERR_INVALID_POINTER},
      {kPersonal, 0x20A, kRefused},
      {9, 1, QV_OK},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ValidateContactField({0, 0, test.type, test.sub_type}), test.without_value)
        << test.type << " " << test.sub_type;
  }
}

TEST(Validation, LetsOnlySmartphonesHaveEmptyContacts) {
  CA_DATA_CONTACT contact{.size = CA_DATA_CONTACT_SIZE, .numbers = {3}};
  EXPECT_EQ(ValidateContactData(contact, StoreFormat::kFeaturePhone), kRefused);
  EXPECT_EQ(ValidateContactData(contact, StoreFormat::kSmartphone), QV_OK);
  EXPECT_EQ(contact.numbers.count, 0);
}

TEST(Validation, OfACalendarReadWantsAnEmptyRecordOfAnySize) {
  for (const DWORD size : {CA_DATA_CALENDAR_SIZE_V1, CA_DATA_CALENDAR_SIZE_V2,
                           CA_DATA_CALENDAR_SIZE_V3, CA_DATA_CALENDAR_SIZE}) {
    CA_DATA_CALENDAR entry{.size = size};
    EXPECT_EQ(CheckCalendarReadFormat(entry), QV_OK) << size;
  }
  CA_FIELD_DATA field{};
  const CA_DATA_CALENDAR used[] = {{.size = CA_DATA_CALENDAR_SIZE, .item_type = 1},
                                   {.size = CA_DATA_CALENDAR_SIZE, .recurrence = 1},
                                   {.size = CA_DATA_CALENDAR_SIZE, .fields = {1}},
                                   {.size = CA_DATA_CALENDAR_SIZE, .fields = {0, &field}}};
  for (CA_DATA_CALENDAR entry : used) EXPECT_EQ(CheckCalendarReadFormat(entry), kRefused);
  CA_DATA_CALENDAR odd{.size = 100};
  EXPECT_EQ(Guard([&] { return CheckCalendarReadFormat(odd); }), kRefused);
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
  EXPECT_EQ(CheckCalendarReadFormat(versit), QV_OK);
  versit.length = 1;
  EXPECT_EQ(CheckCalendarReadFormat(versit), kRefused);
}

TEST(Validation, OfGroupsWantsMembersOfThisPhone) {
  Owned<CA_DATA_CALLER_GROUP> group;
  EXPECT_EQ(ValidateCallerGroupRecord(*group, QVTEXT("AB")), QV_ERR_INVALID_POINTER);
  group->name = NewBstr(QVTEXT("Family"));
  CA_GROUP_MEMBER& member = AllocArray(group->members, group->member_count, 1)[0];
  EXPECT_EQ(ValidateCallerGroupRecord(*group, QVTEXT("AB")), kRefused);
  SetGroupMember(member, MakeItemId(QVTEXT("BA"), ContentType::kNotes, 7));
  EXPECT_EQ(ValidateCallerGroupRecord(*group, QVTEXT("AB")), QV_ERR_NOT_FOUND);
  StampGroupMemberIds(*group, QVTEXT("AB"));
  EXPECT_EQ(ValidateCallerGroupRecord(*group, QVTEXT("AB")), QV_OK);
  EXPECT_EQ(*member.id, MakeItemId(QVTEXT("AB"), ContentType::kContacts, 7));
}

TEST(Validation, OfAnSmsDependsOnItsFolder) {
  const struct {
    DWORD status;
    DWORD folder;
    const WCHAR* address;
    bool valid;
  } cases[] = {
      {0x1511, CA_MESSAGE_FOLDER_INBOX, QVTEXT("+12345678901234567890"), true},
      {0x1511, CA_MESSAGE_FOLDER_INBOX, QVTEXT("112345678901234567890"), false},
      {0x1511, CA_MESSAGE_FOLDER_INBOX, QVTEXT("Eleven char"), true},
      {0x1511, CA_MESSAGE_FOLDER_INBOX, QVTEXT("Twelve chars"), false},
      {0x1511, CA_MESSAGE_FOLDER_INBOX, QVTEXT("a@b"), false},
      {0x1511, CA_MESSAGE_FOLDER_INBOX, nullptr, false},
      {0x1511, CA_MESSAGE_FOLDER_ARCHIVE, nullptr, true},
      {0x1511, CA_MESSAGE_FOLDER_SENT, QVTEXT("1"), false},
      {0x1611, CA_MESSAGE_FOLDER_INBOX, QVTEXT("1"), false},
      {0x3641, CA_MESSAGE_FOLDER_DRAFTS, nullptr, true},
      {0x3011, CA_MESSAGE_FOLDER_INBOX, QVTEXT("1"), false},
      {0x3011, CA_MESSAGE_FOLDER_OUTBOX, QVTEXT("(040) 1-2_3"), true},
      {0x3011, CA_MESSAGE_FOLDER_OUTBOX, QVTEXT(""), false},
      {0x3031, CA_MESSAGE_FOLDER_SENT, QVTEXT("1"), false},
      {0x7011, CA_MESSAGE_FOLDER_SENT, QVTEXT("1"), false},
  };
  for (const auto& test : cases) {
    CA_MESSAGE_ADDRESS address{.address = Text(test.address)};
    CA_DATA_MESSAGE message{.size = CA_DATA_MESSAGE_SIZE,
                            .status = test.status,
                            .address_count = test.address != nullptr,
                            .addresses = &address,
                            .date = kDate};
    EXPECT_EQ(ValidateSmsData(message, test.folder), test.valid ? QV_OK : kRefused)
        << "case " << &test - cases;
    message.date.year = 1899;
    EXPECT_EQ(ValidateSmsData(message, test.folder), kRefused);
  }
}

ByteWriter BodyHeader(DWORD kind, DWORD size) { return ByteWriter().U32(kind).U32(0).U32(size); }

Bytes PlaylistBody(DWORD count, DWORD entry_size) {
  ByteWriter body = BodyHeader(CA_FILE_KIND_ALBUM, 24);
  body.Utf16(QVTEXT("Mix")).U16(0).U32(count);
  body.U32(entry_size).U16(0).Utf16(QVTEXT("a.mp3")).U16(0).U16(0);
  return body.U32(5).U16(0).Take();
}

TEST(FileBody, FillsItsRecordInOrderAndNeverReadsPastItsEnd) {
  ByteWriter body = BodyHeader(CA_FILE_KIND_32, 280);
  for (int text = 0; text < 13; ++text) body.Utf16(ToDecimal(text)).U16(0);
  body.U32(3).Append(kBytes).U64(1ull << 40);
  for (DWORD value = 0; value < 49; ++value) body.U32(value);
  body.U16(0).U16(0).Utf16(QVTEXT("last")).U16(0);

  Owned<CA_DATA_FILE> file;
  UnpackFileSyncRecord(body.view(), 1, *file);
  const OwnedItem copy = OwnedItem::CopyOf(ContentType::kFiles, file);
  const CA_FILE_DETAILS_32& details = *copy.data().As<CA_DATA_FILE>().details.kind32;
  EXPECT_EQ(ViewOf(details.texts[12]), QVTEXT("12"));
  EXPECT_TRUE(std::ranges::equal(BytesOf(details.bytes), kBytes));
  EXPECT_EQ(details.wide_value, 1ull << 40);
  EXPECT_EQ(details.values[48], 48u);
  EXPECT_EQ(details.last_texts[0], nullptr);
  EXPECT_EQ(ViewOf(details.last_texts[2]), QVTEXT("last"));

  for (size_t length = 0; length < body.size(); ++length) {
    Owned<CA_DATA_FILE> cut;
    EXPECT_EQ(Guard([&] { UnpackFileSyncRecord(body.view().first(length), 1, *cut); }),
              QV_ERR_FAILED);
  }
}

TEST(FileBody, IsAnAlbumByItsFolderAlone) {
  Owned<CA_DATA_FILE> playlist, album;
  UnpackFileSyncRecord(PlaylistBody(1, 16), 2, *playlist);
  UnpackFileSyncRecord(PlaylistBody(1, 16), 3, *album);
  EXPECT_EQ(playlist->details_kind, CA_FILE_KIND_PLAYLIST);
  EXPECT_EQ(ViewOf(playlist->details.playlist->mime_type), QVTEXT("audio/mpegurl"));
  EXPECT_EQ(ViewOf(playlist->details.playlist->entries[0].location), QVTEXT("a.mp3"));
  EXPECT_EQ(album->details_kind, CA_FILE_KIND_ALBUM);
  EXPECT_EQ(ViewOf(album->details.playlist->mime_type), QVTEXT("image_video/album"));
}

TEST(FileBody, TellsWhyItIsUnusable) {
  const std::pair<Bytes, QVRESULT> cases[] = {
      {BodyHeader(~0u, 0).U32(QV_ERR_NOT_FOUND).Take(), QV_ERR_NOT_FOUND},
      {BodyHeader(~0u, 0).U32(1).Take(), QV_ERR_FAILED},
      {BodyHeader(17, 999).Zeros(999).Take(), QV_ERR_FAILED},
      {BodyHeader(CA_FILE_KIND_32, 279).Zeros(999).Take(), QV_ERR_FILE_OLD_FORMAT},
      {PlaylistBody(1, 12), QV_ERR_FILE_OLD_FORMAT},
      {PlaylistBody(~0u, 16), QV_ERR_FAILED},
  };
  for (const auto& test : cases) {
    Owned<CA_DATA_FILE> file;
    EXPECT_EQ(Guard([&] { UnpackFileSyncRecord(test.first, 2, *file); }), test.second);
  }
}

}  // namespace
}  // namespace qvtest
