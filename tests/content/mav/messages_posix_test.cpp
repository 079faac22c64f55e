// Smartphone messages that depend on the library's clock, which only the Linux build shares with
// the tests.
#include "tests/content/mav/messages_fixture.h"

namespace qvtest {
namespace {

using SmartphoneMessages = SmartphoneMessagesTest;

TEST_F(SmartphoneMessages, AnMmsWithoutADateInItsHeaderIsDatedNow) {
  Make();
  clock_.SetNow(UtcTime(2011, 2, 3, 4, 5, 6));
  const Bytes undated[] = {
      {0x8C, 0x80, 0x97, 'a', '@', 'b', 0x00, 0x84, 0xA3},  // A header without a date.
      {0x01, 0x02, 0x03},                                   // No header at all.
  };
  for (const Bytes& pdu : undated) mms().Put(QVTEXT("Drafts"), pdu);
  ContentClient client(kId, CA_CONTENT_MMS);
  Refreshed(client);
  const ItemsAnswer drafts = client.List(CA_MESSAGE_FOLDER_DRAFTS);
  ASSERT_THAT(drafts.items, SizeIs(2));
  for (size_t i = 0; i < 2; ++i) {
    const MmsRead read = ReadMms(client, drafts.items[i], CA_READ_WITHOUT_DETAILS);
    EXPECT_EQ(read.result, QV_OK);
    EXPECT_EQ(read.date, "2011-2-3 4:5:6");
    EXPECT_EQ(read.pdu, undated[i]);
    EXPECT_EQ(read.addresses.size(), i == 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace qvtest
