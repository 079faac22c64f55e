// What the smartphone calendar does with texts that a restore brings, which callers cannot reach.
#include "content/mav/calendar/calendar.h"
#include "simulator/core/pim/calendar.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvapi {
namespace {

std::string Event(std::string_view category) {
  return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:" + std::string(category) +
         "\r\nSUMMARY:Pay\r\nDTSTART:20250101T090000Z\r\nDTEND:20250101T090000Z\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
}

class SmartphoneCalendarRestore : public qvtest::SmartphoneTest {
 protected:
  SmartphoneCalendarRestore() {
    Make();
    const ConnectivityUse connectivity;
    CHLVXDeviceInfo device;
    DWORD media = QV_MEDIA_ANY;
    ThrowIfFailed(device.Read(media, kId, /*probe=*/false));
    content_ = ClosingPtr<CMavCalendarContent>(std::make_shared<CMavCalendarContent>());
    content_->Open(device, {});
    Folder root;
    content_->GetFolderInfo(root);
  }

  // What the phone holds after the text is written in that context, or what it answers.
  std::string Restore(const std::string& text, DWORD context) {
    const Bytes bytes = qvsim::ToBytes(text);
    CA_DATA_VERSIT versit = VersitView(bytes);
    ItemList entries = {{0, 0xFFFF0001, {}, QV_ERR_STORE_PENDING}};
    content_->SetResultIndex(0);
    EXPECT_EQ(content_->WriteItem(entries[0], versit, {.context = context}).code(), QV_OK);
    content_->CommitChanges(entries);
    if (entries[0].result != QV_OK) return ToUtf8(ToHex(DWORD(entries[0].result)));
    return std::string(
        qvsim::AsChars(phone(kId).Store<qvsim::SmartphoneCalendar>().Items().back().body));
  }

  ClosingPtr<CMavCalendarContent> content_;
};

// The phone has no reminders, and refuses those that are not made meetings.
TEST_F(SmartphoneCalendarRestore, OnlyAFeaturePhonesRemindersBecomeMeetings) {
  EXPECT_EQ(Restore(Event("X-REMINDER"), 0), "80100013");
  EXPECT_EQ(Restore(Event("X-REMINDER"), VEXU_DEVICE_MAV_LIST), "80100013");
  EXPECT_EQ(Restore(Event("MISCELLANEOUS"), kMarkedSource | VEXU_DEVICE_KEL),
            Event("MISCELLANEOUS"));
  const auto entry = qvsim::versit::ReadCalendarEntry(
      Restore(Event("X-REMINDER"), kMarkedSource | VEXU_DEVICE_KEL));
  EXPECT_EQ(entry.item_type, CA_CALENDAR_ITEM_MEETING);
}

}  // namespace
}  // namespace qvapi
