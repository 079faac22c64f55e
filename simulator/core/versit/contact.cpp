// Contacts as vCard 2.1.
#include <qvapi/content_items.h>

#include <algorithm>

#include "simulator/core/versit/items.h"

namespace qvsim::versit {
namespace {

constexpr uint32_t kGeneral = CA_FIELD_TYPE_CONTACT_GENERAL;
constexpr uint32_t kNumber = CA_FIELD_TYPE_CONTACT_NUMBER;
constexpr uint32_t kAddress = CA_FIELD_TYPE_CONTACT_ADDRESS;
constexpr uint32_t kPersonal = CA_FIELD_TYPE_CONTACT_PI;

constexpr std::string_view kSyncOptions[] = {"PRIVATE", "PUBLIC", "NONE"};
constexpr std::string_view kGenders[] = {"MALE", "FEMALE", "UNDEFINED"};

struct Row {
  uint32_t type;
  uint32_t sub_type;
  std::string_view head;
  ValueNames names = {};
};

// A field is written by its first row. A property is read by the first row whose parameters it
// has, so the more specific rows come first.
constexpr Row kRows[] = {
    {kGeneral, CA_FIELD_SUB_TYPE_FORMAL_NAME, "FN"},
    {kGeneral, CA_FIELD_SUB_TYPE_JOB_TITLE, "TITLE"},
    {kGeneral, CA_FIELD_SUB_TYPE_BIRTHDAY, "BDAY"},
    {kGeneral, CA_FIELD_SUB_TYPE_PICTURE, "PHOTO"},
    {kGeneral, CA_FIELD_SUB_TYPE_NICKNAME, "X-NICKNAME"},
    {kGeneral, CA_FIELD_SUB_TYPE_NICKNAME, "X-MAVSECONDNAME"},
    {kGeneral, CA_FIELD_SUB_TYPE_NICKNAME, "NICKNAME"},
    {kGeneral, CA_FIELD_SUB_TYPE_COMPANY_NAME_PRONUNCIATION, "X-IRMC-ORG"},
    {kGeneral, CA_FIELD_SUB_TYPE_SPOUSE, "X-SPOUSE"},
    {kGeneral, CA_FIELD_SUB_TYPE_CHILDREN, "X-CHILDREN"},
    {kGeneral, CA_FIELD_SUB_TYPE_ASSISTANT, "X-ASSISTANT"},
    {kGeneral, CA_FIELD_SUB_TYPE_ANNIVERSARY, "X-ANNIVERSARY"},
    {kNumber, CA_FIELD_SUB_TYPE_MOBILE_HOME, "TEL;CELL;HOME"},
    {kNumber, CA_FIELD_SUB_TYPE_MOBILE_WORK, "TEL;CELL;WORK"},
    {kNumber, CA_FIELD_SUB_TYPE_MOBILE, "TEL;CELL"},
    {kNumber, CA_FIELD_SUB_TYPE_FAX_HOME, "TEL;FAX;HOME"},
    {kNumber, CA_FIELD_SUB_TYPE_FAX_WORK, "TEL;FAX;WORK"},
    {kNumber, CA_FIELD_SUB_TYPE_FAX, "TEL;FAX"},
    {kNumber, CA_FIELD_SUB_TYPE_VIDEO_HOME, "TEL;VIDEO;HOME"},
    {kNumber, CA_FIELD_SUB_TYPE_VIDEO_WORK, "TEL;VIDEO;WORK"},
    {kNumber, CA_FIELD_SUB_TYPE_VIDEO, "TEL;VIDEO"},
    {kNumber, CA_FIELD_SUB_TYPE_PAGER, "TEL;PAGER"},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_CAR, "TEL;CAR"},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_HOME, "TEL;HOME"},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_WORK, "TEL;WORK"},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_PREF, "TEL;PREF"},
    {kNumber, CA_FIELD_SUB_TYPE_TEL, "TEL"},
    {kNumber, CA_FIELD_SUB_TYPE_ASSISTANT_TEL, "X-ASSISTANT-TEL"},
    {kNumber, CA_FIELD_SUB_TYPE_VOIP_HOME, "X-SIP;VOIP;HOME"},
    {kNumber, CA_FIELD_SUB_TYPE_VOIP_WORK, "X-SIP;VOIP;WORK"},
    {kNumber, CA_FIELD_SUB_TYPE_VOIP, "X-SIP;VOIP"},
    {kAddress, CA_FIELD_SUB_TYPE_PTT, "X-SIP;POC"},
    {kAddress, CA_FIELD_SUB_TYPE_PTT, "X-PTT"},
    {kAddress, CA_FIELD_SUB_TYPE_GOLT, "X-SIP;GOLT"},
    {kAddress, CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO, "X-SIP"},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL_HOME, "EMAIL;HOME"},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL_WORK, "EMAIL;WORK"},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL, "EMAIL"},
    {kAddress, CA_FIELD_SUB_TYPE_WEB_HOME, "URL;HOME"},
    {kAddress, CA_FIELD_SUB_TYPE_WEB_WORK, "URL;WORK"},
    {kAddress, CA_FIELD_SUB_TYPE_WEB, "URL"},
    {kAddress, CA_FIELD_SUB_TYPE_POSTAL_PRIVATE, "ADR;HOME"},
    {kAddress, CA_FIELD_SUB_TYPE_POSTAL_BUSINESS, "ADR;WORK"},
    {kAddress, CA_FIELD_SUB_TYPE_POSTAL, "ADR"},
    {kPersonal, CA_FIELD_SUB_TYPE_NOTE, "NOTE"},
    {kPersonal, CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE, "X-WV-ID"},
    {kPersonal, CA_FIELD_SUB_TYPE_SYNC_OPTION, "X-CLASS", kSyncOptions},
    {kPersonal, CA_FIELD_SUB_TYPE_GEO_INFO, "GEO"},
    {kPersonal, CA_FIELD_SUB_TYPE_IMPP, "X-IMPP"},
    {kPersonal, CA_FIELD_SUB_TYPE_IMPP, "X-JABBER"},
    {kPersonal, CA_FIELD_SUB_TYPE_FAVORITE, "X-FAVORITE"},
    {kPersonal, CA_FIELD_SUB_TYPE_CONTACT_GROUP, "X-CATEGORIES"},
    {kPersonal, CA_FIELD_SUB_TYPE_GENDER, "X-GENDER", kGenders},
};

// A property that joins several general fields as its parts.
struct Compound {
  std::string_view name;
  std::span<const uint32_t> parts;
};

constexpr uint32_t kNameParts[] = {CA_FIELD_SUB_TYPE_LN, CA_FIELD_SUB_TYPE_FN, CA_FIELD_SUB_TYPE_MN,
                                   CA_FIELD_SUB_TYPE_TITLE, CA_FIELD_SUB_TYPE_SUFFIX};
constexpr uint32_t kCompanyParts[] = {CA_FIELD_SUB_TYPE_COMPANY, CA_FIELD_SUB_TYPE_DEPARTMENT};
constexpr uint32_t kSoundParts[] = {CA_FIELD_SUB_TYPE_FAMILY_NAME_PRONUNCIATION,
                                    CA_FIELD_SUB_TYPE_GIVEN_NAME_PRONUNCIATION};
constexpr Compound kCompounds[] = {
    {"N", kNameParts}, {"ORG", kCompanyParts}, {"X-IRMC-N", kSoundParts}};

// A name that is not divided stands alone in "N", without a semicolon.
constexpr uint32_t kWholeNamePart[] = {CA_FIELD_SUB_TYPE_NAME};
constexpr Compound kWholeName = {"N", kWholeNamePart};

// Writes the first field of each of the compound's sub-types, unless it is empty and so would not
// be found again, and marks those fields as written.
bool AddCompound(Object& card, const Compound& compound, std::span<const Field> fields,
                 std::vector<bool>& written) {
  std::vector<String> parts;
  for (const uint32_t sub_type : compound.parts) {
    const auto field = std::ranges::find_if(fields, [&](const Field& candidate) {
      return candidate.type == kGeneral && candidate.sub_type == sub_type;
    });
    parts.push_back(field == fields.end() ? String() : std::get<String>(field->value));
    if (!parts.back().empty()) written[static_cast<size_t>(field - fields.begin())] = true;
  }
  if (std::ranges::all_of(parts, &String::empty)) return false;
  while (compound.name != "N" && parts.back().empty()) parts.pop_back();
  card.Add(compound.name).SetParts(parts);
  return true;
}

void AddField(Object& card, const Field& field) {
  for (const Row& row : kRows) {
    if (row.type == field.type && row.sub_type == field.sub_type) {
      return AddValue(card, row.head, field.value, row.names);
    }
  }
  AddUnnamedField(card, field);
}

void ReadCompound(const Property& property, const Compound& compound, std::vector<Field>& fields) {
  std::vector<String> parts = property.Parts();
  const auto sub_types =
      compound.name == "N" && parts.size() == 1 ? kWholeName.parts : compound.parts;
  const auto first = static_cast<ptrdiff_t>(fields.size());
  for (size_t i = 0; i < std::min(parts.size(), sub_types.size()); ++i) {
    if (!parts[i].empty()) fields.push_back({kGeneral, sub_types[i], std::move(parts[i])});
  }
  std::ranges::sort(fields.begin() + first, fields.end(), {}, &Field::sub_type);
}

bool Matches(const Row& row, const Property& property) {
  if (row.head.substr(0, row.head.find(';')) != property.name) return false;
  return std::ranges::all_of(Tokens(row.head.substr(property.name.size()), ";"),
                             [&](std::string_view parameter) { return property.Has(parameter); });
}

void ReadField(const Property& property, std::vector<Field>& fields) {
  const Row* row = std::ranges::find_if(kRows, [&](const Row& r) { return Matches(r, property); });
  const bool named = row != std::end(kRows);
  std::optional<Field> field =
      named ? Field{row->type, row->sub_type, {}} : ReadUnnamedField(property);
  if (!field) return;
  field->value = BlankContactValue(field->type, field->sub_type);
  if (ReadValue(property, field->value, named ? row->names : ValueNames())) {
    fields.push_back(std::move(*field));
  }
}

std::vector<Field> GroupedByType(std::vector<Field> fields) {
  std::ranges::stable_sort(fields, {}, &Field::type);
  return fields;
}

std::vector<Field> ReadFields(const Object& card) {
  std::vector<Field> fields;
  for (const Property& property : card.properties) {
    const Compound* compound = std::ranges::find(kCompounds, property.name, &Compound::name);
    if (compound != std::end(kCompounds)) {
      ReadCompound(property, *compound, fields);
    } else {
      ReadField(property, fields);
    }
  }
  return GroupedByType(std::move(fields));
}

// A list that was tampered with must not give a field a type whose values are of another kind.
bool HoldsItsKind(const Field& field) {
  return field.type >= kGeneral && field.type <= kPersonal &&
         field.value.index() == BlankContactValue(field.type, field.sub_type).index();
}

}  // namespace

Object ToObject(const Contact& contact) {
  const std::vector<Field> fields = GroupedByType(contact.fields);
  Object card = Object::Versioned("VCARD", "2.1");
  std::vector<bool> written(fields.size());
  if (!AddCompound(card, kCompounds[0], fields, written) &&
      !AddCompound(card, kWholeName, fields, written)) {
    card.Add("N", ";;;;");  // Every vCard must have one.
  }
  for (const Compound& compound : std::span(kCompounds).subspan(1)) {
    AddCompound(card, compound, fields, written);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!written[i]) AddField(card, fields[i]);
  }
  AddFieldList(card, fields, ReadFields(card));
  return card;
}

Contact ReadContact(std::string_view text) {
  const Object card = Parse(text, "VCARD");
  std::vector<Field> fields = ReadFields(card);
  ApplyFieldList(card, fields);
  if (!std::ranges::all_of(fields, HoldsItsKind)) Refuse(QV_ERR_BAD_FILE_FORMAT);
  return {GroupedByType(std::move(fields))};
}

}  // namespace qvsim::versit
