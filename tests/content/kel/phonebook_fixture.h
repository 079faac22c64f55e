#pragma once

#include "simulator/core/phonebook/phonebook.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

class PhonebookTest : public PhoneTest {
 protected:
  static constexpr const WCHAR* kId = QVTEXT("AB");
  static constexpr const char* kByLocation = "kel-messages";
  static constexpr const char* kByUniqueId = "kel-files";
  static constexpr DWORD kPhoneFolder = 1;
  static constexpr DWORD kSimFolder = 2;

  // With a connectivity library too old to choose the PIM access handler for its contacts.
  void Make(std::string_view profile, const qvsim::Settings& overrides = {});

  qvsim::Phonebook& book() { return PhonebookOf(phone(kId)); }
  qvsim::PhonebookEntry AddContact(StringView name, qvsim::PhonebookEntry place = {});

  // The name field of each entry, in the order of their locations.
  std::vector<std::string> Names(BYTE memory = RUQ_PB_MEMORY_PHONE);

  // The phonebook messages in the journal, without their common prefix.
  static std::vector<std::string> Requests() { return RequestNames("RUQ_MSG_PB_"); }

  static Fields Named(std::string name) { return {{CA_FIELD_SUB_TYPE_NAME, std::move(name)}}; }
};

}  // namespace qvtest
