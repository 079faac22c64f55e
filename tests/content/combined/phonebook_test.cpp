#include "peers/ruq_phonebook.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using testing::Contains;
using testing::Pair;
using testing::UnorderedElementsAre;

using Names = std::vector<std::string>;

// Phones whose contacts have no group fields of their own.
struct Model {
  const char* name;
  const char* profile;
  DWORD platform_value;
  bool has_access_handler;

  friend void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }
};

constexpr Model kFeaturePhone{"FeaturePhone", "kel-files", 600, false};
constexpr Model kFeaturePhoneWithHandler{"FeaturePhoneWithHandler", "kel-files", 600, true};
constexpr Model kSmartphone{"Smartphone", "mav-secure", 300, true};

Fields Contact(const std::string& name, const Names& groups = {}) {
  Fields fields = {{CA_FIELD_SUB_TYPE_NAME, name}, {CA_FIELD_SUB_TYPE_NOTE, name}};
  for (const std::string& group : groups)
    fields.push_back({CA_FIELD_SUB_TYPE_CONTACT_GROUP, group});
  return fields;
}

Names ValuesOf(const Fields& fields, DWORD sub_type) {
  Names values;
  for (const Field& field : fields) {
    if (field.sub_type == sub_type) values.push_back(field.value);
  }
  return values;
}

class CombinedPhonebook : public PhoneTest {
 protected:
  // Ann is in Family and Work, Bob in Family, and Cy in no group.
  void Make(const Model& model, const char* type_code = "QX-1") {
    MakePhone(model.profile, {{"platform_value", model.platform_value},
                              {"pim.enabled", model.has_access_handler},
                              {"type_code", type_code}});
    Reopen();
    client_->WriteContact(Contact("Bob", {"Family"}));
    client_->WriteContact(Contact("Ann", {"Family", "Work"}));
    client_->WriteContact(Contact("Cy"));
    const ItemsAnswer added = client_->Commit();
    ASSERT_EQ(added.result, QV_OK);
    ASSERT_THAT(added.results(), ElementsAre(QV_OK, QV_OK, QV_OK));
    bob_ = added.items[0];
    ann_ = added.items[1];
    cy_ = added.items[2];
    Reopen();
  }

  void Reopen() {
    client_.emplace(kDeviceId, CA_CONTENT_PHONEBOOK);
    ASSERT_EQ(client_->List().result, QV_OK);
  }

  Names GroupsOf(const Item& contact) {
    return ValuesOf(client_->ReadContact(contact), CA_FIELD_SUB_TYPE_CONTACT_GROUP);
  }

  // Each group's members, as the plain contents read them from the phone.
  static std::map<std::string, Names> GroupsOnPhone() {
    ContentClient contacts(kDeviceId, CA_CONTENT_CONTACTS);
    ContentClient groups(kDeviceId, CA_CONTENT_CALLER_GROUPS);
    std::map<std::string, std::string> names;
    for (const Item& item : contacts.List().items) {
      names[item.HexId()] = ValuesOf(contacts.ReadContact(item), CA_FIELD_SUB_TYPE_NOTE).at(0);
    }
    std::map<std::string, Names> found;
    for (const Item& item : groups.List().items) {
      CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE};
      EXPECT_EQ(groups.Read(item, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &group), QV_OK);
      Names& members = found[qvapi::ToUtf8(qvapi::ViewOf(group.name))];
      for (const CA_GROUP_MEMBER& member : std::span(group.members, group.member_count)) {
        members.push_back(names[Item{.id = member.inline_id}.HexId()]);
      }
      std::ranges::sort(members);
      CAFreeItemData(groups.connection(), CA_DATA_FORMAT_RECORD, &group);
    }
    return found;
  }

  std::optional<ContentClient> client_;
  Item ann_, bob_, cy_;
};

class CombinedPhonebookOn : public CombinedPhonebook, public testing::WithParamInterface<Model> {
 protected:
  void SetUp() override { Make(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, CombinedPhonebookOn,
                         testing::Values(kFeaturePhone, kFeaturePhoneWithHandler, kSmartphone),
                         testing::PrintToStringParamName());

TEST_P(CombinedPhonebookOn, AContactEndsWithItsGroupsOnceTheyAreListed) {
  EXPECT_THAT(GroupsOf(ann_), ElementsAre("Family", "Work"));
  EXPECT_EQ(client_->ReadContact(ann_).back().value, "Work");
  EXPECT_THAT(client_->ReadVersit(ann_), testing::ContainsRegex("Family.*\\s*.*Work"));
  EXPECT_THAT(GroupsOf(cy_), IsEmpty());

  client_.emplace(kDeviceId, CA_CONTENT_PHONEBOOK);
  EXPECT_THAT(ValuesOf(client_->ReadContact(ann_), CA_FIELD_SUB_TYPE_NOTE), ElementsAre("Ann"));
  EXPECT_THAT(GroupsOf(ann_), IsEmpty());
}

TEST_P(CombinedPhonebookOn, ANewContactJoinsOldAndNewGroupsWithoutACommitRecord) {
  client_->WriteContact(Contact("Dee", {"Work", "Choir", "Choir"}));
  ASSERT_EQ(CACommitOperations(client_->operation(), nullptr), QV_OK);
  EXPECT_THAT(GroupsOnPhone(),
              ElementsAre(Pair("Choir", Names{"Dee"}), Pair("Family", Names{"Ann", "Bob"}),
                          Pair("Work", Names{"Ann", "Dee"})));
}

TEST_P(CombinedPhonebookOn, ARewriteInEitherFormatMovesTheContactBetweenGroups) {
  client_->WriteContact(Contact("Ann", {"Work"}), ann_);
  std::string bob = client_->ReadVersit(bob_);
  client_->WriteVersit(bob.replace(bob.find("Family"), 6, "Work"), bob_);
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK, QV_OK));
  EXPECT_THAT(GroupsOf(bob_), ElementsAre("Work"));
  EXPECT_THAT(GroupsOnPhone(),
              ElementsAre(Pair("Family", IsEmpty()), Pair("Work", Names{"Ann", "Bob"})));
}

TEST_P(CombinedPhonebookOn, OneCommitAddsToAGroupAndDeletesAnotherOfItsMembers) {
  client_->WriteContact(Contact("Cy", {"Family"}), cy_);
  client_->Delete(bob_);
  const ItemsAnswer commit = client_->Commit();
  EXPECT_EQ(commit.result, QV_OK);
  EXPECT_THAT(commit.results(), ElementsAre(QV_OK, QV_OK));
  EXPECT_THAT(ValuesOf(client_->ReadContact(bob_, CA_READ_DATABASE_ONLY), CA_FIELD_SUB_TYPE_NOTE),
              IsEmpty());
  EXPECT_THAT(GroupsOnPhone(), Contains(Pair("Family", Names{"Ann", "Cy"})));

  const CAHANDLE left_open = client_->connection();
  ASSERT_EQ(CAAPI_Terminate(0), QV_OK);
  ASSERT_EQ(CAAPI_Initialize(CAAPI_VERSION, 0), 1u);
  EXPECT_EQ(QVCloseCA(left_open), QV_ERR_INVALID_HANDLE);
}

TEST_P(CombinedPhonebookOn, GroupNamesThatDifferInCaseAreDifferentGroups) {
  client_->WriteContact(Contact("Cy", {"work", "Work"}), cy_);
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(GroupsOnPhone(),
              ElementsAre(Pair("Family", Names{"Ann", "Bob"}), Pair("Work", Names{"Ann", "Cy"}),
                          Pair("work", Names{"Cy"})));
}

// Only records and Versit texts have fields that can carry a group: others are refused at once.
TEST_P(CombinedPhonebookOn, RawDataIsRefusedEitherWay) {
  BYTE bytes[] = {'B', 'E', 'G', 'I', 'N'};
  CA_DATA_RAW raw{CA_DATA_RAW_SIZE, sizeof bytes, bytes};
  EXPECT_EQ(client_->Read(ann_, CA_READ_DEFAULT, CA_DATA_FORMAT_RAW, &raw),
            QV_ERR_INVALID_PARAMETER);

  EXPECT_EQ(client_->Write(ann_, CA_DATA_FORMAT_RAW, &raw), QV_ERR_INVALID_PARAMETER);
  EXPECT_THAT(client_->Commit().results(), IsEmpty());
  EXPECT_THAT(GroupsOf(ann_), ElementsAre("Family", "Work"));
}

// Such a phone keeps a contact's groups in the contact, and the composite stays out of the way:
// the phone itself files the contact in the groups that it names.
TEST_F(CombinedPhonebook, WhereContactsHoldTheirGroupsNoCallerGroupIsWritten) {
  MakePhone(kSmartphone.profile, {{"platform_value", 3000}, {"pim.enabled", true}});
  Reopen();
  qvsim::ClearJournal();
  client_->WriteContact(Contact("Dee", {"Choir"}));
  const ItemsAnswer added = client_->Commit();
  ASSERT_THAT(added.results(), ElementsAre(QV_OK));
  EXPECT_THAT(qvsim::Journal("RunOperation"), SizeIs(1));
  EXPECT_THAT(GroupsOf(added.items[0]), ElementsAre("Choir"));
  EXPECT_THAT(GroupsOnPhone(), ElementsAre(Pair("Choir", Names{"Dee"})));
}

TEST_P(CombinedPhonebookOn, WithoutItsCallerGroupsItIsAPlainPhonebook) {
  On("DBCMD_OPEN_DATABASE").Nth(2).Fail(QV_ERR_BUSY);  // The second is the caller groups'.
  Reopen();
  EXPECT_THAT(GroupsOf(ann_), IsEmpty());
  client_->WriteContact(Contact("Cy", {"Choir"}), cy_);
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(GroupsOnPhone(),
              ElementsAre(Pair("Family", Names{"Ann", "Bob"}), Pair("Work", Names{"Ann"})));
}

TEST_F(CombinedPhonebook, ARefusedGroupIsReportedAndCanBeTriedAgain) {
  Make(kFeaturePhone);
  On("RUQ_MSG_PB_WRITE_GROUP").Fail(RUQ_PB_STATUS_GROUPS_FULL);
  client_->WriteContact(Contact("Cy", {"Choir", "Work"}), cy_);
  EXPECT_EQ(client_->Commit().result, QV_ERR_GROUP_LIMIT);
  EXPECT_THAT(GroupsOf(cy_), ElementsAre("Work"));

  client_->WriteContact(Contact("Cy", {"Choir", "Work"}), cy_);
  EXPECT_EQ(client_->Commit().result, QV_OK);
  EXPECT_THAT(GroupsOnPhone(), Contains(Pair("Choir", Names{"Cy"})));
}

TEST_F(CombinedPhonebook, ACommitThatEndsEarlyLeavesNoGroupsToTheNext) {
  Make(kFeaturePhone);
  On("RUQ_MSG_PB_WRITE_ENTRY").Nth(2).Fail(RUQ_PB_STATUS_FULL);
  client_->WriteContact(Contact("Dee", {"Choir"}));
  client_->WriteContact(Contact("Eve", {"Choir"}));
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_OK, QV_ERR_DEVICE_MEMORY_LOW));

  client_->WriteContact(Contact("Flo", {"Work"}));
  EXPECT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(GroupsOnPhone(),
              ElementsAre(Pair("Family", Names{"Ann", "Bob"}), Pair("Work", Names{"Ann", "Flo"})));
}

// Such a phone would keep a number that a rewrite merely leaves out.
TEST_F(CombinedPhonebook, SomePhonesAreSentAnEmptyFieldForEachThatWasRemoved) {
  Make(kSmartphone, "QM-71");
  const Field mobile{CA_FIELD_SUB_TYPE_MOBILE, "111"}, fax{CA_FIELD_SUB_TYPE_FAX, "222"};
  const Field work{CA_FIELD_SUB_TYPE_MOBILE_WORK, "333"};
  client_->WriteContact({mobile, fax, work}, cy_);
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK));

  client_->WriteContact({work, mobile}, cy_);
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(client_->ReadContact(cy_, CA_READ_PHONE),
              UnorderedElementsAre(work, mobile, Field{CA_FIELD_SUB_TYPE_FAX, ""},
                                   Field{CA_FIELD_SUB_TYPE_NOTE, ""}));
}

TEST_P(CombinedPhonebookOn, TheListingsByIdentifierGiveTheContactsTheirGroupsToo) {
  client_.emplace(kDeviceId, CA_CONTENT_PHONEBOOK, /*list_folders=*/false);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo2(client_->connection(), CA_LIST_DEFAULT, &root), QV_OK);
  CA_ID_LIST list{CA_ID_LIST_SIZE};
  EXPECT_EQ(CAGetIDList2(client_->connection(), root.id, CA_LIST_DEFAULT, &list), QV_OK);
  EXPECT_EQ(list.count, 3u);
  CAFreeIdListStructure(&list);
  CAFreeFolderInfoStructure(&root);
  EXPECT_THAT(GroupsOf(ann_), ElementsAre("Family", "Work"));
  EXPECT_THAT(GroupsOf(bob_), ElementsAre("Family"));
}

}  // namespace
}  // namespace qvtest
