// What a feature phone's groups go through under the combined phonebook.
#include "tests/content/kel/phonebook_fixture.h"

namespace qvtest {
namespace {

class KelCombinedTest : public PhonebookTest {
 protected:
  KelCombinedTest() {
    Make(kByUniqueId, {{"pim.enabled", 0}});  // So that the contacts go by messages too.
    Reopen(CA_LIST_DEFAULT);
  }

  void Reopen(DWORD list_options) {
    client_.emplace(kId, CA_CONTENT_PHONEBOOK);
    EXPECT_EQ(client_->List(0, list_options).result, QV_OK);
  }

  ItemsAnswer StoreInChoir(std::string name, const Item& item = {}) {
    client_->WriteContact(
        {{CA_FIELD_SUB_TYPE_NAME, std::move(name)}, {CA_FIELD_SUB_TYPE_CONTACT_GROUP, "Choir"}},
        item);
    return client_->Commit();
  }

  std::optional<ContentClient> client_;
};

TEST_F(KelCombinedTest, ADeletedMemberDoesNotComeBackFromTheDatabase) {
  const Item ann = StoreInChoir("Ann").items.at(0);
  StoreInChoir("Bob");
  client_->Delete(ann);
  ASSERT_THAT(client_->Commit().results(), ElementsAre(QV_OK));

  Reopen(CA_LIST_DATABASE_FIRST);
  EXPECT_EQ(StoreInChoir("Cy").result, QV_OK);
  EXPECT_THAT(book().Members(1), SizeIs(2));
}

TEST_F(KelCombinedTest, ANewGroupWhoseMemberWasRefusedCanBeFilledLater) {
  On("RUQ_MSG_PB_ADD_FIELD").Fail(RUQ_PB_STATUS_BAD_FIELD);
  const ItemsAnswer refused = StoreInChoir("Ann");
  EXPECT_EQ(refused.result, QV_ERR_INVALID_PARAMETER);
  ASSERT_THAT(refused.results(), ElementsAre(QV_OK));
  EXPECT_EQ(client_->ReadContact(refused.items[0]), Named("Ann"));

  EXPECT_EQ(StoreInChoir("Ann", refused.items[0]).result, QV_OK);
  EXPECT_THAT(Names(RUQ_PB_MEMORY_GROUPS), ElementsAre("Choir"));
  EXPECT_THAT(book().Members(1), SizeIs(1));
}

}  // namespace
}  // namespace qvtest
