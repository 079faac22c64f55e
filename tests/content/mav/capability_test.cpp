// The contact fields that a smartphone offers, by its device information.
#include "peers/vexulink.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;
using testing::Not;

// Asks simulated phones for their contact capability, both as a document and as a sample card, and
// checks how the phone's property list, its platform and the cache shape the answer. Offered
// reduces a document to pairs of sub-type and length, which makes phones comparable in a table.
// The document can be had through a client or without a connection, and the second way gives an
// error code as text when it fails.
constexpr char kProperties[] = "pim.contacts.properties";

// Each sub-type of a document with its length, like "32:48 64:48".
std::string Offered(const std::string& document) {
  std::string offered;
  const std::string marker = "<sub_type ID=\"CA_FIELD_SUB_TYPE_";
  // Searching from at + 1 moves past the marker just found. A text without markers, such as an
  // error code, gives an empty string.
  for (size_t at = 0; (at = document.find(marker, at + 1)) != std::string::npos;) {
    // Seven characters cover value= and its opening quote, and atoi stops at the closing one.
    const int sub_type = std::atoi(&document[document.find("value=", at) + 7]);
    // Takes the number behind the next max_l tag. Each sub-type must have its own, or the length
    // of a later one would be read.
    const int length = std::atoi(&document[document.find('>', document.find("<max_l", at)) + 1]);
    offered +=
        (offered.empty() ? "" : " ") + std::to_string(sub_type) + ":" + std::to_string(length);
  }
  return offered;
}

class SmartphoneCapability : public SmartphoneTest {
 protected:
  // The API stays initialised for the whole test, also while no client exists.
  SmartphoneCapability() { CAAPI_Initialize(CAAPI_VERSION, 0); }
  ~SmartphoneCapability() override { CAAPI_Terminate(0); }

  static std::string Document() { return ContentClient(kId, CA_CONTENT_CONTACTS).Capability(); }

  static std::string WithoutConnection(const WCHAR* device_id = kId) {
    return CapabilityWithoutConnection(CA_CONTENT_CONTACTS, device_id);
  }

  static std::string Sample() {
    const ContentClient client(kId, CA_CONTENT_CONTACTS);
    CA_DATA_VERSIT card{CA_DATA_VERSIT_SIZE};
    EXPECT_EQ(CAGetContentCapability(client.connection(), 0, CA_CAPABILITY_KIND_VERSIT, &card), 0);
    // Copied by length into a string first, because the card's memory is freed on the next line.
    const std::string text(qvsim::AsChars({card.data, card.length}));
    CAFreeContentCapability(client.connection(), CA_CAPABILITY_KIND_VERSIT, &card);
    return text;
  }

  fs::path CacheFile() { return CapabilityCacheFolder() / "HLVX_ContactsContCapability_43_11.xml"; }
};

TEST_F(SmartphoneCapability, FieldsAndLengthsFollowThePhone) {
  // The phone's length counts only up to a limit: on secure platform 323, TEL:300 gives 48 but
  // TEL:20 stays 20. Unknown properties such as X-UNKNOWN add nothing, and the platform matters
  // too: X-SPOUSE:9 is dropped on 300 and gives 16:9 on 500.
  const struct {
    DWORD type, platform;
    const char* properties;
    const char* offered;
  } cases[] = {
      {kSecure, 323, "TEL:300;CELL;HOME;WORK;FAX",
       "32:48 64:48 33:48 34:48 80:48 65:48 66:48 81:48 82:48"},
      {kSecure, 323, "TEL:20;PREF, X-ASSISTANT-TEL:256, X-UNKNOWN", "32:20 115:48"},
      {kSecure, 323, "N:256, ORG:30", "2:50 3:50 4:50 6:10 5:10 7:30 20:30 11:50"},
      {kSecure, 323, "X-SIP, EMAIL:99;INTERNET;WORK",
       "112:100 113:100 114:100 288:256 289:256 304:256 259:99 261:99"},
      {kSecure, 300, "X-SPOUSE:9, X-CLASS, X-ASSISTANT-TEL:9, NOTE", "512:1000"},
      {kSecure, 500, "X-MAVSECONDNAME:9, X-SPOUSE:9, X-CATEGORIES:256", "11:9 16:9 520:35"},
      {kList, 16, "ORG:300, NOTE:256", "7:300 20:300 11:256 512:10000"},
      {kList, 10, "N, ORG, TEL;CELL, NOTE",
       "2:256 4:256 7:256 11:256 32:256 64:256 80:256 512:10000"},
      {kList, 30, "N, ORG, TEL;PREF, X-ASSISTANT-TEL, URL;HOME, NOTE",
       "2:50 4:50 3:50 6:10 5:10 7:50 20:50 32:48 35:48 272:256 273:256 512:1000"},
      {VEXU_DEVICE_MAV_KEYBOARD, 1, "N, TITLE", "2:50 4:50 8:256"},
  };
  Make();
  for (const auto& row : cases) {
    phone(kId).Set(Platform(row.type, row.platform) +
                   qvsim::Settings{{kProperties, row.properties}});
    EXPECT_EQ(Offered(Document()), row.offered) << row.properties;
  }
}

TEST_F(SmartphoneCapability, TheCacheSparesThePhone) {
  // The phone withholds its device information, yet a document with telephone fields must still
  // come out.
  Make({{"platform_value", 600}, {"pim.device_info_withheld", 1}});
  const fs::path file = CacheFile();
  const std::string offered = Offered(Document());
  EXPECT_THAT(offered, HasSubstr("64:48"));
  EXPECT_THAT(Journal("StartOperation"), SizeIs(1));
  EXPECT_TRUE(fs::exists(file));

  ContentClient client(kId, CA_CONTENT_CONTACTS);
  // Cleared once the client is open, so that calls made while opening do not count. Both ways must
  // then give the same fields without fetching a handler.
  qvsim::ClearJournal();
  EXPECT_EQ(Offered(client.Capability()), offered);
  EXPECT_EQ(Offered(WithoutConnection()), offered);
  EXPECT_THAT(Journal("GetDataStoreHandler"), IsEmpty());
}

TEST_F(SmartphoneCapability, AnUnusableDescriptionIsAFailure) {
  const std::pair<qvsim::Settings, const char*> cases[] = {
      {{{"pim.device_info_nested", 0}}, "80100024"},
      {{{"pim.contacts.type", "text/x-vcalendar"}}, "8040000E"},
      {{{"device_type", kList},
        {"platform_value", 30},
        {"pim.contacts.type", std::nullopt},
        {kProperties, std::nullopt}},
       "8040000F"}};
  Make();
  for (const auto& [settings, code] : cases) {
    phone(kId).Set(settings);
    EXPECT_EQ(WithoutConnection(), code);
  }
  // Here the call itself fails, whereas in the rows above the phone answers with a description
  // that cannot be used.
  qvsim::On("GetDeviceInfo").Fail(PIM_E_FAILED);
  EXPECT_EQ(WithoutConnection(), "80100023");
}

TEST_F(SmartphoneCapability, AFeaturePhoneIsAskedByMessages) {
  MakePhone("kel-files", {}, kId);
  const fs::path file = CacheFile();
  EXPECT_THAT(Offered(Document()), HasSubstr("64:50"));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_THAT(Sample(), HasSubstr("CELL"));
  EXPECT_THAT(Journal("PimInitialize"), Not(IsEmpty()));
  // The handler library is started, but the phone is not asked for device information; its fields
  // come another way and are cached all the same.
  EXPECT_THAT(Journal("GetDeviceInfo"), IsEmpty());
}

TEST_F(SmartphoneCapability, TheSampleCardIsTheSameInBothLayouts) {
  const std::string expected =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;\r\nTEL:\r\nTEL;CELL:\r\nTEL;HOME:\r\nTEL;WORK:\r\n"
      "TEL;CELL;HOME:\r\nTEL;CELL;WORK:\r\nEMAIL:\r\nEMAIL;INTERNET:\r\nEND:VCARD";
  Make({{kProperties, "VERSION=2.1, N, TEL;CELL;HOME;WORK, EMAIL;INTERNET"}});
  EXPECT_EQ(Sample(), expected);
  // The length pins the end of the card: no line break follows END:VCARD.
  EXPECT_THAT(expected, SizeIs(139));
  phone(kId).Set(Platform(kList, 30));
  EXPECT_EQ(Sample(), expected);

  // Of the two versions offered, 2.1 is used. The value given for X-CLASS goes into the card, and
  // ADR appears without a type as well, with six semicolons for its seven parts.
  phone(kId).Set(Platform(kSecure, 323) +
                 qvsim::Settings{{kProperties, "X-CLASS=PRIVATE, ADR;HOME, VERSION=3.0|2.1"}});
  EXPECT_EQ(Sample(),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nADR:;;;;;;\r\nADR;HOME:;;;;;;\r\nX-CLASS:PRIVATE\r\n"
            "END:VCARD");
}

}  // namespace
}  // namespace qvtest
