// Item data and capability records of a caller that end early: after their size word, or inside
// it. Every content refuses them as unreadable, in every format that it has, before it touches
// anything.
#include <qvapi/content.h>

#include <cstring>

#include "tests/support/content_client.h"
#include "tests/support/guard_page.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

class CutRecords : public PhoneTest {
 protected:
  // A record of that size word, of which only `kept` bytes can be read: all of its size word, and
  // what the rest of its first alignment unit holds, or less than that word.
  void* Cut(DWORD size, size_t kept) {
    BYTE* const record =
        end_of_page_ - (kept < sizeof size ? kept : std::max(sizeof size, alignof(void*)));
    std::memcpy(record, &size, std::min(kept, sizeof size));
    return record;
  }

  BYTE* const end_of_page_ = EndOfLastPage();
};

struct Content {
  DWORD content;
  std::vector<DWORD> record_sizes;
  bool has_versit;
};

TEST_F(CutRecords, AreRefusedByEveryContent) {
  ASSERT_NE(end_of_page_, nullptr);
  const Content contents[] = {
      {CA_CONTENT_CONTACTS, {CA_DATA_CONTACT_SIZE}, true},
      {CA_CONTENT_CALENDAR,
       {CA_DATA_CALENDAR_SIZE_V1, CA_DATA_CALENDAR_SIZE_V2, CA_DATA_CALENDAR_SIZE_V3,
        CA_DATA_CALENDAR_SIZE},
       true},
      {CA_CONTENT_NOTES, {CA_DATA_NOTE_SIZE}, false},
      {CA_CONTENT_SMS, {CA_DATA_MESSAGE_SIZE}, true},
      {CA_CONTENT_MMS, {CA_DATA_MMS_SIZE}, false},
      {CA_CONTENT_BOOKMARKS, {CA_DATA_BOOKMARK_SIZE}, true},
      {CA_CONTENT_CALLER_GROUPS, {CA_DATA_CALLER_GROUP_SIZE}, true},
  };
  const std::pair<const char*, const WCHAR*> phones[] = {{"mav-secure", kDeviceId},
                                                         {"kel-files", kOtherDeviceId}};
  for (const auto& [profile, device_id] : phones) {
    MakePhone(profile, {}, device_id);
    for (const Content& content : contents) {
      ContentClient client(device_id, content.content);
      std::vector<std::pair<DWORD, DWORD>> records;  // Format and size word.
      for (const DWORD size : content.record_sizes)
        records.emplace_back(CA_DATA_FORMAT_RECORD, size);
      if (content.has_versit) records.emplace_back(CA_DATA_FORMAT_VERSIT, CA_DATA_VERSIT_SIZE);
      for (const auto& [format, size] : records) {
        for (const size_t kept : {sizeof(DWORD), sizeof(WORD)}) {
          SCOPED_TRACE(testing::Message()
                       << profile << ", content " << content.content << ", format " << format
                       << ", size " << size << ", " << kept << " bytes");
          // A new message goes into the inbox, which every phone has.
          const bool message =
              content.content == CA_CONTENT_SMS || content.content == CA_CONTENT_MMS;
          const Item item{.folder_id = message ? CA_MESSAGE_FOLDER_INBOX : 0u};
          EXPECT_EQ(client.Write(item, format, Cut(size, kept)), QV_ERR_INVALID_POINTER);
          EXPECT_EQ(client.Read(Item{.item_id = 1}, CA_READ_PHONE, format, Cut(size, kept)),
                    QV_ERR_INVALID_POINTER);
          EXPECT_EQ(CAFreeItemData(client.connection(), format, Cut(size, kept)),
                    QV_ERR_INVALID_POINTER);
        }
      }
    }
  }
}

TEST_F(CutRecords, AreRefusedAsCapabilities) {
  ASSERT_NE(end_of_page_, nullptr);
  MakePhone("mav-secure");
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  const std::pair<DWORD, DWORD> kinds[] = {
      {CA_CAPABILITY_KIND_VERSIT, CA_DATA_VERSIT_SIZE},
      {CA_CAPABILITY_KIND_TEXT, CA_CAPABILITY_TEXT_SIZE},
      {CA_CAPABILITY_KIND_DOCUMENT, CA_CONTENT_CAPABILITY_SIZE},
  };
  for (const auto& [kind, size] : kinds) {
    for (const size_t kept : {sizeof(DWORD), sizeof(WORD)}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << kept << " bytes");
      EXPECT_EQ(CAGetContentCapability(client.connection(), 0, kind, Cut(size, kept)),
                QV_ERR_INVALID_POINTER);
      EXPECT_EQ(CAFreeContentCapability(client.connection(), kind, Cut(size, kept)),
                QV_ERR_INVALID_POINTER);
    }
  }
  EXPECT_EQ(CAGetContentCapability(nullptr, 0, CA_CAPABILITY_KIND_DOCUMENT,
                                   Cut(CA_CONTENT_CAPABILITY_SIZE, sizeof(WORD))),
            QV_ERR_INVALID_POINTER);
}

}  // namespace
}  // namespace qvtest
