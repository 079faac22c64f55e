// A message of several segments that the phone refuses part-way leaves no fragment behind, or says
// that a part stays.
#include "tests/support/content_client.h"
#include "tests/support/item_count.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

constexpr DWORD kReceived =
    CA_MESSAGE_TYPE_DELIVER | CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_BODY_TEXT | CA_MESSAGE_STATE_READ;

struct Phone {
  const char* profile;
  const WCHAR* id;
  const char* write;   // The call that writes one segment.
  const char* remove;  // The call that takes one away again.
};
constexpr Phone kPhones[] = {
    {"kel-files", QVTEXT("111111111111111"), "VEXUWriteFile", "VEXUDeleteFile"},
    {"kel-messages", QVTEXT("222222222222222"), "RUQ_MSG_SMS_WRITE", "RUQ_MSG_SMS_DELETE"}};

class SmsFragmentTest : public PhoneTest {
 protected:
  // Commits a message of three segments into the inbox, and answers its entry's result.
  static QVRESULT WriteLongMessage(const WCHAR* id) {
    ContentClient client(id, CA_CONTENT_SMS);
    MessageRecord message(kReceived, String(400, 'a'), QVTEXT("+358501234567"));
    const QVRESULT buffered =
        client.Write({CA_MESSAGE_FOLDER_INBOX}, CA_DATA_FORMAT_RECORD, message.get());
    if (QV_FAILED(buffered)) return buffered;
    const ItemsAnswer committed = client.Commit();
    return committed.items.empty() ? QV_ERR_FAILED : committed.items[0].result;
  }

  // The inbox's messages, each as the length of its text.
  static std::vector<size_t> Inbox(const WCHAR* id) {
    ContentClient client(id, CA_CONTENT_SMS);
    std::vector<size_t> lengths;
    for (const Item& item : client.List(CA_MESSAGE_FOLDER_INBOX).items) {
      CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &message), QV_OK);
      lengths.push_back(message.length / sizeof(WCHAR));
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
    }
    return lengths;
  }
};

// Item 7 of issue 30.
TEST_F(SmsFragmentTest, AMessageRefusedPartWayLeavesNoFragment) {
  for (const Phone& phone : kPhones) {
    SCOPED_TRACE(phone.profile);
    MakePhone(phone.profile, {}, phone.id);
    ASSERT_EQ(WriteLongMessage(phone.id), QV_OK);
    const std::vector<size_t> before = Inbox(phone.id);
    ASSERT_EQ(before, std::vector<size_t>{400});

    On(phone.write).Nth(2).Fail(QV_ERR_FAILED);
    EXPECT_TRUE(QV_FAILED(WriteLongMessage(phone.id)));
    qvsim::ClearRules();
    EXPECT_EQ(Inbox(phone.id), before) << "A fragment stayed.";

    // A phone that keeps what was written says so in the entry's result.
    On(phone.write).Nth(2).Fail(QV_ERR_FAILED);
    On(phone.remove).Always().Fail(QV_ERR_ACCESS_DENIED);
    EXPECT_EQ(WriteLongMessage(phone.id), QV_ERR_PARTLY_WRITTEN);
    qvsim::ClearRules();
  }
}

}  // namespace
}  // namespace qvtest
