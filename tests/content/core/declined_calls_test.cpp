// Calls that every content takes in but has nothing to do for: a folder's details, which no phone
// keeps for us, and the write of a single field, which no content checks and so none buffers.
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

struct Phone {
  const char* profile;
  QVRESULT details;  // What CAGetFolderDetails answers for the calendar.

  friend void PrintTo(const Phone& phone, std::ostream* out) { *out << phone.profile; }
};

class DeclinedCalls : public PhoneTest, public testing::WithParamInterface<Phone> {
 protected:
  void SetUp() override { MakePhone(GetParam().profile); }
};

INSTANTIATE_TEST_SUITE_P(, DeclinedCalls,
                         testing::Values(Phone{"kel-messages", QV_OK},
                                         Phone{"mav-secure", QV_ERR_DEVICE_NOT_SUPPORTED}),
                         [](const auto& info) {
                           std::string name = info.param.profile;
                           std::erase(name, '-');
                           return name;
                         });

TEST_P(DeclinedCalls, AFolderHasNoDetailsToGive) {
  ContentClient client(kDeviceId, CA_CONTENT_CALENDAR, /*list_folders=*/false);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo2(client.connection(), CA_LIST_DEFAULT, &root), QV_OK);
  CA_FOLDER_DETAILS details{CA_FOLDER_DETAILS_SIZE};
  EXPECT_EQ(CAGetFolderDetails(client.connection(), root.id, root.folder_id, CA_FOLDER_DETAILS_ALL,
                               &details),
            GetParam().details);
  EXPECT_EQ(details.flags, 0u);
  EXPECT_EQ(details.colour, nullptr);
  EXPECT_EQ(details.owner, nullptr);
  EXPECT_EQ(CAGetFolderDetails(client.connection(), root.id, root.folder_id, 0, &details),
            QV_ERR_INVALID_PARAMETER);
  CAFreeFolderDetailsStructure(&details);
  CAFreeFolderInfoStructure(&root);
}

TEST_P(DeclinedCalls, AFieldWriteIsRefusedAndLeavesTheContactAsItWas) {
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  const Fields kept = {{CA_FIELD_SUB_TYPE_NAME, "Ann"}};
  ASSERT_EQ(client.WriteContact(kept), QV_OK);
  ASSERT_EQ(client.Commit().result, QV_OK);
  const Item item = client.List().items.at(0);

  ContactRecord values({});
  const CA_FIELD_DATA number = values.FieldRecord({CA_FIELD_SUB_TYPE_TEL, "123"});
  CA_ID_LIST_ENTRY entry = item.Entry();
  EXPECT_EQ(CAWriteField(client.operation(), &entry, 0, &number), QV_ERR_NOT_SUPPORTED);
  const ItemsAnswer committed = client.Commit();
  EXPECT_EQ(committed.result, QV_OK);
  EXPECT_TRUE(committed.items.empty());
  EXPECT_EQ(client.ReadContact(item, CA_READ_PHONE), kept);
}

}  // namespace
}  // namespace qvtest
