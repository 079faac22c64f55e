// Listing, reading, writing and searching a smartphone's contacts and caller groups.
#include "peers/vexulink.h"
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/samples.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

using testing::Contains;
using testing::UnorderedElementsAreArray;

using SmartphoneContacts = SmartphoneTest;

// The order of the fields matters: the round trip compares them in sequence, and
// AFeaturePhoneIsServedFromItsPhonebook changes entries 4 and 6 by index. The picture passes its
// length, 6, because a plain literal would end at the zero byte after two bytes. The note carries
// a semicolon, a comma and a line break, which have to come back as text and not as separators.
const Fields kRichContact = {
    {CA_FIELD_SUB_TYPE_FN, "Ивана"},
    {CA_FIELD_SUB_TYPE_LN, "佐藤"},
    {CA_FIELD_SUB_TYPE_BIRTHDAY, "1980-5-17 0:00"},
    {CA_FIELD_SUB_TYPE_PICTURE, std::string("\xFF\xD8\0\x01\xFF\xD9", 6)},
    {CA_FIELD_SUB_TYPE_MOBILE_WORK, "+44712345678"},
    {CA_FIELD_SUB_TYPE_POSTAL, ";Flat 2;1 Mill Lane;Oulu;North;90100;Finland"},
    {CA_FIELD_SUB_TYPE_EMAIL_HOME, "ivana@example.org"},
    {CA_FIELD_SUB_TYPE_NOTE, "One; two,\r\nthree"}};

TEST_F(SmartphoneContacts, AContactSurvivesARoundTrip) {
  Make();
  Item stored;
  {
    // This client lives in its own block, so that the reads below go through a new one and nothing
    // but the stored item is carried over.
    ContentClient client(kId, CA_CONTENT_CONTACTS);
    ASSERT_EQ(client.WriteContact(kRichContact), QV_OK);
    stored = client.Commit().items.at(0);
  }
  // A matcher with one element also fixes the count: the commit made exactly one Execute call.
  EXPECT_THAT(Arguments("Execute", "format"), ElementsAre(5));

  // The default read has to come before the reads with CA_READ_PHONE, since the empty ReadItem
  // journal after it proves that it was answered without fetching the item from the phone.
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  EXPECT_EQ(client.ReadContact(stored), kRichContact);
  EXPECT_THAT(Journal("ReadItem"), IsEmpty());
  EXPECT_EQ(client.ReadContact(stored, CA_READ_PHONE), kRichContact);
  EXPECT_EQ(client.ReadVersit(stored, CA_READ_PHONE),
            qvsim::AsChars(contacts().Items().at(0).body));

  // Passing the stored item makes this a replacement. The read then gives just the fields of
  // Named("Ann"), so nothing of the rich contact is merged into the new one.
  client.WriteContact(Named("Ann"), stored);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_EQ(client.ReadContact(stored), Named("Ann"));
  // The deletion names the contact by what ByLocalId() makes of a listed item, while the read
  // after it uses the identifier from the first commit. Both have to mean the same contact for the
  // read to end in QV_ERR_NOT_FOUND.
  client.Delete(client.List().items.at(0).ByLocalId());
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_EQ(client.ReadContact(stored), FailedRead(QV_ERR_NOT_FOUND));
}

TEST_F(SmartphoneContacts, OnlyAListingFromThePhoneShowsWhatWasAddedThere) {
  Make();
  // The uid is 2^32 + 2, so both of its halves are in use. In the identifier below it fills the
  // last eight bytes with the high half first: 00 00 00 01, then 00 00 00 02.
  AddContact(QVTEXT("Ann"), 4294967298);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  // Nothing has been listed from the phone yet, so the database alone has no contact.
  // CA_LIST_DATABASE_FIRST then turns to the phone, which also fills the database.
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, IsEmpty());
  EXPECT_EQ(client.List(0, CA_LIST_DATABASE_FIRST).items.at(0).HexId(),
            "18 05 00 00 01 00 00 00 00 00 00 01 00 00 00 02");

  AddContact(QVTEXT("Bob"), UINT64_MAX);
  // Bob is on the phone already, but the database now has an answer and CA_LIST_DATABASE_FIRST
  // stops there with Ann alone. The default listing on the next line refreshes and finds Bob in
  // second place.
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_FIRST).items, SizeIs(1));
  EXPECT_EQ(client.ReadContact(client.List().items.at(1), CA_READ_PHONE), Named("Bob"));
  // Of the listings so far, two started an operation on the phone: the first
  // CA_LIST_DATABASE_FIRST, which met an empty database, and the default one.
  EXPECT_THAT(Arguments("StartOperation", "mode"), ElementsAre(0, 0));

  EXPECT_EQ(client.List(1).result, QV_ERR_INVALID_PARAMETER);
  // The rule fails one call, so the listing after this one reaches the phone again. The phone's
  // own error code is handed on unchanged.
  On("StartOperation").Fail(PIM_E_DEVICE_GONE);
  EXPECT_EQ(client.List().result, PIM_E_DEVICE_GONE);
  phone(kId).Set({{"pim.wrong_variants", 1}});
  const ItemsAnswer answer = client.List();
  // Under this setting the listing succeeds without items, although both contacts are still on the
  // phone.
  EXPECT_EQ(answer.result, QV_OK);
  EXPECT_THAT(answer.items, IsEmpty());
}

TEST_F(SmartphoneContacts, AReadFallsBackOnTheHandler) {
  Make();
  AddContact(QVTEXT("Ann"));
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  Item ann = client.List().items.at(0);
  // This rule stays for the rest of the test, so a read below that succeeds got its contact
  // through ReadItem, even where the options ask for the database only.
  On("DBCMD_READ_ITEM").Always().Fail(QV_ERR_BUSY);
  EXPECT_EQ(client.ReadContact(ann), Named("Ann"));
  EXPECT_EQ(client.ReadContact(ann, CA_READ_DATABASE_ONLY), Named("Ann"));

  // With both sources failing, the options decide whose error is reported. The default read gives
  // that of ReadItem, turned from PIM_E_FAILED into QV_ERR_REQUEST_FAILED, and the database-only
  // read gives the database's QV_ERR_BUSY.
  On("ReadItem").Times(2).Fail(PIM_E_FAILED);
  EXPECT_EQ(client.ReadContact(ann), FailedRead(QV_ERR_REQUEST_FAILED));
  EXPECT_EQ(client.ReadContact(ann, CA_READ_DATABASE_ONLY), FailedRead(QV_ERR_BUSY));

  // A changed device key makes the identifier foreign to this connection. The read is refused
  // directly, whereas the deletion shows its refusal in the commit's results and with a different
  // code.
  ++ann.id->device_key;
  EXPECT_EQ(client.ReadContact(ann), FailedRead(QV_ERR_INVALID_PARAMETER));
  client.Delete(ann);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_ERR_NOT_FOUND));
}

TEST_F(SmartphoneContacts, ThePhoneDecidesTheConversion) {
  // The count covers the two writes of a row: 2 means that both went through ConvertToVersit2, 0
  // that neither did. Platforms 322 and 323 of the same type differ, which pins the boundary
  // between them.
  const struct {
    DWORD type, platform;
    size_t in_dialect;  // Of a record and a vCard.
  } cases[] = {{VEXU_DEVICE_MAV_SECURE, 300, 1}, {VEXU_DEVICE_MAV_SECURE, 322, 0},
               {VEXU_DEVICE_MAV_SECURE, 323, 1}, {VEXU_DEVICE_MAV_LIST, 10, 2},
               {VEXU_DEVICE_MAV_LIST, 20, 0},    {VEXU_DEVICE_MAV_LIST, 260, 1}};
  Make();
  for (const auto& row : cases) {
    // The platform is set before the client is made, so that the client meets the row's phone from
    // the start.
    phone(kId).Set(Platform(row.type, row.platform));
    ContentClient client(kId, CA_CONTENT_CONTACTS);
    // Without this the counts would add up over the rows: the third would find 2 calls, its own
    // and that of the first row, where it expects 1.
    qvsim::ClearJournal();
    client.WriteContact(Named("Ann"));
    client.WriteVersit("BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Bob\r\nEND:VCARD\r\n");
    EXPECT_EQ(client.Commit().results(), Results(2, QV_OK));
    EXPECT_THAT(Journal("ConvertToVersit2"), SizeIs(row.in_dialect)) << row.platform;
  }
}

// A converter marks a card with the phone and the item that it made it for.
TEST_F(SmartphoneContacts, ThePhoneTakesOnlyCardsMadeForIt) {
  Make();
  const auto card = [](const std::string& mark) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Bob\r\n" + mark + "END:VCARD\r\n";
  };
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  // The mark's first two numbers have to fit the phone and the third the item. Here 0 goes with a
  // new card, while 9 is refused for it. A card with no mark at all is taken too.
  client.WriteVersit(card("X-TARGET:33554464;520;0;0\r\n"));
  client.WriteVersit(card("X-TARGET:33554448;30;0;0\r\n"));   // Another phone's.
  client.WriteVersit(card("X-TARGET:33554464;520;9;0\r\n"));  // Another item's.
  client.WriteVersit(card(""));
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_OK, QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER, QV_OK));
  // The two refused cards left nothing behind. The first accepted one is stored without its mark,
  // so its body equals the card built from an empty mark.
  ASSERT_THAT(contacts().Items(), SizeIs(2));
  EXPECT_EQ(qvsim::AsChars(contacts().Items().at(0).body), card(""));

  const Item bob = client.List().items.at(0);
  client.WriteContact(Named("Ann"), bob);  // Converted for the phone and this item.
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_EQ(client.ReadContact(bob, CA_READ_PHONE), Named("Ann"));
}

// The sizes of the profile's device information: N and TEL 256, NOTE 1000.
TEST_F(SmartphoneContacts, ThePhoneRefusesATextLongerThanItsDeviceInformationLetsItBe) {
  Make();
  // The separator counts towards the size of N: a semicolon and 255 letters make 256 characters
  // and pass, a semicolon and 256 letters make 257 and do not. NOTE passes at 1000 and fails at
  // 1001, and BDAY may have 300 because no size is given for it.
  const struct {
    const char* context;
    std::string property;
    QVRESULT answer;
  } cases[] = {
      {"name at its size", "N:;" + std::string(255, 'n'), QV_OK},
      {"name over it", "N:;" + std::string(256, 'n'), QV_ERR_INVALID_PARAMETER},
      {"note at its size", "NOTE:" + std::string(1000, 'x'), QV_OK},
      {"note over it", "NOTE:" + std::string(1001, 'x'), QV_ERR_INVALID_PARAMETER},
      {"number over its size", "TEL;CELL:" + std::string(257, '1'), QV_ERR_INVALID_PARAMETER},
      {"a property without a size", "BDAY:" + std::string(300, '1'), QV_OK},
  };
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  // Results come back in the order of the writes, so each write below adds its expected answer at
  // the same position.
  std::vector<QVRESULT> expected;
  for (const auto& row : cases) {
    client.WriteVersit("BEGIN:VCARD\r\nVERSION:2.1\r\n" + row.property + "\r\nEND:VCARD\r\n");
    expected.push_back(row.answer);
  }
  // A record goes through the converter, whose card the phone checks the same way.
  client.WriteContact({{CA_FIELD_SUB_TYPE_LN, std::string(257, 'l')}});
  expected.push_back(QV_ERR_INVALID_PARAMETER);
  // 250 letters leave room within the 256 for whatever else the converter puts into N, while the
  // 257 above are too many by themselves.
  client.WriteContact({{CA_FIELD_SUB_TYPE_LN, std::string(250, 'l')}});
  expected.push_back(QV_OK);
  EXPECT_EQ(client.Commit().results(), expected);
  // Four of the eight writes are expected to succeed, so four contacts must be on the phone: a
  // refused card is not stored in a shortened form.
  EXPECT_THAT(contacts().Items(), SizeIs(std::ranges::count(expected, QV_OK)));
}

TEST_F(SmartphoneContacts, ACardJoinsTheGroupsThatItNames) {
  Make();
  qvsim::SmartphoneGroups& groups = phone(kId).Store<qvsim::SmartphoneGroups>();
  // The group exists before the card names it, and in another case: "friends" must find "Friends"
  // and keep its spelling, while "Work" has to be created.
  groups.Put({QVTEXT("Friends"), {}});
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  client.WriteContact(
      {{CA_FIELD_SUB_TYPE_FN, "Ann"}, {CA_FIELD_SUB_TYPE_CONTACT_GROUP, "friends,Work"}});
  client.WriteContact(Named("Bob"));
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK));
  // Ann's uid is the one member expected in both groups. Bob's card names no group, so his uid
  // must not turn up in either.
  const uint64_t ann = contacts().Items().at(0).uid;

  std::vector<qvsim::versit::Group> joined;
  for (const qvsim::PimItem& item : groups.Items()) {
    joined.push_back(qvsim::versit::ReadGroup(qvsim::AsChars(item.body)));
  }
  EXPECT_THAT(joined, ElementsAre(qvsim::versit::Group{QVTEXT("Friends"), {{ann}}},
                                  qvsim::versit::Group{QVTEXT("Work"), {{ann}}}));

  // The card follows a rename of the group, as it names the group and does not hold it.
  ContentClient group_client(kId, CA_CONTENT_CALLER_GROUPS);
  const Item friends = group_client.List().items.at(0);
  const Item card = client.List().items.at(0);
  // The record holds a group's name and its members together, so the rename passes Ann again to
  // keep her in the group.
  CA_GROUP_MEMBER member{.size = CA_GROUP_MEMBER_SIZE, .inline_id = *card.id};
  const qvapi::Bstr name(QVTEXT("Pals"));
  CA_DATA_CALLER_GROUP renamed{CA_DATA_CALLER_GROUP_SIZE, name.get(), 1, &member};
  EXPECT_EQ(group_client.Write(friends, CA_DATA_FORMAT_RECORD, &renamed), QV_OK);
  EXPECT_THAT(group_client.Commit().results(), ElementsAre(QV_OK));
  // The listing's answer is dropped. It is called for its refresh, as the group was changed
  // through the other client.
  client.List();
  EXPECT_THAT(client.ReadContact(card, CA_READ_PHONE),
              Contains(Field{CA_FIELD_SUB_TYPE_CONTACT_GROUP, "Pals,Work"}));
  // Still two groups: the rename changed "Friends" in place and did not add a third.
  EXPECT_THAT(groups.Items(), SizeIs(2));
}

TEST_F(SmartphoneContacts, ACardLeavesTheGroupsThatItStopsNaming) {
  Make();
  qvsim::SmartphoneGroups& groups = phone(kId).Store<qvsim::SmartphoneGroups>();
  // The groups are read from the phone anew at each call, so the same lambda can be compared
  // before and after a change. The pairs keep the phone's order.
  const auto members = [&] {
    std::vector<std::pair<std::string, size_t>> counted;
    for (const qvsim::PimItem& item : groups.Items()) {
      const qvsim::versit::Group group = qvsim::versit::ReadGroup(qvsim::AsChars(item.body));
      counted.emplace_back(qvapi::ToUtf8(group.name), group.members.size());
    }
    return counted;
  };
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  client.WriteContact(
      {{CA_FIELD_SUB_TYPE_FN, "Ann"}, {CA_FIELD_SUB_TYPE_CONTACT_GROUP, "Friends,Work"}});
  const Item ann = client.Commit().items.at(0);
  // The new card names "work" and leaves out "Friends". Ann therefore leaves one group and stays
  // in the other, whose name is matched in any case.
  client.WriteContact({{CA_FIELD_SUB_TYPE_FN, "Ann"}, {CA_FIELD_SUB_TYPE_CONTACT_GROUP, "work"}},
                      ann);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  // A group that loses its last member stays on the phone with a count of 0.
  EXPECT_THAT(members(), ElementsAre(std::pair{"Friends", 0u}, std::pair{"Work", 1u}));

  // A deleted group is no longer named, so that writing the card back does not make it again.
  ContentClient group_client(kId, CA_CONTENT_CALLER_GROUPS);
  // Entry 1 is "Work", the group that Ann is still in.
  group_client.Delete(group_client.List().items.at(1));
  EXPECT_THAT(group_client.Commit().results(), ElementsAre(QV_OK));
  client.List();
  const Fields read = client.ReadContact(ann, CA_READ_PHONE);
  // Equality with Named("Ann") means that the group field is gone altogether, not merely empty.
  EXPECT_EQ(read, Named("Ann"));
  client.WriteContact(read, ann);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(members(), ElementsAre(std::pair{"Friends", 0u}));
}

TEST_F(SmartphoneContacts, AConversionWithoutATextWritesNothing) {
  // For this platform both a record and a vCard are converted, as the count of 2 in
  // ThePhoneDecidesTheConversion shows, so the failing conversion meets both writes.
  Make(Platform(VEXU_DEVICE_MAV_LIST, 10));
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  On("ConvertToVersit2").Always().Fail(1);
  client.WriteContact(Named("Ann"));
  // The card goes as it is, and the phone, which reads only its own dialect, refuses it.
  client.WriteVersit("BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Bob\r\nEND:VCARD\r\n");
  EXPECT_THAT(client.Commit().results(),
              ElementsAre(QV_ERR_REQUEST_FAILED, QV_ERR_INVALID_PARAMETER));
  EXPECT_THAT(Names(), IsEmpty());
}

TEST_F(SmartphoneContacts, AFeaturePhoneIsServedFromItsPhonebook) {
  MakePhone("kel-files", {}, kId);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  client.WriteContact(kRichContact);
  const Item stored = client.Commit().items.at(0);

  // This phonebook does not keep the home and work kinds: entry 4, the mobile work number, comes
  // back as a plain mobile number, and entry 6, the home e-mail address, as a plain one. The order
  // may change as well, hence the unordered comparison.
  Fields expected = kRichContact;
  expected[4].sub_type = CA_FIELD_SUB_TYPE_MOBILE;
  expected[6].sub_type = CA_FIELD_SUB_TYPE_EMAIL;
  EXPECT_THAT(client.ReadContact(stored), UnorderedElementsAreArray(expected));
  const auto entry = phone(kId).Store<qvsim::Phonebook>().All(RUQ_PB_MEMORY_PHONE).at(0);
  // The last of the uid's eight bytes is its lowest, so it is compared with the lowest byte of the
  // entry's id: an id of 258 would give 2.
  EXPECT_EQ(stored.id->uid[7], static_cast<BYTE>(entry.unique_id));
  EXPECT_THAT(Journal("RUQ_MSG_PB_WRITE_ENTRY"), IsEmpty());
}

TEST_F(SmartphoneContacts, ASearchCombinesNamesAndNumbers) {
  Make();
  const Field ann{CA_FIELD_SUB_TYPE_FN, "Ann"};
  // The apostrophe has to pass through the search as an ordinary character of the name.
  const Field oneil{CA_FIELD_SUB_TYPE_LN, "O'Neil"}, oneils{CA_FIELD_SUB_TYPE_MOBILE, "0711111111"};
  const Field lee{CA_FIELD_SUB_TYPE_LN, "Lee"}, lees{CA_FIELD_SUB_TYPE_MOBILE, "0722222222"};
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  client.WriteContact({ann, oneil, oneils});
  client.WriteContact({ann, lee, lees});
  client.Commit();

  // Gives the last names of the contacts found. It takes field 1 of each record, which works
  // because both contacts are written with the first name ahead of the last.
  const auto find = [&](const Fields& criteria) {
    std::vector<std::string> last_names;
    CAFINDHANDLE search = nullptr;
    CAFindBegin(client.connection(), 0, ContactRecord(criteria).get(), &search);
    CA_DATA_CONTACT found{CA_DATA_CONTACT_SIZE};
    // The same record is filled again on each round, so its data is released before the next call.
    // Any answer other than QV_OK ends the loop, the end of the matches included.
    while (CAFindNext(search, CA_DATA_FORMAT_RECORD, &found) == QV_OK) {
      last_names.push_back(FieldsOf(found).at(1).value);
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &found);
    }
    CAFindEnd(search);
    return last_names;
  };
  EXPECT_THAT(find({oneil}), ElementsAre("O'Neil"));
  // Names narrow the search: both contacts are called Ann, and Lee picks one of them. Numbers
  // narrow it too, but among themselves one match is enough: Lee with O'Neil's number finds
  // nobody, and Lee with both numbers finds Lee.
  EXPECT_THAT(find({ann, lee}), ElementsAre("Lee"));
  EXPECT_THAT(find({lee, oneils}), IsEmpty());
  EXPECT_THAT(find({lee, oneils, lees}), ElementsAre("Lee"));
}

// A phone filled with sample contacts and groups, with one client for the people and one for the
// groups. The identifiers of the contacts are taken once at the start, and the tests refer to them
// by index.
class SmartphoneGroups : public SmartphoneTest {
 protected:
  // The phone and its samples have to exist before the clients connect and list, which is why the
  // clients are optionals filled in here and not plain members.
  SmartphoneGroups() {
    qvsim::AddSamples(MakePhone("mav-secure", {}, kId), 3, "contacts");
    people_.emplace(kId, CA_CONTENT_CONTACTS);
    groups_.emplace(kId, CA_CONTENT_CALLER_GROUPS);
    contacts_ = people_->List().items;
  }

  // Writes a group with this one contact as its member and commits at once. An empty item makes a
  // new group, a given one is replaced. The check is an EXPECT because ASSERT works only in
  // functions that return void.
  ItemsAnswer Write(const Item& contact, const Item& item = {}) {
    CA_GROUP_MEMBER member{.size = CA_GROUP_MEMBER_SIZE, .inline_id = *contact.id};
    const qvapi::Bstr name(QVTEXT("Chœur"));
    CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE, name.get(), 1, &member};
    EXPECT_EQ(groups_->Write(item, CA_DATA_FORMAT_RECORD, &group), QV_OK);
    return groups_->Commit();
  }

  // The block's and the inline identifier of each member.
  std::vector<std::string> Members(const Item& item, DWORD options = CA_READ_DEFAULT) {
    CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE};
    EXPECT_EQ(groups_->Read(item, options, CA_DATA_FORMAT_RECORD, &group), QV_OK);
    // A member adds two entries, one by way of its pointer and one from its inline identifier.
    // They are copied into strings before the record is released.
    std::vector<std::string> ids;
    for (DWORD i = 0; i < group.member_count; ++i) {
      ids.push_back(Item{.id = *group.members[i].id}.HexId());
      ids.push_back(Item{.id = group.members[i].inline_id}.HexId());
    }
    CAFreeItemData(groups_->connection(), CA_DATA_FORMAT_RECORD, &group);
    return ids;
  }

  // The number cannot become a string, so the braces choose the constructor for a count and a
  // value: two copies of the contact's identifier, which is what Members() gives for a group with
  // that one member.
  std::vector<std::string> Only(size_t contact) { return {2, contacts_.at(contact).HexId()}; }

  std::optional<ContentClient> people_;
  std::optional<ContentClient> groups_;
  std::vector<Item> contacts_;
};

TEST_F(SmartphoneGroups, MembersAreNamedAsThisPhonesContacts) {
  const Item group = Write(contacts_.at(1)).items.at(0);
  EXPECT_EQ(Members(group), Only(1));
  EXPECT_EQ(Members(group, CA_READ_PHONE), Only(1));

  // The write replaces the member list, so contact 1 is gone and not joined by contact 2.
  EXPECT_THAT(Write(contacts_.at(2), group).results(), ElementsAre(QV_OK));
  EXPECT_EQ(Members(group), Only(2));

  // Deleting a contact takes it out of the group as well. The group is listed anew before it is
  // read.
  people_->Delete(contacts_.at(2));
  people_->Commit();
  EXPECT_THAT(Members(groups_->List().items.at(2).ByLocalId()), IsEmpty());

  groups_->Delete(group);
  // The deletion above is only queued while the first group is listed and read as text. One commit
  // then carries out both, and the copy, now third in the list, has contact 0 as its member like
  // the group it was made from.
  groups_->WriteVersit(groups_->ReadVersit(groups_->List().items.at(0)));
  EXPECT_EQ(groups_->Commit().results(), Results(2, QV_OK));
  EXPECT_EQ(Members(groups_->List().items.at(2)), Only(0));
}

TEST_F(SmartphoneGroups, FailuresAreNotHidden) {
  On("ConvertToVersit").Fail(1);
  EXPECT_THAT(Write(contacts_.at(0)).results(), ElementsAre(QV_ERR_REQUEST_FAILED));
  const std::vector<Item> listed = groups_->List().items;
  // The samples' two groups are still the only ones, so the failed conversion stored nothing.
  ASSERT_THAT(listed, SizeIs(2));

  On("DBCMD_READ_ITEM").Fail(QV_ERR_BUSY);
  CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE};
  // A group read with this option reports the database's error, where a contact read turns to the
  // phone, as AReadFallsBackOnTheHandler shows.
  EXPECT_EQ(groups_->Read(listed[0], CA_READ_DATABASE_ONLY, CA_DATA_FORMAT_RECORD, &group),
            QV_ERR_BUSY);
}

}  // namespace
}  // namespace qvtest
