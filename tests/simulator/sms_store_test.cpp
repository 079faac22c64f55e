// The simulator's store of short messages, as its own code reads the segments.
#include "simulator/core/samples.h"
#include "simulator/core/sms/store.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvsim;

using SmsStoreTest = PhoneTest;

QVRESULT Refusal(const std::function<void()>& action) { return Answer(action); }

SmsSegment Received(StringView text, Bytes header = {}) {
  const UserData data = EncodeText(text, header);
  return {.first_octet = header.empty() ? RUQ_SMS_SINGLE : RUQ_SMS_CONCATENATED,
          .scheme = data.scheme,
          .user_data_length = data.length,
          .user_data = data.data};
}

TEST_F(SmsStoreTest, ReusesTheLocationsOfDeletedSegments) {
  SmsStore& store = SmsStoreOf(MakePhone("kel-messages"));
  EXPECT_EQ(store.Put(Received(QVTEXT("a"))), 1);
  EXPECT_EQ(store.Put(Received(QVTEXT("b"))), 2);
  EXPECT_EQ(store.Put(Received(QVTEXT("c"))), 3);
  EXPECT_TRUE(store.Delete(RUQ_SMS_FOLDER_INBOX, 2));
  EXPECT_FALSE(store.Delete(RUQ_SMS_FOLDER_INBOX, 2));
  EXPECT_EQ(store.Put(Received(QVTEXT("d"))), 2);
  EXPECT_THAT(store.Locations(RUQ_SMS_FOLDER_INBOX), ElementsAre(1, 3, 2));
  EXPECT_EQ(Refusal([&] { store.Locations(9); }), RUQ_SMS_STATUS_NO_FOLDER);
}

TEST_F(SmsStoreTest, ReadsTheConcatenationFromTheHeader) {
  SmsStore& store = SmsStoreOf(MakePhone("kel-messages"));
  const Bytes eight_bit = {5, 0, 3, 0x2A, 3, 2};
  const Bytes sixteen_bit = {6, 8, 4, 0x01, 0x2A, 2, 1};
  const WORD first = store.Put(Received(QVTEXT("part"), eight_bit));
  const WORD second = store.Put(Received(QVTEXT("Grüße"), sixteen_bit));
  const auto concatenation = [&](WORD location) {
    const SmsConcatenation read = *store.At(RUQ_SMS_FOLDER_INBOX, location)->Concatenation();
    return std::to_string(read.reference) + "/" + std::to_string(read.count) + "/" +
           std::to_string(read.sequence);
  };
  EXPECT_EQ(concatenation(first), "42/3/2");
  EXPECT_EQ(concatenation(second), "298/2/1");
  EXPECT_EQ(DecodeText(0x08, 0, store.At(RUQ_SMS_FOLDER_INBOX, second)->user_data, true),
            QVTEXT("Grüße"));

  // A header that runs past the data is refused, and nothing is stored.
  SmsSegment cut = Received(QVTEXT("x"));
  cut.first_octet = RUQ_SMS_CONCATENATED;
  cut.user_data = {9, 0, 3};
  EXPECT_EQ(Refusal([&] { store.Put(cut); }), RUQ_SMS_STATUS_BAD_VALUE);
  EXPECT_EQ(store.Locations(RUQ_SMS_FOLDER_INBOX).size(), 2u);
}

TEST_F(SmsStoreTest, GivesUserFoldersTheirOwnCodes) {
  SmsStore& store = SmsStoreOf(MakePhone("kel-messages"));
  EXPECT_EQ(store.CreateFolder(QVTEXT("Work")), RUQ_SMS_FIRST_USER_FOLDER);
  EXPECT_EQ(store.CreateFolder(QVTEXT("Play")), RUQ_SMS_FIRST_USER_FOLDER + 1);
  EXPECT_EQ(Refusal([&] { store.CreateFolder(QVTEXT("Work")); }), RUQ_SMS_STATUS_BAD_VALUE);
  EXPECT_EQ(Refusal([&] { store.DeleteFolder(RUQ_SMS_FOLDER_INBOX); }), RUQ_SMS_STATUS_NO_FOLDER);
  store.DeleteFolder(RUQ_SMS_FIRST_USER_FOLDER);
  EXPECT_EQ(store.CreateFolder(QVTEXT("Again")), RUQ_SMS_FIRST_USER_FOLDER);
}

TEST_F(SmsStoreTest, SamplesFillTheInboxTheSentFolderAndAUserFolder) {
  Phone& phone = MakePhone("kel-messages");
  AddSamples(phone, 30, "messages");
  SmsStore& store = SmsStoreOf(phone);
  for (const BYTE folder : {RUQ_SMS_FOLDER_INBOX, RUQ_SMS_FOLDER_SENT, RUQ_SMS_FIRST_USER_FOLDER}) {
    const std::vector<WORD> locations = store.Locations(folder);
    EXPECT_GT(locations.size(), 10u) << int{folder};  // Some messages are long.
    EXPECT_THAT(store.At(folder, locations.front())->Concatenation(), testing::Eq(std::nullopt));
  }
  EXPECT_THAT(store.Folders().back().name, QVTEXT("Work"));
}

}  // namespace
}  // namespace qvtest
