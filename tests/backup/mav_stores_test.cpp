// The ready-made smartphones back their real stores up.
#include "simulator/core/pim/files.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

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

  // Of each SMS, its folder and its vMessage.
  static std::vector<std::string> MessagesOf(const WCHAR* device_id) {
    ContentClient client(device_id, CA_CONTENT_SMS, /*list_folders=*/false);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    CAGetFolderInfo2(client.connection(), CA_LIST_PHONE, &root);
    CAFreeFolderInfoStructure(&root);
    std::vector<std::string> messages;
    for (const DWORD folder : {CA_MESSAGE_FOLDER_INBOX, CA_MESSAGE_FOLDER_SENT, 0xFF01u}) {
      for (const Item& item : client.List(folder).items) {
        messages.push_back(std::to_string(folder) + " " + client.ReadVersit(item, CA_READ_PHONE));
      }
    }
    return messages;
  }

  // The phone's texts, in the order of the listing.
  static std::vector<std::string> TextsOf(const WCHAR* device_id, DWORD content) {
    ContentClient client(device_id, content);
    std::vector<std::string> texts;
    for (const Item& item : client.List().items) {
      if (content == CA_CONTENT_CALENDAR) {
        texts.push_back(client.ReadVersit(item, CA_READ_PHONE));
        continue;
      }
      CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &note), QV_OK);
      texts.push_back(qvapi::ToUtf8(qvapi::ViewOf(note.text)));
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &note);
    }
    return texts;
  }
};

TEST_P(MavStoresTest, AnEmptyPhoneGetsTheMessagesInTheirFolders) {
  OpenNewPhone(GetParam());
  qvsim::AddSamples(phone(), 8, "sms");
  ASSERT_EQ(BackUpPlatform(kAllPlatformContents), QV_OK);
  OpenNewPhone(GetParam(), {}, kOtherDeviceId);
  ASSERT_EQ(RestorePlatform(kAllPlatformContents), QV_OK);

  const std::vector<std::string> messages = MessagesOf(kDeviceId);
  EXPECT_EQ(messages.size(), 8u);
  EXPECT_EQ(MessagesOf(kOtherDeviceId), messages);
}

TEST_P(MavStoresTest, AnEmptyPhoneGetsTheStoresAndIsToldSo) {
  OpenNewPhone(GetParam());
  qvsim::AddSamples(phone(), 12);
  PutPhoneFile(R"(C:\System\Mail\1)", "message");
  PutPhoneFile(R"(C:\System\Data\Bookmarks.db)", "bookmarks");
  PutPhoneFile(R"(C:\System\Settings\1)", "settings");
  ASSERT_EQ(BackUpPlatform(kAllPlatformContents), QV_OK);

  OpenNewPhone(GetParam(), {}, kOtherDeviceId);
  qvsim::ClearJournal();
  ASSERT_EQ(RestorePlatform(kAllPlatformContents), QV_OK);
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
  for (const DWORD content : {CA_CONTENT_CALENDAR, CA_CONTENT_NOTES}) {
    const std::vector<std::string> texts = TextsOf(kDeviceId, content);
    EXPECT_EQ(texts.size(), 12u);
    EXPECT_EQ(TextsOf(kOtherDeviceId, content), texts) << content;
  }
}

// The phone's handler sees what its own restore brought: the playlists and albums of the device
// image reach the phone database at once, so a listing of the database has them too.
TEST_P(MavStoresTest, AContentOpenedBeforeARestoreListsWhatItBrought) {
  OpenNewPhone(GetParam());
  qvsim::AddSamples(phone(), 6, "files");
  const DWORD contents = kAllPlatformContents | DE_CONTENT_DEVICE_IMAGE;
  ASSERT_EQ(BackUpPlatform(contents), QV_OK);
  OpenNewPhone(GetParam(), {}, kOtherDeviceId);
  ContentClient client(kOtherDeviceId, CA_CONTENT_FILES);
  const auto listed = [&](DWORD options) {
    return client.List(qvsim::SmartphoneFiles::kPlaylists, options).items.size() +
           client.List(qvsim::SmartphoneFiles::kAlbums, options).items.size();
  };
  ASSERT_EQ(listed(CA_LIST_DEFAULT), 0u);

  ASSERT_EQ(RestorePlatform(contents), QV_OK);
  ASSERT_EQ(phone(kOtherDeviceId).Store<qvsim::SmartphoneFiles>().Items().size(), 6u);
  EXPECT_EQ(listed(CA_LIST_DATABASE_FIRST), 6u);
  EXPECT_EQ(listed(CA_LIST_DATABASE_ONLY), 6u);
}

INSTANTIATE_TEST_SUITE_P(, MavStoresTest, testing::Values("mav-list", "mav-secure"));

}  // namespace
}  // namespace qvtest
