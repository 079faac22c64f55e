// Sample contacts and caller groups of a feature phone.
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

using qvapi::ToDecimal;

// Their lengths have no common factor, so that the combinations vary.
constexpr StringView kFirstNames[] = {QVTEXT("Ann"),   QVTEXT("Björn"), QVTEXT("Chloé"),
                                      QVTEXT("Ивана"), QVTEXT("Emeka"), QVTEXT("美咲"),
                                      QVTEXT("Σοφία")};
constexpr StringView kLastNames[] = {QVTEXT("Lee"), QVTEXT("O'Neil"), QVTEXT("Müller"),
                                     QVTEXT("Петрова"), QVTEXT("佐藤")};
constexpr StringView kGroupNames[] = {QVTEXT("Family"), QVTEXT("Work"), QVTEXT("Друзья")};

constexpr size_t kContactsPerPicture = 20;

std::vector<PhonebookField> SampleFields(size_t index, bool with_name_parts) {
  const String first(kFirstNames[index % std::size(kFirstNames)]);
  const String last = Concat(kLastNames[index % std::size(kLastNames)], ' ', ToDecimal(index + 1));
  const String serial = ToDecimal(index + 1, 6);

  std::vector<PhonebookField> fields = {{RUQ_PB_FIELD_NAME, Concat(first, ' ', last)}};
  if (with_name_parts) fields = {{RUQ_PB_FIELD_FIRST_NAME, first}, {RUQ_PB_FIELD_LAST_NAME, last}};
  const auto add_every = [&](size_t period, PhonebookField field) {
    if (index % period == 0) fields.push_back(std::move(field));
  };
  const auto month = static_cast<BYTE>(index % 12 + 1);
  add_every(1, {RUQ_PB_FIELD_NUMBER, QVTEXT("+447700") + serial, RUQ_PB_NUMBER_MOBILE});
  add_every(2, {RUQ_PB_FIELD_NUMBER, QVTEXT("01632") + serial, RUQ_PB_NUMBER_HOME});
  add_every(3, {RUQ_PB_FIELD_EMAIL, Concat(QVTEXT("contact"), serial, QVTEXT("@example.org"))});
  add_every(4, {RUQ_PB_FIELD_COMPANY, QVTEXT("Sharp; Flat, and Sons")});
  add_every(4, {.code = RUQ_PB_FIELD_BIRTHDAY, .date = {1980, month, 17}});
  add_every(5, {RUQ_PB_FIELD_NOTE, QVTEXT("Met at the café.\nCall back.")});
  add_every(6, {RUQ_PB_FIELD_POSTAL_TEXT, QVTEXT("1 Mill Lane, Oulu")});
  PhonebookField postal{RUQ_PB_FIELD_POSTAL};
  postal.postal[RUQ_PB_POSTAL_STREET] = QVTEXT("1 Mill Lane");
  postal.postal[RUQ_PB_POSTAL_CITY] = QVTEXT("Oulu");
  add_every(6, postal);
  return fields;
}

// Only phones whose contacts go by unique id serve their groups.
std::vector<WORD> AddSampleGroups(Phone& phone) {
  std::vector<WORD> numbers;
  if (phone.profile().Text("property.BQAPI_MSGServer") != QVTEXT("1")) return numbers;
  for (const StringView name : kGroupNames) {
    const PhonebookEntry group{{{RUQ_PB_FIELD_NAME, String(name)}}, RUQ_PB_MEMORY_GROUPS};
    numbers.push_back(PhonebookOf(phone).Put(group).location);
  }
  return numbers;
}

void AddSampleContacts(Phone& phone, size_t count) {
  if (!phone.IsFeaturePhone() || count == 0) return;
  Phonebook& book = PhonebookOf(phone);
  const PhonebookMemory memory = book.Describe(RUQ_PB_MEMORY_PHONE);
  const bool has_pictures =
      memory.Takes({RUQ_PB_FIELD_PICTURE}) && !phone.profile().List("memories").empty();
  const std::vector<WORD> groups = AddSampleGroups(phone);

  for (size_t i = 0; i < std::min(count, memory.capacity); ++i) {
    std::vector<PhonebookField> fields = SampleFields(i, memory.Takes({RUQ_PB_FIELD_FIRST_NAME}));
    std::erase_if(fields, [&](const PhonebookField& field) { return !memory.Takes(field); });
    if (has_pictures && i % kContactsPerPicture == 0) {
      fields.push_back(book.AddFile(ToBytes("\xFF\xD8 picture " + std::to_string(i) + "\xFF\xD9")));
    }
    // Some are left in no group.
    if (const size_t group = i % (groups.size() + 1); group < groups.size()) {
      fields.push_back({.code = RUQ_PB_FIELD_GROUP, .number = groups[group]});
    }
    book.Put({std::move(fields)});
  }
}

const SampleMaker kContacts("contacts/phonebook", AddSampleContacts);

}  // namespace
}  // namespace qvsim
