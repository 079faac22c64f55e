// Sample contacts and caller groups of a smartphone.
#include "simulator/core/pim/contacts.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

using qvapi::ToDecimal;

// Their lengths have no common factor, so that the combinations vary.
constexpr StringView kGivenNames[] = {QVTEXT("Maya"), QVTEXT("José"), QVTEXT("Олег"), QVTEXT("蓮"),
                                      QVTEXT("ليلى")};
constexpr StringView kFamilyNames[] = {QVTEXT("D'Arcy"), QVTEXT("Nuñez"), QVTEXT("Παππάς")};

versit::Contact SampleContact(size_t index) {
  versit::Contact contact;
  const auto add = [&](size_t period, uint32_t type, uint32_t sub_type, versit::Value value) {
    if (index % period == 0) contact.fields.push_back({type, sub_type, std::move(value)});
  };
  const String serial = ToDecimal(index + 1, 6);
  const auto day = static_cast<uint8_t>(index % 28 + 1);
  add(1, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_FN,
      String(kGivenNames[index % std::size(kGivenNames)]));
  add(1, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_LN,
      Concat(kFamilyNames[index % std::size(kFamilyNames)], ' ', ToDecimal(index + 1)));
  add(4, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_COMPANY, QVTEXT("Salt; Pepper, and Co"));
  add(7, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_BIRTHDAY, versit::Date{1975, 2, day});
  add(20, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_PICTURE,
      versit::Picture{QVTEXT("JPEG"), "\xFF\xD8 portrait " + ToUtf8(serial) + "\xFF\xD9"});
  add(1, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_MOBILE, QVTEXT("+358500") + serial);
  add(2, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL_WORK, QVTEXT("0207") + serial);
  add(3, CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_EMAIL_HOME,
      serial + QVTEXT("@example.net"));
  add(6, CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_POSTAL,
      versit::PostalAddress{{{}, {}, QVTEXT("4 Quay Street"), QVTEXT("Málaga")}});
  add(5, CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_NOTE,
      QVTEXT("Has the spare key.\nAsk first."));
  return contact;
}

void AddSmartphoneSamples(Phone& phone, size_t count) {
  if (phone.IsFeaturePhone() || count == 0) return;
  SmartphoneContacts& contacts = phone.Store<SmartphoneContacts>();
  std::vector<versit::Group> groups = {{QVTEXT("Team"), {}}, {QVTEXT("家族"), {}}};
  for (size_t i = 0; i < count; ++i) {
    const uint64_t uid = contacts.Put(SampleContact(i));
    // Some are in both groups, and some in neither.
    if (i % 2 == 0) groups[0].members.push_back({uid});
    if (i % 3 == 0) groups[1].members.push_back({uid});
  }
  for (const versit::Group& group : groups) phone.Store<SmartphoneGroups>().Put(group);
}

const SampleMaker kSamples("contacts/smartphone", AddSmartphoneSamples);

}  // namespace
}  // namespace qvsim
