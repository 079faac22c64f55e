// Committing changes to a feature phone's contacts.
#include "tests/content/kel/phonebook_fixture.h"

namespace qvtest {
namespace {

constexpr char kWrite[] = "RUQ_MSG_PB_WRITE_ENTRY";

class KelContactWriteTest : public PhonebookTest {
 protected:
  // The entry of a commit that holds just this write.
  static Item Store(ContentClient& client, const Fields& fields, const Item& item = {}) {
    EXPECT_EQ(client.WriteContact(fields, item), QV_OK);
    return client.Commit().items.at(0);
  }

  static Fields OnPhone(ContentClient& client, const Item& item) {
    return client.ReadContact(item, CA_READ_PHONE);
  }

  static Fields With(Fields fields, size_t count, DWORD sub_type) {
    for (size_t i = 1; i <= count; ++i) fields.push_back({sub_type, std::to_string(i)});
    return fields;
  }
};

TEST_F(KelContactWriteTest, EveryKindOfFieldSurvivesInBothFormats) {
  Make(kByUniqueId);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Fields contacts[] = {
      {{CA_FIELD_SUB_TYPE_FN, "Ивана"},
       {CA_FIELD_SUB_TYPE_LN, "佐藤"},
       {CA_FIELD_SUB_TYPE_COMPANY, "Sharp; Flat"},
       {CA_FIELD_SUB_TYPE_NICKNAME, "Iva"},
       {CA_FIELD_SUB_TYPE_BIRTHDAY, "1980-5-17 8:30"},
       {CA_FIELD_SUB_TYPE_FORMAL_NAME, "Dr Sato"},
       {CA_FIELD_SUB_TYPE_JOB_TITLE, "Tuner"},
       {CA_FIELD_SUB_TYPE_TEL, "1"},
       {CA_FIELD_SUB_TYPE_TEL_HOME, "2"},
       {CA_FIELD_SUB_TYPE_TEL_WORK, "3"},
       {CA_FIELD_SUB_TYPE_MOBILE, "+4"},
       {CA_FIELD_SUB_TYPE_POSTAL, ";Flat 2;Mill Lane;Oulu;North;90100;Finland"},
       {CA_FIELD_SUB_TYPE_NOTE, "Two\r\nlines"}},
      {{CA_FIELD_SUB_TYPE_NAME, "Σοφία"},
       {CA_FIELD_SUB_TYPE_FAX, "5"},
       {CA_FIELD_SUB_TYPE_PAGER, "6"},
       {CA_FIELD_SUB_TYPE_VIDEO, "7"},
       {CA_FIELD_SUB_TYPE_EMAIL, "a@example.org"},
       {CA_FIELD_SUB_TYPE_WEB, "http://example.org"},
       {CA_FIELD_SUB_TYPE_PTT, "ptt"},
       {CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO, "sip"},
       {CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE, "wv"}}};
  for (const Fields& fields : contacts) {
    const Item written = Store(client, fields);
    EXPECT_EQ(OnPhone(client, written), fields);
    ASSERT_EQ(client.WriteVersit(client.ReadVersit(written, CA_READ_PHONE)), QV_OK);
    EXPECT_EQ(OnPhone(client, client.Commit().items.at(0)), fields);
  }
  const qvsim::PhonebookEntry first = book().All(RUQ_PB_MEMORY_PHONE).at(0);
  EXPECT_THAT(first.Field(RUQ_PB_FIELD_POSTAL)->postal,
              ElementsAre(QVTEXT("Finland"), QVTEXT("Flat 2"), QVTEXT("Oulu"), QVTEXT("North"),
                          QVTEXT("Mill Lane"), QVTEXT("90100")));
}

TEST_F(KelContactWriteTest, AnEntryIsCutToWhatItsMemoryHolds) {
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Fields ann = With({{CA_FIELD_SUB_TYPE_LN, "Lee"}, {CA_FIELD_SUB_TYPE_FN, "Ann"}}, 6,
                          CA_FIELD_SUB_TYPE_TEL);
  qvsim::ClearJournal();
  const Item written = Store(client, ann);
  EXPECT_THAT(Requests(), ElementsAre("SESSION_BEGIN", "WRITE_ENTRY", "SESSION_END"));
  EXPECT_EQ(OnPhone(client, written), With(Named("Ann Lee"), 5, CA_FIELD_SUB_TYPE_TEL));

  const Fields with_more = With(With(ann, 2, CA_FIELD_SUB_TYPE_EMAIL), 1, CA_FIELD_SUB_TYPE_NOTE);
  EXPECT_EQ(OnPhone(client, Store(client, with_more, {kSimFolder})),
            With(With(Named("Ann Lee"), 1, CA_FIELD_SUB_TYPE_TEL), 1, CA_FIELD_SUB_TYPE_EMAIL));

  const std::pair<Fields, Fields> cases[] = {
      {{{CA_FIELD_SUB_TYPE_FN, ""}, {CA_FIELD_SUB_TYPE_LN, "Lee"}}, Named("Lee")},
      {{{CA_FIELD_SUB_TYPE_FN, "Ann"}, {CA_FIELD_SUB_TYPE_NAME, "Own"}}, Named("Own")},
      {{{CA_FIELD_SUB_TYPE_COMPANY, "X"}, {CA_FIELD_SUB_TYPE_MOBILE_WORK, "1"}},
       {{CA_FIELD_SUB_TYPE_MOBILE, "1"}}},
      // A memory that keeps an address as one text gets all of it.
      {{{CA_FIELD_SUB_TYPE_POSTAL, "Box;Flat;Street;Oulu;;90100;Finland"}},
       {{CA_FIELD_SUB_TYPE_POSTAL, ";Box, Flat, Street, Oulu, 90100, Finland;;;;;"}}},
      {{{CA_FIELD_SUB_TYPE_POSTAL, ";Flat;;;;;"}}, {{CA_FIELD_SUB_TYPE_POSTAL, ";Flat;;;;;"}}},
  };
  for (const auto& [sent, kept] : cases) EXPECT_EQ(OnPhone(client, Store(client, sent)), kept);
  EXPECT_EQ(Store(client, {{CA_FIELD_SUB_TYPE_PICTURE, "x"}}).result, QV_ERR_INVALID_PARAMETER);
}

TEST_F(KelContactWriteTest, ThePlatformDecidesHowManyFieldsAnEntryHas) {
  Make(kByUniqueId, {{"phonebook.phone.number_kinds", "10"}});
  const Fields many = With(With(Named("A"), 1, CA_FIELD_SUB_TYPE_TEL), 20, CA_FIELD_SUB_TYPE_NOTE);
  for (const auto& [platform, limit] : {std::pair{599u, 11}, {600u, 17}}) {
    phone(kId).Set({{"platform_value", platform}});
    ContentClient client(kId, CA_CONTENT_CONTACTS);
    EXPECT_EQ(OnPhone(client, Store(client, many)), Fields(many.begin(), many.begin() + limit));
    EXPECT_EQ(Store(client, {{CA_FIELD_SUB_TYPE_FAX, "1"}}).result, QV_ERR_DEVICE_NOT_SUPPORTED);
  }
}

// The phone cuts no text: one longer than the memory's descriptor allows is refused whole.
TEST_F(KelContactWriteTest, ATextOverItsMemorysLimitIsRefusedAndNothingIsStored) {
  Make(kByLocation);  // Names of 100 bytes in the phone's memory, 28 on the SIM.
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const std::tuple<DWORD, size_t, QVRESULT> cases[] = {
      {kPhoneFolder, 50, QV_OK},
      {kPhoneFolder, 51, QV_ERR_INVALID_PARAMETER},
      {kSimFolder, 14, QV_OK},
      {kSimFolder, 15, QV_ERR_INVALID_PARAMETER},
  };
  for (const auto& [folder, length, result] : cases) {
    EXPECT_EQ(Store(client, Named(std::string(length, 'n')), {folder}).result, result) << length;
  }
  EXPECT_THAT(Names(), ElementsAre(std::string(50, 'n')));
  EXPECT_THAT(Names(RUQ_PB_MEMORY_SIM), ElementsAre(std::string(14, 'n')));
}

// What the library never sends, the phone's memory refuses all the same.
TEST_F(KelContactWriteTest, TheMemoryHoldsNoMoreFieldsOrNumbersThanItsDescriptorSays) {
  Make(kByUniqueId, {{"platform_value", 599}});
  const auto entry = [](size_t numbers, size_t notes) {
    qvsim::PhonebookEntry contact;
    for (size_t i = 0; i < numbers; ++i) {
      contact.fields.push_back({RUQ_PB_FIELD_NUMBER, QVTEXT("1"), RUQ_PB_NUMBER_PLAIN});
    }
    for (size_t i = 0; i < notes; ++i) contact.fields.push_back({RUQ_PB_FIELD_NOTE, QVTEXT("n")});
    return contact;
  };
  EXPECT_NO_THROW(book().Put(entry(5, 6)));
  EXPECT_THROW(book().Put(entry(6, 0)), qvsim::Refusal);
  EXPECT_THROW(book().Put(entry(5, 7)), qvsim::Refusal);
  phone(kId).Set({{"platform_value", 600}});
  EXPECT_NO_THROW(book().Put(entry(5, 12)));
  EXPECT_EQ(book().Count(RUQ_PB_MEMORY_PHONE), 2u);
}

TEST_F(KelContactWriteTest, ARefusalHarmsNoOtherContactAndAFullMemoryEndsTheCommit) {
  Make(kByLocation, {{"phonebook.phone.capacity", 1}});
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  for (const auto name : {"Refused", "Ann", "Bob", "Cy"}) client.WriteContact(Named(name));
  On(kWrite).Fail(RUQ_PB_STATUS_BAD_FIELD);

  const ItemsAnswer commit = client.Commit();
  EXPECT_EQ(commit.result, QV_OK);
  EXPECT_THAT(commit.results(), ElementsAre(QV_ERR_INVALID_PARAMETER, QV_OK,
                                            QV_ERR_DEVICE_MEMORY_LOW, QV_ERR_DEVICE_MEMORY_LOW));
  EXPECT_EQ(commit.items.at(1).item_id, 0xFFFF0002);
  EXPECT_THAT(commit.items.at(1).HexId(), testing::StartsWith("18 05 00 00 01 00 00 00 00 05"));
  EXPECT_THAT(Names(), ElementsAre("Ann"));
  EXPECT_THAT(Journal(kWrite), SizeIs(3));
  EXPECT_EQ(Requests().back(), "SESSION_END");
}

TEST_F(KelContactWriteTest, TheLossOfThePhoneShowsInTheRemainingEntries) {
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  for (const auto name : {"Ann", "Bob", "Cy"}) client.WriteContact(Named(name));
  On(kWrite).Nth(2).Unplug();
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_OK, QV_ERR_DEVICE_DISCONNECTED, QV_ERR_DEVICE_DISCONNECTED));
  EXPECT_THAT(Names(), ElementsAre("Ann"));
}

TEST_F(KelContactWriteTest, AnExistingContactIsFoundByItsUidWhateverTheFolderSays) {
  Make(kByLocation);
  AddContact(QVTEXT("Phone"), {{book().AddFile(qvsim::ToBytes("picture"))}});
  AddContact(QVTEXT("Sim"), {.memory = RUQ_PB_MEMORY_SIM});
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  Item on_sim = client.List(kSimFolder).items.at(0);
  on_sim.folder_id = 0;
  Store(client, Named("Sim 2"), on_sim);
  const Item on_phone = Store(client, Named("Phone 2"), client.List(kPhoneFolder).items.at(0));

  EXPECT_THAT(Names(), ElementsAre("Phone 2"));
  EXPECT_THAT(Names(RUQ_PB_MEMORY_SIM), ElementsAre("Sim 2"));
  EXPECT_EQ(client.ReadContact(client.List(0, CA_LIST_DATABASE_ONLY).items.at(0)),
            Named("Phone 2"));
  EXPECT_EQ(client.ReadContact(client.List(kSimFolder, CA_LIST_DATABASE_ONLY).items.at(0)),
            Named("Sim 2"));
  EXPECT_EQ(OnPhone(client, on_phone).back(), (Field{CA_FIELD_SUB_TYPE_PICTURE, "picture"}));
}

TEST_F(KelContactWriteTest, ARewriteThatIsAcceptedWithoutAnAnswerKeepsItsIdentifier) {
  constexpr QVRESULT kHarmlessStatus = 823;
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Item ann = Store(client, Named("Ann"));
  On(kWrite).Fail(kHarmlessStatus);
  EXPECT_EQ(Store(client, Named("Anne"), ann).HexId(), ann.HexId());
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, SizeIs(1));
}

TEST_F(KelContactWriteTest, ALocalIdThatALaterListingHasDroppedNamesNothing) {
  Make(kByLocation);
  AddContact(QVTEXT("Ann"));
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Item ann = client.List().items.at(0).ByLocalId();
  client.WriteContact(Named("Anne"), ann);
  client.Delete(ann);
  client.List(kSimFolder);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_REQUEST_FAILED, QV_ERR_REQUEST_FAILED));
  EXPECT_THAT(Names(), ElementsAre("Ann"));
}

TEST_F(KelContactWriteTest, ADeletionNeverEmptiesThePhone) {
  Make(kByUniqueId);
  AddContact(QVTEXT("Kept"));
  AddContact(QVTEXT("Odd"), {.unique_id = RUQ_PB_ALL_ENTRIES});
  AddContact(QVTEXT("Gone"), {.unique_id = 0x1FFFF});
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const std::vector<Item> items = client.List().items;
  Item foreign = items.at(0);
  ++foreign.id->device_key;

  for (const Item& item : {foreign, items.at(1), items.at(2).ByLocalId()}) client.Delete(item);
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_NOT_FOUND, QV_ERR_INVALID_PARAMETER, QV_OK));
  EXPECT_THAT(Names(), ElementsAre("Kept", "Odd"));
  EXPECT_EQ(client.ReadContact(items.at(2), CA_READ_DATABASE_ONLY), FailedRead(QV_ERR_NOT_FOUND));
}

TEST_F(KelContactWriteTest, ADeletedFieldIsGoneFromTheNextDefaultRead) {
  Make(kByLocation);
  AddContact(QVTEXT("Ann"), {{{RUQ_PB_FIELD_NUMBER, QVTEXT("1"), RUQ_PB_NUMBER_HOME},
                              {RUQ_PB_FIELD_POSTAL_TEXT, QVTEXT("Oulu")}}});
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Item item = client.List().items.at(0);
  const CA_ID_LIST_ENTRY entry = item.Entry();
  ContactRecord values({});
  for (const Field& field : client.ReadContact(item)) {
    if (field.sub_type == CA_FIELD_SUB_TYPE_NAME) continue;
    const CA_FIELD_DATA key = values.FieldRecord(field);
    ASSERT_EQ(CADeleteField(client.operation(), &entry, 0, &key), QV_OK);
  }
  On("RUQ_MSG_PB_READ_ENTRY").Fail(RUQ_PB_STATUS_BUSY);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK));
  EXPECT_EQ(client.ReadContact(item, CA_READ_DATABASE_ONLY), Named("Ann"));
}

TEST_F(KelContactWriteTest, PreferredFieldsAreMarkedAndAFailureAfterTheWriteIsNone) {
  Make(kByUniqueId);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  Fields fields = With(With({}, 2, CA_FIELD_SUB_TYPE_TEL), 3, CA_FIELD_SUB_TYPE_EMAIL);
  fields.insert(fields.end(), {{0xFF, "2"}, {0x1FF, "3"}});
  EXPECT_EQ(Store(client, fields).result, QV_OK);

  std::vector<bool> preferred;
  const qvsim::PhonebookEntry stored = *book().Last(RUQ_PB_MEMORY_PHONE);
  for (const qvsim::PhonebookField& field : stored.fields) preferred.push_back(field.preferred);
  EXPECT_THAT(preferred, ElementsAre(false, true, false, false, true));
  EXPECT_THAT(clock_.pauses(), ElementsAre(100, 100));

  On("DBCMD_WRITE_ITEM").Fail(QV_ERR_BUSY);
  On("RUQ_MSG_PB_MARK_FIELD").Always().Fail(RUQ_PB_STATUS_BUSY);
  EXPECT_EQ(Store(client, fields).result, QV_OK);
}

TEST_F(KelContactWriteTest, AFailedConversionSendsNothing) {
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  for (const auto& [answer, code] :
       {std::pair<QVRESULT, QVRESULT>{QV_ERR_BUSY, QV_ERR_BUSY}, {1, QV_ERR_REQUEST_FAILED}}) {
    ASSERT_EQ(client.WriteVersit("BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:1\r\nEND:VCARD\r\n"), QV_OK);
    On("ConvertFromVersit").Fail(answer);
    EXPECT_THAT(client.Commit().results(), ElementsAre(code));
  }
  EXPECT_THAT(Journal(kWrite), IsEmpty());
}

TEST_F(KelContactWriteTest, AFieldInTheWrongListKeepsTheValueOfItsOwnType) {
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  ContactRecord contact({{CA_FIELD_SUB_TYPE_NAME, "Ann"}, {CA_FIELD_SUB_TYPE_NICKNAME, "A"}});
  contact.get()->general.fields[1] = {.size = CA_FIELD_DATA_SIZE,
                                      .type = CA_FIELD_TYPE_CONTACT_PI,
                                      .sub_type = CA_FIELD_SUB_TYPE_GENDER,
                                      .value = {.number = CA_CONTACT_GENDER_FEMALE}};
  ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, contact.get()), QV_OK);
  const Item written = client.Commit().items.at(0);
  EXPECT_EQ(written.result, QV_OK);
  EXPECT_THAT(client.ReadVersit(written, CA_READ_DATABASE_ONLY),
              testing::HasSubstr("X-GENDER:FEMALE"));
}

TEST_F(KelContactWriteTest, TheChangeLogFollowsAContactThroughItsLife) {
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Item item = Store(client, Named("Ann"));
  Store(client, Named("Anne"), item);
  client.Delete(item);
  client.Commit();

  CACHANGELOGHANDLE reader = nullptr;
  ASSERT_EQ(CAChangeLogReadBegin(client.connection(), 0, {}, &reader), QV_OK);
  std::vector<DWORD> operations;
  CA_CHANGE_LOG_ITEM change{CA_CHANGE_LOG_ITEM_SIZE};
  while (CAChangeLogReadNext(reader, &change) == QV_OK) {
    operations.push_back(change.operation);
    EXPECT_EQ(Item{.id = change.item}.HexId(), item.HexId());
    CAFreeChangeLogItem(reader, &change);
  }
  EXPECT_THAT(operations, ElementsAre(CA_CHANGE_ADDED, CA_CHANGE_UPDATED, CA_CHANGE_DELETED));
  FILETIME next{};
  ASSERT_EQ(CAChangeLogReadEnd(reader, &next), QV_OK);
  EXPECT_EQ(CAChangeLogReadBegin(client.connection(), 0, next, &reader), QV_ERR_NO_MORE_ITEMS);
}

}  // namespace
}  // namespace qvtest
