// Dates that a feature phone keeps in its own records: a contact's birthday, and the moment of a
// message that the phone has not received but holds to be sent.
#include <cstring>

#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/sms/pieces.h"
#include "simulator/core/sms/store.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

// The phone memory takes names and birthdays.
const qvsim::Settings kBirthdays = {{"phonebook.phone.fields", "0x07,100, 0x57,0"}};

class KelDatesTest : public BackupTest {
 protected:
  KelDatesTest() { OpenNewPhone("kel-messages", kBirthdays); }

  // Backs up `contents` of this phone and restores them onto a new one.
  void MoveToNewPhone(DWORD contents) {
    ASSERT_EQ(BackUpPlatform(contents), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
    OpenNewPhone("kel-messages", kBirthdays, kOtherDeviceId);
    ASSERT_EQ(RestorePlatform(contents), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
  }
};

TEST_F(KelDatesTest, ABirthdayComesBackToTheMinute) {
  constexpr RUQ_PB_DATE kBirthday = {.year = 1984, .month = 2, .day = 29, .hour = 23, .minute = 59};
  qvsim::PhonebookOf(phone()).Put({.fields = {{.code = RUQ_PB_FIELD_NAME, .text = QVTEXT("Ada")},
                                              {.code = RUQ_PB_FIELD_BIRTHDAY, .date = kBirthday}}});
  MoveToNewPhone(DE_CONTENT_CONTACTS);

  const auto restored = qvsim::PhonebookOf(phone(kOtherDeviceId)).All(RUQ_PB_MEMORY_PHONE);
  ASSERT_EQ(restored.size(), 1u);
  const qvsim::PhonebookField* birthday = restored[0].Field(RUQ_PB_FIELD_BIRTHDAY);
  ASSERT_NE(birthday, nullptr);
  EXPECT_EQ(birthday->date, kBirthday);
}

TEST_F(KelDatesTest, AnUnsentMessageKeepsItsDateAndOffsets) {
  const qvsim::UserData text = qvsim::EncodeText(QVTEXT("to be sent"));
  const CA_DATA_DATE date = {.size = CA_DATA_DATE_SIZE,
                             .year = 2009,
                             .month = 12,
                             .day = 31,
                             .hour = 22,
                             .minute = 30,
                             .second = 15,
                             .zone_offset = -300,
                             .period_offset = 60};
  qvsim::SmsStoreOf(phone()).Put({.folder = RUQ_SMS_FOLDER_TEMPLATES,
                                  .location = 3,
                                  .type = RUQ_SMS_TYPE_SUBMIT,
                                  .status = RUQ_SMS_STATUS_UNSENT,
                                  .scheme = text.scheme,
                                  .date = date,
                                  .party = qvsim::AddressField(QVTEXT("+4917612345")),
                                  .user_data_length = text.length,
                                  .user_data = text.data});
  MoveToNewPhone(DE_CONTENT_MESSAGES);

  const auto restored = qvsim::SmsStoreOf(phone(kOtherDeviceId)).At(RUQ_SMS_FOLDER_TEMPLATES, 3);
  ASSERT_TRUE(restored);
  ASSERT_TRUE(restored->date);
  // The record that goes back to the phone has the size word 0; the moment is what counts.
  CA_DATA_DATE moment = *restored->date;
  moment.size = date.size;
  EXPECT_EQ(std::memcmp(&moment, &date, sizeof date), 0);
  EXPECT_EQ(restored->user_data, text.data);
}

}  // namespace
}  // namespace qvtest
