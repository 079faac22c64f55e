#include "tests/content/kel/phonebook_fixture.h"

#include "simulator/core/phone/installation.h"

namespace qvtest {

void PhonebookTest::Make(std::string_view profile, const qvsim::Settings& overrides) {
  qvsim::SetConnectivityVersion(39);
  MakePhone(profile, overrides, kId);
}

qvsim::PhonebookEntry PhonebookTest::AddContact(StringView name, qvsim::PhonebookEntry place) {
  place.fields.insert(place.fields.begin(), {RUQ_PB_FIELD_NAME, String(name)});
  return book().Put(place);
}

std::vector<std::string> PhonebookTest::Names(BYTE memory) {
  std::vector<std::string> names;
  for (const qvsim::PhonebookEntry& entry : book().All(memory)) {
    const qvsim::PhonebookField* name = entry.Field(RUQ_PB_FIELD_NAME);
    names.push_back(name ? qvapi::ToUtf8(name->text) : "");
  }
  return names;
}

}  // namespace qvtest
