// Backups by content type and their restores in a zone with daylight saving.
#include <qvapi/content.h>

#include "platform/posix/testing.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"
#include "tests/support/time_zones.h"

namespace qvtest {
namespace {

// The moment of the text's start, as "20250701T090000Z".
std::string StartOf(const std::string& text) {
  const size_t line = text.find("\nDTSTART");
  const size_t value = text.find(':', line) + 1;
  return text.substr(value, text.find_first_of("\r\n", value) - value);
}

class ContentTypeInAZone : public BackupTest {
 protected:
  ContentTypeInAZone() { qvapi::posix::SetTimeZone(kCentralEurope); }
};

// A secure phone keeps a to-do's start in UTC: backed up and restored onto the next phone, again
// and again, it stays the moment it was.
TEST_F(ContentTypeInAZone, ATodoKeepsItsStartThroughEveryRestore) {
  const auto phone = [](int number) { return qvapi::FromUtf8("phone " + std::to_string(number)); };
  OpenNewPhone("mav-secure", {}, phone(0).c_str());
  {
    ContentClient client(phone(0).c_str(), CA_CONTENT_CALENDAR);
    const std::string todo =
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:Plan\r\n"
        "DTSTART:20250701T090000Z\r\nDUE:20250701T100000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(client.WriteVersit(todo), QV_OK);
    ASSERT_EQ(client.Commit().result, QV_OK);
  }
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_CALENDAR,
                                  .ct_sub = DE_SUB_CALENDAR_ENTRIES};
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Open(phone(round - 1).c_str());
    ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);
    OpenNewPhone("mav-secure", {}, phone(round).c_str());
    ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());

    ContentClient client(phone(round).c_str(), CA_CONTENT_CALENDAR);
    const ItemsAnswer entries = client.List();
    ASSERT_EQ(entries.items.size(), 1u);
    EXPECT_EQ(StartOf(client.ReadVersit(entries.items[0], CA_READ_PHONE)), "20250701T090000Z");
    CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
    ASSERT_EQ(client.Read(entries.items[0], CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &entry), QV_OK);
    EXPECT_EQ(entry.start.hour, 11);  // Handed out in local time.
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
  }
}

}  // namespace
}  // namespace qvtest
