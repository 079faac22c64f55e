#include <filesystem>

#include "tests/content/kel/phonebook_fixture.h"

namespace qvtest {
namespace {

using testing::AllOf;
using testing::Not;

class KelCapabilityTest : public PhonebookTest {
 protected:
  // The length that the document gives the sub-type; nothing when it is not offered.
  static std::optional<int> LengthOf(const std::string& document, std::string_view sub_type) {
    const size_t element = document.find("\"CA_FIELD_SUB_TYPE_" + std::string(sub_type) + '"');
    if (element == std::string::npos) return std::nullopt;
    return std::atoi(&document[document.find('>', document.find("<max_length", element)) + 1]);
  }

  std::filesystem::path MakeCacheFolder() {
    const std::filesystem::path folder = sandbox_.app_data() / "Dromo" / "AB";
    std::filesystem::create_directories(folder);
    return folder;
  }
};

TEST_F(KelCapabilityTest, APhoneWithOneNameOffersHalfOfItForEachPart) {
  Make(kByLocation);
  const std::filesystem::path cache = MakeCacheFolder();
  const std::string document = ContentClient(kId, CA_CONTENT_CONTACTS).Capability();
  EXPECT_EQ(LengthOf(document, "NAME"), 50);
  EXPECT_EQ(LengthOf(document, "FN"), 25);
  EXPECT_EQ(LengthOf(document, "LN"), 25);
  EXPECT_EQ(LengthOf(document, "POSTAL"), 120);
  EXPECT_EQ(LengthOf(document, "CONTACT_GROUP"), std::nullopt);
  EXPECT_TRUE(exists(cache / "HLVX_PhoneBookContCapability_43_11.xml"));

  EXPECT_EQ(LengthOf(ContentClient(kId, CA_CONTENT_PHONEBOOK).Capability(), "CONTACT_GROUP"), 50);
  EXPECT_EQ(LengthOf(ContentClient(kId, CA_CONTENT_CONTACTS).Capability(), "CONTACT_GROUP"),
            std::nullopt);

  phone(kId).Set({{"phonebook.phone.fields", "0x07,20"}});
  EXPECT_EQ(LengthOf(ContentClient(kId, CA_CONTENT_CONTACTS).Capability(), "NAME"), 50);
}

TEST_F(KelCapabilityTest, PagersAndVideoAddressesAreNotOffered) {
  Make(kByUniqueId);
  const std::string document = ContentClient(kId, CA_CONTENT_CONTACTS).Capability();
  EXPECT_EQ(LengthOf(document, "FN"), 50);
  EXPECT_EQ(LengthOf(document, "VIDEO"), 50);
  EXPECT_EQ(LengthOf(document, "PAGER"), std::nullopt);
  EXPECT_EQ(LengthOf(document, "SIP_FOR_VIDEO"), std::nullopt);
}

TEST_F(KelCapabilityTest, TheSampleCardHasEveryFieldAndAMemoryWithoutFieldsHasNone) {
  Make(kByUniqueId);
  const auto sample = [] {
    const ContentClient client(kId, CA_CONTENT_CONTACTS);
    CA_DATA_VERSIT card{CA_DATA_VERSIT_SIZE};
    const QVRESULT result =
        CAGetContentCapability(client.connection(), 0, CA_CAPABILITY_KIND_VERSIT, &card);
    const std::string text(card.data, card.data + card.length);
    CAFreeContentCapability(client.connection(), CA_CAPABILITY_KIND_VERSIT, &card);
    return std::pair(result, text);
  };
  EXPECT_THAT(sample().second, AllOf(HasSubstr("\nADR"), HasSubstr("\nEMAIL"), HasSubstr("CELL")));
  phone(kId).Set({{"phonebook.phone.fields", "0x07,100, 0x09,100"}});
  EXPECT_THAT(sample().second, AllOf(HasSubstr("\nADR"), Not(HasSubstr("TEL"))));
  phone(kId).Set({{"phonebook.phone.fields", "0x53,100"}});
  EXPECT_EQ(sample().first, QV_ERR_REQUEST_FAILED);
}

}  // namespace
}  // namespace qvtest
