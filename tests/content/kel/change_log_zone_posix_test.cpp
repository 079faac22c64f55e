// The zone offsets that the change log gives each entry's date.
#include "platform/posix/testing.h"
#include "tests/content/kel/phonebook_fixture.h"

namespace qvtest {
namespace {

// No offset in winter, and an hour of daylight time from the last Sunday of March to that of
// October.
constexpr TIME_ZONE_INFORMATION kLondon = {
    .StandardDate = {.wMonth = 10, .wDay = 5, .wHour = 2},
    .DaylightDate = {.wMonth = 3, .wDay = 5, .wHour = 1},
    .DaylightBias = -60,
};

class ChangeLogZoneTest : public PhonebookTest {
 protected:
  ChangeLogZoneTest() { qvapi::posix::SetTimeZone(kLondon); }
};

// A zone without offsets in winter gives a winter entry none; the summer one after it is worked
// out for its own date.
TEST_F(ChangeLogZoneTest, AnEntryWithoutOffsetsLeavesTheNextItsOwn) {
  Make(kByLocation);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  clock_.SetNow(UtcTime(2025, 1, 15, 12));
  ASSERT_EQ(client.WriteContact(Named("Ann")), QV_OK);
  const Item item = client.Commit().items.at(0);
  clock_.SetNow(UtcTime(2025, 7, 15, 12));
  ASSERT_EQ(client.WriteContact(Named("Anne"), item), QV_OK);
  client.Commit();

  CACHANGELOGHANDLE reader = nullptr;
  ASSERT_EQ(CAChangeLogReadBegin(client.connection(), 0, {}, &reader), QV_OK);
  std::vector<std::pair<int, int>> months_and_offsets;
  CA_CHANGE_LOG_ITEM change{CA_CHANGE_LOG_ITEM_SIZE};
  while (CAChangeLogReadNext(reader, &change) == QV_OK) {
    EXPECT_EQ(change.time.zone_offset, 0);
    months_and_offsets.emplace_back(change.time.month, change.time.period_offset);
    CAFreeChangeLogItem(reader, &change);
  }
  EXPECT_THAT(months_and_offsets, ElementsAre(std::pair(1, 0), std::pair(7, 60)));
  FILETIME next{};
  CAChangeLogReadEnd(reader, &next);
}

}  // namespace
}  // namespace qvtest
