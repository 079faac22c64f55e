// The calendar fields that a smartphone offers, by its device information.
#include "peers/vexulink.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;
using testing::Not;

constexpr char kProperties[] = "pim.calendar.properties";

// Each field of a document with its length, like "768:160 770:".
std::string Lengths(const std::string& document) {
  // Searches the text without parsing the XML, so it depends on how the document writes its tags
  // and on "value=" following the marker. Fields keep the order of the document.
  std::string lengths;
  const std::string marker = "<field_type ID=\"CA_FIELD_SUB_TYPE_";
  for (size_t at = 0; (at = document.find(marker, at + 1)) != std::string::npos;) {
    // Seven characters are the length of value=" with its opening quote; atoi then stops at the
    // closing one.
    const int sub_type = std::atoi(&document[document.find("value=", at) + 7]);
    const size_t end = document.find("</field_type>", at);
    const size_t length = document.find("<max_length", at);
    std::string text;
    // The length is left empty in two cases: the next <max_length lies beyond this field's end, or
    // does not exist, and the element closes itself, as in <max_length/>. Such a field prints as
    // "771:".
    if (length < end && document[document.find('>', length) - 1] != '/') {
      const size_t from = document.find('>', length) + 1;
      text = document.substr(from, document.find('<', from) - from);
    }
    lengths += (lengths.empty() ? "" : " ") + std::to_string(sub_type) + ":" + text;
  }
  return lengths;
}

class SmartphoneCalendarCapability : public SmartphoneTest {
 protected:
  // A new client for each document, so that it reflects the settings the phone has at that moment.
  static std::string Document() { return ContentClient(kId, CA_CONTENT_CALENDAR).Capability(); }

  static std::string WithoutConnection() {
    return CapabilityWithoutConnection(CA_CONTENT_CALENDAR);
  }
};

TEST_F(SmartphoneCalendarCapability, LengthsFollowThePhonesWords) {
  const struct {
    // 0x210 is 528 and 0x200 is 512, which puts the first two rows on either side of 520: the same
    // LOCATION:100 gives 256 in one and 100 in the other.
    DWORD type, platform;
    const char* properties;
    // A summary of 256 is cut to 160, while 40 stays. Names match in any case, and unknown ones
    // are skipped. In the last two rows the order counts: the description has a length when it
    // follows the summary, and none when it comes first.
    const char* lengths;
  } cases[] = {
      // From platform value 520 on, the document gives every location a length of 256.
      {kSecure, 0x210, "SUMMARY:256, DESCRIPTION:256, LOCATION:100",
       "768:160 770:160000 769:256 773:160000 771: 772: 516:"},
      {kSecure, 0x200, "SUMMARY:256, DESCRIPTION:256, LOCATION:100",
       "768:160 770:160000 769:100 773:160000 771: 772: 516:"},
      {kSecure, 0x210, "summary:40, Geo:30, X-OTHER:9", "768:40 517:30 771: 772: 516:"},
      {kList, 10, "SUMMARY, DESCRIPTION, LOCATION, GEO",
       "768:256 770:16000 769:256 773:16000 771: 772: 516:"},
      {kList, 30, "SUMMARY, DESCRIPTION", "768:160 770:160 773:160 771: 772: 516:"},
      {kList, 30, "DESCRIPTION, SUMMARY", "770: 768:160 773: 771: 772: 516:"},
  };
  Make();
  for (const auto& row : cases) {
    phone(kId).Set(Platform(row.type, row.platform) +
                   qvsim::Settings{{kProperties, row.properties}});
    EXPECT_EQ(Lengths(Document()), row.lengths) << row.properties;
  }

  // The phone's named properties tell which kinds of entry it keeps.
  const std::string item_type = "<item_type ID=\"CA_CALENDAR_ITEM_TODO\"";
  EXPECT_THAT(Document(), HasSubstr(item_type));
  // The phone keeps the settings of the last row; just this property changes, so the missing to-do
  // type is due to it alone.
  phone(kId).Set({{"property.DMO_TodoSupported", "0"}});
  const std::string document = Document();
  EXPECT_THAT(document, Not(HasSubstr(item_type)));
  EXPECT_THAT(document, HasSubstr("<item_type ID=\"CA_CALENDAR_ITEM_MEETING\""));
}

TEST_F(SmartphoneCalendarCapability, IsCachedUnderThePhonesName) {
  const struct {
    DWORD type, platform, version;
    const char* file;
  } cases[] = {{kSecure, 0x210, 43, "HLVX_CldrContCapability_43_15.xml"},
               {kSecure, 0x200, 43, "HLVX_CldrContCapability_43_14.xml"},
               {kList, 12, 40, "HLVX_CldrContCapability_40_15.xml"}};
  Make({{kProperties, "SUMMARY:256, DESCRIPTION:256, LOCATION:100"}});
  const fs::path folder = CapabilityCacheFolder();
  for (const auto& row : cases) {
    phone(kId).Set(Platform(row.type, row.platform));
    // The version given here becomes the first number in the file name, 43 or 40. Each row
    // therefore initializes and terminates the library around its own connection.
    CAAPI_Initialize(row.version, 0);
    CAHANDLE connection = nullptr;
    DWORD media = QV_MEDIA_ANY;
    ASSERT_EQ(QVOpenCA(kId, &media, CA_CONTENT_CALENDAR, &connection), QV_OK);
    CA_CAPABILITY_TEXT text{CA_CAPABILITY_TEXT_SIZE};
    EXPECT_EQ(CAGetContentCapability(connection, 0, CA_CAPABILITY_KIND_TEXT, &text), QV_OK);
    // The text is freed through the connection, so this has to come before the connection is
    // closed.
    CAFreeContentCapability(connection, CA_CAPABILITY_KIND_TEXT, &text);
    QVCloseCA(connection);
    CAAPI_Terminate(0);
    EXPECT_TRUE(fs::exists(folder / row.file)) << row.file;
  }

  // Returns to the platform of the first row, whose document is in the folder by now.
  phone(kId).Set(Platform(kSecure, 0x210));
  // The loop above has asked for device information too. With those calls cleared, an empty
  // journal shows that this answer came without asking the phone.
  qvsim::ClearJournal();
  EXPECT_THAT(WithoutConnection(), HasSubstr("<max_length>160000</max_length>"));
  EXPECT_THAT(Journal("GetDeviceInfo"), IsEmpty());
}

TEST_F(SmartphoneCalendarCapability, WantsACalendarInTheLayoutOfThePhone) {
  // The second member is part of the document, or the error code that takes its place. The type
  // matches in any case. Of the list phones, 17 is refused with the flat layout, while 30 needs it
  // and fails with the nested one.
  const std::pair<qvsim::Settings, const char*> cases[] = {
      {{{"pim.calendar.type", "TEXT/X-VCALENDAR"}}, "<item_type"},
      {{{"pim.calendar.type", "text/x-vcard"}}, "80100023"},
      {Platform(kList, 17) + qvsim::Settings{{"pim.device_info_nested", 0}}, "80100023"},
      // The phone, and not the document, says how the fields are read.
      {Platform(kList, 30) + qvsim::Settings{{"pim.device_info_nested", 1}}, "80100024"},
      {Platform(kList, 30) + qvsim::Settings{{"pim.device_info_nested", 0}}, "<item_type"},
  };
  Make({{"pim.device_info_withheld", 1}});
  for (const auto& [settings, expected] : cases) {
    // Clears the type first, so that the refused one from the second row does not reach the rows
    // after it. The rows that need a platform and a layout set both themselves.
    phone(kId).Set(qvsim::Settings{{"pim.calendar.type", std::nullopt}} + settings);
    EXPECT_THAT(WithoutConnection(), HasSubstr(expected));
  }
}

}  // namespace
}  // namespace qvtest
