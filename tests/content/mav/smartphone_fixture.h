#pragma once

#include <filesystem>

#include "peers/vexulink.h"
#include "simulator/core/octets.h"
#include "simulator/core/pim/contacts.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

class SmartphoneTest : public PhoneTest {
 protected:
  static constexpr const WCHAR* kId = QVTEXT("AB");
  using Results = std::vector<QVRESULT>;
  using Numbers = std::vector<uint64_t>;

  void Make(const qvsim::Settings& overrides = {}) { MakePhone("mav-secure", overrides, kId); }

  // The device types of the two families of smartphone.
  static constexpr DWORD kList = VEXU_DEVICE_MAV_LIST;
  static constexpr DWORD kSecure = VEXU_DEVICE_MAV_SECURE;

  static qvsim::Settings Platform(DWORD device_type, DWORD platform_value) {
    return {{"device_type", device_type}, {"platform_value", platform_value}};
  }

  qvsim::SmartphoneContacts& contacts() { return phone(kId).Store<qvsim::SmartphoneContacts>(); }

  // On the phone itself. Answers the uid.
  uint64_t AddContact(StringView name, uint64_t uid = 0) {
    return contacts().Put({{{CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_FN, String(name)}}},
                          uid);
  }

  // The first field of each contact on the phone.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const qvsim::PimItem& item : contacts().Items()) {
      const auto contact = qvsim::versit::ReadContact(qvsim::AsChars(item.body));
      names.push_back(qvapi::ToUtf8(std::get<String>(contact.fields.at(0).value)));
    }
    return names;
  }

  static Fields Named(std::string name) { return {{CA_FIELD_SUB_TYPE_FN, std::move(name)}}; }

  // The capability document of a content that a caller asks for without a connection, or the
  // failure in hexadecimal.
  static std::string CapabilityWithoutConnection(DWORD target, const WCHAR* device_id = kId) {
    CA_CONTENT_CAPABILITY record{sizeof record, target, device_id};
    CAAPI_Initialize(CAAPI_VERSION, 0);
    const QVRESULT result =
        CAGetContentCapability(nullptr, 0, CA_CAPABILITY_KIND_DOCUMENT, &record);
    const String text = result == QV_OK ? record.document : qvapi::ToHex(DWORD(result));
    CAFreeContentCapability(nullptr, CA_CAPABILITY_KIND_DOCUMENT, &record);
    CAAPI_Terminate(0);
    return qvapi::ToUtf8(text);
  }

  // Where the library keeps the phone's capability documents, made for a test to fill.
  std::filesystem::path CapabilityCacheFolder() {
    const std::filesystem::path folder = sandbox_.app_data() / "Dromo" / "AB";
    std::filesystem::create_directories(folder);
    return folder;
  }

  // That argument of each such call so far.
  static Numbers Arguments(std::string_view call, const std::string& key) {
    Numbers numbers;
    for (const qvsim::Call& made : qvsim::Journal(call)) numbers.push_back(made.Number(key));
    return numbers;
  }
};

}  // namespace qvtest
