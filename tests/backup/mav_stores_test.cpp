// The ready-made smartphones back their real stores up.
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

using testing::ElementsAre;

class MavStoresTest : public BackupTest, public testing::WithParamInterface<const char*> {
 protected:
  MavStoresTest() { CAAPI_Initialize(CAAPI_VERSION, 0); }
  ~MavStoresTest() override { CAAPI_Terminate(0); }

  static std::vector<Fields> ContactsOf(const WCHAR* device_id) {
    ContentClient client(device_id, CA_CONTENT_CONTACTS);
    std::vector<Fields> contacts;
    for (const Item& item : client.List().items) contacts.push_back(client.ReadContact(item));
    return contacts;
  }
};

TEST_P(MavStoresTest, AnEmptyPhoneGetsTheContactsAndIsToldSo) {
  OpenNewPhone(GetParam());
  qvsim::AddSamples(phone(), 12);
  PutPhoneFile(R"(C:\System\Data\Agenda\Calendar)", "entries");
  PutPhoneFile(R"(C:\System\Mail\1)", "message");
  PutPhoneFile(R"(C:\System\Data\Bookmarks.db)", "bookmarks");
  PutPhoneFile(R"(C:\System\Settings\1)", "settings");
  ASSERT_EQ(BackUpPlatform(0x1F), QV_OK);

  OpenNewPhone(GetParam(), {}, kOtherDeviceId);
  qvsim::ClearJournal();
  ASSERT_EQ(RestorePlatform(0x1F), QV_OK);
  std::vector<uint64_t> kinds;
  for (const qvsim::Call& call : qvsim::Journal("GetDataStoreHandler")) {
    kinds.push_back(call.Number("content"));
  }
  if (GetParam() == std::string("mav-list")) {
    EXPECT_THAT(kinds, ElementsAre(1, 128, 2, 8, 16, 32, 4));
  } else {
    EXPECT_THAT(kinds, ElementsAre(1, 128, 2, 4, 8, 16, 32));
  }
  EXPECT_EQ(qvsim::Journal("Refresh").at(0).Number("content"), 1u);

  const std::vector<Fields> contacts = ContactsOf(kDeviceId);
  EXPECT_EQ(contacts.size(), 12u);
  EXPECT_EQ(ContactsOf(kOtherDeviceId), contacts);
}

INSTANTIATE_TEST_SUITE_P(, MavStoresTest, testing::Values("mav-list", "mav-secure"));

}  // namespace
}  // namespace qvtest
