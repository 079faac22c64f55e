// The capability document of a feature phone's calendar.
#include "tests/content/kel/calendar_fixture.h"

namespace qvtest {
namespace {

using testing::Not;

class KelCalendarCapabilityTest : public KelCalendarTest {
 protected:
  // The parts of the document that describe the field, one after the other.
  static std::string FieldPart(const std::string& document, std::string_view sub_type) {
    const std::string id = "ID=\"CA_FIELD_SUB_TYPE_" + std::string(sub_type) + '"';
    std::string parts;
    for (size_t start = document.find(id); start != std::string::npos;
         start = document.find(id, start + 1)) {
      parts += document.substr(start, document.find("</field_type>", start) - start);
    }
    return parts;
  }
};

TEST_F(KelCalendarCapabilityTest, TheEntryTypesAndTextLimitsOfThePhoneAreShownAndKept) {
  Make({{"calendar.entry_types", "1, 6"}, {"calendar.text_limits", "0x111,160"}});
  const std::filesystem::path cache = MakeCacheFolder();
  const std::string document = ContentClient(kId, CA_CONTENT_CALENDAR).Capability();
  EXPECT_THAT(document, HasSubstr("<item_type ID=\"CA_CALENDAR_ITEM_MEETING\""));
  EXPECT_THAT(document, HasSubstr("<item_type ID=\"CA_CALENDAR_ITEM_ANNIVERSARY\""));
  EXPECT_THAT(document, Not(HasSubstr("<item_type ID=\"CA_CALENDAR_ITEM_CALL\"")));
  for (const std::string_view field : {"DESCRIPTION", "DETAILS"}) {
    EXPECT_THAT(FieldPart(document, field), HasSubstr("<max_length>160</max_length>"));
    EXPECT_THAT(FieldPart(document, field), HasSubstr("CA_CALENDAR_ITEM_ANNIVERSARY"));
  }
  EXPECT_TRUE(exists(cache / "HLVX_CldrContCapability_43_12.xml"));

  qvsim::ClearJournal();
  EXPECT_EQ(ContentClient(kId, CA_CONTENT_CALENDAR).Capability(), document);
  EXPECT_THAT(Journal("RUQ_MSG_CAL_GET_STORE_INFO"), IsEmpty());
}

TEST_F(KelCalendarCapabilityTest, AToDoHasASecondTextFromCalendarVersion57) {
  struct Case {
    DWORD calendar_version;
    DWORD platform_value;
    bool has_details;
  };
  Make();
  for (const Case& c : {Case{0x0506, 919, false}, Case{0x0507, 919, true}, Case{0x0507, 401, false},
                        Case{0x0600, 919, true}}) {
    phone(kId).Set(
        {{"calendar.version", c.calendar_version}, {"platform_value", c.platform_value}});
    const std::string details =
        FieldPart(ContentClient(kId, CA_CONTENT_CALENDAR).Capability(), "ITEM_DATA");
    EXPECT_EQ(details.find("CA_CALENDAR_ITEM_TODO") != std::string::npos, c.has_details)
        << std::hex << c.calendar_version << " " << std::dec << c.platform_value;
  }
}

TEST_F(KelCalendarCapabilityTest, APhoneWithoutEntryTypesOrToDosHasNoDocument) {
  Make({{"calendar.entry_types", ""}, {"calendar.todos.capacity", std::nullopt}});
  const ContentClient client(kId, CA_CONTENT_CALENDAR);
  CA_CAPABILITY_TEXT text{CA_CAPABILITY_TEXT_SIZE};
  EXPECT_EQ(CAGetContentCapability(client.connection(), 0, CA_CAPABILITY_KIND_TEXT, &text),
            QV_ERR_REQUEST_FAILED);
}

}  // namespace
}  // namespace qvtest
