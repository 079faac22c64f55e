#include "tests/content/kel/phonebook_fixture.h"

namespace qvtest {
namespace {

using testing::Each;

constexpr char kAddField[] = "RUQ_MSG_PB_ADD_FIELD";

// Unique ids. The first two differ only above their low 16 bits.
constexpr DWORD kAnn = 0x10021, kBob = 0x21, kCy = 0x22;

class KelGroupsTest : public PhonebookTest {
 protected:
  // "Family" has a picture, and Ann and Bob as members.
  KelGroupsTest() {
    Make(kByUniqueId);
    AddContact(QVTEXT("Family"), {{picture_ = book().AddFile({})}, RUQ_PB_MEMORY_GROUPS, 4, 1});
    const qvsim::PhonebookField member{.code = RUQ_PB_FIELD_GROUP, .number = 4};
    AddContact(QVTEXT("Ann"), {.fields = {member}, .unique_id = kAnn});
    AddContact(QVTEXT("Bob"), {.fields = {member}, .unique_id = kBob});
    AddContact(QVTEXT("Cy"), {.unique_id = kCy});
    client_.emplace(kId, CA_CONTENT_CALLER_GROUPS);
    family_ = client_->List().items.at(0);
    qvsim::ClearJournal();
  }

  CA_ITEM_ID ContactId(DWORD unique_id) const {
    CA_ITEM_ID id{family_.id->device_key, CA_CONTENT_CONTACTS};
    for (int i = 0; i < 4; ++i) id.uid[7 - i] = static_cast<BYTE>(unique_id >> 8 * i);
    return id;
  }

  Item Store(StringView name, const std::vector<DWORD>& contacts, const Item& item = {}) {
    std::vector<CA_GROUP_MEMBER> members;
    for (const DWORD contact : contacts) {
      members.push_back({.size = CA_GROUP_MEMBER_SIZE, .inline_id = ContactId(contact)});
    }
    const qvapi::Bstr text(name);
    CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE, text.get(),
                               static_cast<DWORD>(members.size()), members.data()};
    EXPECT_EQ(client_->Write(item, CA_DATA_FORMAT_RECORD, &group), QV_OK);
    return client_->Commit().items.at(0);
  }

  // The name, then each member's identifier.
  std::vector<std::string> Read(const Item& item, DWORD options) {
    CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE};
    if (client_->Read(item, options, CA_DATA_FORMAT_RECORD, &group) != QV_OK) return {};
    std::vector<std::string> parts = {qvapi::ToUtf8(qvapi::ViewOf(group.name))};
    for (const CA_GROUP_MEMBER& member : std::span(group.members, group.member_count)) {
      parts.push_back(Item{.id = *member.id}.HexId());
      EXPECT_EQ(Item{.id = member.inline_id}.HexId(), parts.back());
    }
    CAFreeItemData(client_->connection(), CA_DATA_FORMAT_RECORD, &group);
    return parts;
  }

  std::vector<DWORD> Members(DWORD number) {
    std::vector<DWORD> ids;
    for (const RUQ_PB_MEMBER& member : book().Members(number)) ids.push_back(member.unique_id);
    return ids;
  }

  qvsim::PhonebookField picture_;
  std::optional<ContentClient> client_;
  Item family_;
};

TEST_F(KelGroupsTest, AGroupNamesItsMembersAsContacts) {
  EXPECT_EQ(family_.HexId(), "18 05 00 00 08 00 00 00 00 00 00 00 00 00 00 04");
  for (const DWORD options : {CA_READ_DATABASE_ONLY, CA_READ_PHONE}) {
    EXPECT_THAT(Read(family_.ByLocalId(), options),
                ElementsAre("Family", "18 05 00 00 01 00 00 00 00 00 00 00 00 01 00 21",
                            "18 05 00 00 01 00 00 00 00 00 00 00 00 00 00 21"));
  }
}

TEST_F(KelGroupsTest, ARewriteKeepsThePictureAndTouchesOnlyTheMembersThatChange) {
  EXPECT_EQ(Store(QVTEXT("Kin"), {kBob, kCy, kCy}, family_).result, QV_OK);
  EXPECT_THAT(Requests(), ElementsAre("READ_GROUP", "LIST_GROUP_MEMBERS", "WRITE_GROUP",
                                      "DELETE_FIELD", "ADD_FIELD"));
  EXPECT_THAT(Members(4), ElementsAre(kBob, kCy));
  EXPECT_THAT(Names(RUQ_PB_MEMORY_GROUPS), ElementsAre("Kin"));
  EXPECT_EQ(book().At(RUQ_PB_MEMORY_GROUPS, 4)->Field(RUQ_PB_FIELD_PICTURE)->number,
            picture_.number);
  EXPECT_EQ(Read(family_, CA_READ_DATABASE_ONLY).at(0), "Kin");
}

TEST_F(KelGroupsTest, ANewGroupNeedsANameOfItsOwnAndRoomOnThePhone) {
  EXPECT_EQ(Store(QVTEXT("Family"), {kCy}).result, QV_ERR_GROUP_EXISTS);
  EXPECT_THAT(Journal("RUQ_MSG_PB_WRITE_GROUP"), IsEmpty());

  const Item added = Store(QVTEXT("family"), {kAnn, kCy});
  EXPECT_EQ(added.HexId(), "18 05 00 00 08 00 00 00 00 00 00 00 00 00 00 05");
  EXPECT_THAT(Members(5), ElementsAre(kAnn, kCy));

  // A rename is no new group, so the phone is the one to refuse a name that is taken.
  EXPECT_EQ(Store(QVTEXT("Family"), {kAnn, kCy}, added).result, QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(book().At(RUQ_PB_MEMORY_GROUPS, 5)->Field(RUQ_PB_FIELD_NAME)->text, QVTEXT("family"));

  On("RUQ_MSG_PB_WRITE_GROUP").Fail(RUQ_PB_STATUS_GROUPS_FULL);
  EXPECT_EQ(Store(QVTEXT("Work"), {}).result, QV_ERR_GROUP_LIMIT);
}

TEST_F(KelGroupsTest, ABusyPhoneIsAskedFiveTimesMore) {
  On(kAddField).Times(5).Fail(RUQ_PB_STATUS_BUSY);
  EXPECT_EQ(Store(QVTEXT("Work"), {kCy}).result, QV_OK);

  qvsim::ClearJournal();
  On(kAddField).Always().Fail(RUQ_PB_STATUS_BUSY);
  EXPECT_EQ(Store(QVTEXT("Play"), {kAnn, kCy}).result, QV_ERR_DEVICE_BLOCKED);
  EXPECT_THAT(Journal(kAddField), SizeIs(6));
  EXPECT_THAT(clock_.pauses(), testing::AllOf(SizeIs(10), Each(500)));
}

TEST_F(KelGroupsTest, OnlyAReadFromThePhoneNeedsAnEmptyRecord) {
  CA_DATA_CALLER_GROUP group{.size = CA_DATA_CALLER_GROUP_SIZE, .member_count = 7};
  EXPECT_EQ(client_->Read(family_, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &group),
            QV_ERR_INVALID_PARAMETER);
  ASSERT_EQ(client_->Read(family_, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &group), QV_OK);
  EXPECT_EQ(group.member_count, 2);
  CAFreeItemData(client_->connection(), CA_DATA_FORMAT_RECORD, &group);
}

TEST_F(KelGroupsTest, AGroupTravelsAsAVersitText) {
  const std::string text = client_->ReadVersit(family_, CA_READ_PHONE);
  client_->Delete(family_.ByLocalId());
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(Members(4), IsEmpty());

  // The phone answers for a group that it lacks, but the database must not get it back.
  EXPECT_THAT(Read(family_, CA_READ_PHONE), ElementsAre(""));
  EXPECT_THAT(Read(family_, CA_READ_DATABASE_ONLY), IsEmpty());
  EXPECT_THAT(client_->List().items, IsEmpty());

  ASSERT_EQ(client_->WriteVersit(text), QV_OK);
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(Members(1), ElementsAre(kAnn, kBob));
}

TEST_F(KelGroupsTest, ACancelledListingDoesNotCancelTheNextNewGroup) {
  struct Canceller final : ICANotify {
    QVRESULT QVCALL Notify(DWORD, DWORD, CA_ID_LIST_ENTRY*) override { return QV_ERR_CANCELLED; }
  } canceller;
  ASSERT_EQ(CARegisterNotifyIF(client_->connection(), CA_REGISTER, &canceller), QV_OK);

  // The listener answers on a thread of its own, so the phone has groups until it has.
  phone(kId).Set({{"phonebook.groups.capacity", 60'000}});
  On("RUQ_MSG_PB_READ_GROUP").With("mode", RUQ_PB_READ_LAST).Fail(RUQ_PB_STATUS_BUSY);
  int added = 0;  // A phone takes no second group of a name.
  On("RUQ_MSG_PB_READ_GROUP").With("mode", RUQ_PB_READ_NEXT).Always().Run([&](auto&) {
    const String name = QVTEXT("More ") + qvapi::FromUtf8(std::to_string(++added));
    AddContact(name.c_str(), {.memory = RUQ_PB_MEMORY_GROUPS});
  });
  EXPECT_EQ(client_->List().result, QV_ERR_CANCELLED);

  qvsim::ClearRules();
  CARegisterNotifyIF(client_->connection(), CA_UNREGISTER, &canceller);
  EXPECT_EQ(Store(QVTEXT("Work"), {}).result, QV_OK);
}

}  // namespace
}  // namespace qvtest
