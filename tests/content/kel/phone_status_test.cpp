// A status that a phone answers reaches no caller unmapped: every one of them is a result code.
#include <qvapi/content.h>

#include <atomic>

#include "peers/ruq_phonebook.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

class PhoneStatusTest : public PhoneTest {};

// Item 9 of issue 30: a feature phone reached over its files answers a contact that it cannot take
// with its phonebook's status, which the PIM access handler passes on.
TEST_F(PhoneStatusTest, AContactThatTheFeaturePhoneRefusesFailsWithACode) {
  for (const auto& [profile, id] : {std::pair{"kel-files", QVTEXT("111111111111111")},
                                    std::pair{"kel-server", QVTEXT("222222222222222")}}) {
    SCOPED_TRACE(profile);
    MakePhone(profile, {}, id);
    ContentClient client(id, CA_CONTENT_CONTACTS);
    Fields fields = {{CA_FIELD_SUB_TYPE_FN, "Many"}};
    for (int i = 0; i < 6; ++i)
      fields.push_back({CA_FIELD_SUB_TYPE_TEL, "+35850" + std::to_string(i)});
    ASSERT_EQ(client.WriteContact(fields), QV_OK);
    const ItemsAnswer committed = client.Commit();
    ASSERT_EQ(committed.items.size(), 1u);
    const QVRESULT result = committed.items[0].result;
    // Refused, or taken: never a positive status that reads as success.
    EXPECT_TRUE(result == QV_OK || QV_FAILED(result)) << std::hex << result;
    if (result != QV_OK) {
      EXPECT_EQ(result, QV_ERR_INVALID_PARAMETER) << std::hex << result;
    }
  }
}

// Item 10: what the phone has taken is the write's success, even when the database on the PC
// cannot take its copy; else a caller would write it again.
TEST_F(PhoneStatusTest, AWriteThatThePhoneTookSucceedsWhenTheDatabaseFails) {
  MakePhone("kel-files");
  for (const DWORD target : {CA_CONTENT_CALENDAR, CA_CONTENT_NOTES, CA_CONTENT_BOOKMARKS}) {
    SCOPED_TRACE(target);
    ContentClient client(kDeviceId, target);
    const size_t before = client.List().items.size();
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
    const qvapi::Bstr text(QVTEXT("Written once"));
    note.text = text.get();
    std::string versit =
        target == CA_CONTENT_CALENDAR
            ? "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Once\r\n"
              "DTSTART:20240101T100000\r\nDTEND:20240101T110000\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n"
            : "BEGIN:VBKM\r\nVERSION:1.0\r\nTITLE:Once\r\nURL:http://example.com/\r\n"
              "END:VBKM\r\n";
    On("DBCMD_WRITE_ITEM").Always().Fail(QV_ERR_BUSY);
    // Once the file is written, no text can be made for the library.
    std::atomic<bool> written = false;
    On("VEXUWriteFile").Always().Run([&](const qvsim::Call&) { written = true; });
    On("VEXUAllocString").Always().Run([&](const qvsim::Call&) {
      if (written) qvsim::Refuse(QV_ERR_OUT_OF_MEMORY);
    });
    const QVRESULT buffered = target == CA_CONTENT_NOTES
                                  ? client.Write({}, CA_DATA_FORMAT_RECORD, &note)
                                  : client.WriteVersit(versit);
    ASSERT_EQ(buffered, QV_OK);
    const ItemsAnswer committed = client.Commit();
    qvsim::ClearRules();
    ASSERT_EQ(committed.items.size(), 1u);
    const bool taken = client.List().items.size() == before + 1;
    EXPECT_EQ(QV_SUCCEEDED(committed.items[0].result), taken)
        << std::hex << committed.items[0].result << " for a write that the phone "
        << (taken ? "took" : "refused");
  }
}

}  // namespace
}  // namespace qvtest
