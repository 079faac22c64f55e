// The times of received messages that a PC in another zone writes.
#include "platform/posix/testing.h"
#include "tests/content/kel/messages/sms_requests_fixture.h"

namespace qvtest {
namespace {

TEST_F(SmsRequestsTest, AReceivedMessageKeepsItsTimeInEveryZone) {
  qvapi::posix::SetTimeZone({.Bias = 300});  // Five hours west, without daylight saving.
  Make();
  ContentClient client(kId, CA_CONTENT_SMS);
  CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
  ASSERT_EQ(CACreateFolder(client.operation(), &folder, QVTEXT("predefuserfolders\\Work")), QV_OK);
  const CA_DATA_DATE noon{CA_DATA_DATE_SIZE, 2010, 5, 1, 12, 0, 0};
  MessageRecord message(CA_MESSAGE_TYPE_DELIVER | CA_MESSAGE_STATE_READ | CA_MESSAGE_CODING_GSM7 |
                            CA_MESSAGE_BODY_TEXT,
                        QVTEXT("hello"), QVTEXT("+4912345"), noon);
  ASSERT_EQ(Write(client, {folder.item_id}, message), QV_OK);
  ASSERT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK));
  ASSERT_EQ(message.get()->date.hour, 12);  // The caller's record is left as it was.

  const std::vector<qvsim::Call> written = qvsim::Journal("RUQ_MSG_SMS_WRITE");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Number("folder"), 6u);
  EXPECT_EQ(written[0].Data("time_stamp"),
            (qvsim::Bytes{0x01, 0x50, 0x10, 0x70, 0x00, 0x00, 0x0A}));

  ContentClient reader(kId, CA_CONTENT_SMS);
  const ItemsAnswer listed = reader.List(0xFF06);
  ASSERT_EQ(listed.items.size(), 1u);
  const ReadMessage read = Read(reader, listed.items[0]);
  EXPECT_EQ(std::tie(read.date.year, read.date.month, read.date.day, read.date.hour,
                     read.date.minute, read.date.second),
            std::make_tuple(2010, 5, 1, 12, 0, 0));
  EXPECT_EQ(read.date.zone_offset, -300);
  EXPECT_EQ(read.date.period_offset, 0);
}

}  // namespace
}  // namespace qvtest
