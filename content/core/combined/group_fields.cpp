#include "content/core/combined/group_fields.h"

namespace qvapi {
namespace {

bool IsGroupField(const CA_FIELD_DATA& field) {
  return field.sub_type == CA_FIELD_SUB_TYPE_CONTACT_GROUP;
}

// The only personal fields that such a phone keeps unasked.
bool IsStickyPersonalField(DWORD sub_type) {
  return sub_type == CA_FIELD_SUB_TYPE_NOTE || sub_type == CA_FIELD_SUB_TYPE_OTHER_TEXT_1 ||
         sub_type == CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE;
}

std::vector<DWORD> MissingSubTypes(const CA_FIELD_LIST& stored, const CA_FIELD_LIST& now) {
  std::vector<DWORD> missing;
  for (const CA_FIELD_DATA& field : FieldsOf(stored)) missing.push_back(field.sub_type);
  for (const CA_FIELD_DATA& field : FieldsOf(now)) {
    const auto kept = std::ranges::find(missing, field.sub_type);
    if (kept != missing.end()) missing.erase(kept);
  }
  return missing;
}

void AppendEmpty(CA_DATA_CONTACT& contact, DWORD type, std::span<const DWORD> sub_types) {
  for (DWORD sub_type : sub_types) {
    CA_FIELD_DATA& field = AppendField(contact, type, sub_type);
    if (ContactValueKind(field) == ValueKind::kPostal) AllocRecord(field.value.postal);
  }
}

}  // namespace

std::vector<String> CollectGroupNames(const CA_DATA_CONTACT& contact) {
  std::vector<String> names;
  for (const CA_FIELD_DATA& field : FieldsOf(contact.personal)) {
    const StringView name = IsGroupField(field) ? ReadableText(field.value.text) : StringView();
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

void StripGroupFields(CA_DATA_CONTACT& contact) {
  const std::span<CA_FIELD_DATA> fields = FieldsOf(contact.personal);
  BYTE kept = 0;
  for (CA_FIELD_DATA& field : fields) {
    if (IsGroupField(field)) {
      ReleaseRecord(field);
    } else {
      fields[kept++] = field;
    }
  }
  contact.personal.count = kept;
  if (kept == 0) FreeHeapBlock(std::exchange(contact.personal.fields, nullptr));
}

void SetGroupFields(CA_DATA_CONTACT& contact, std::span<const String> names) {
  StripGroupFields(contact);
  for (const String& name : names) {
    CA_FIELD_DATA& field =
        AppendField(contact, CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_CONTACT_GROUP);
    field.value.text = NewBstr(name);
  }
}

RemovedFields DetectRemovedFields(const CA_DATA_CONTACT& stored, const CA_DATA_CONTACT& contact) {
  RemovedFields removed{MissingSubTypes(stored.numbers, contact.numbers),
                        MissingSubTypes(stored.addresses, contact.addresses),
                        MissingSubTypes(stored.personal, contact.personal)};
  std::erase_if(removed.personal, [](DWORD sub_type) { return !IsStickyPersonalField(sub_type); });
  return removed;
}

void AppendEmptyFields(CA_DATA_CONTACT& contact, const RemovedFields& removed) {
  AppendEmpty(contact, CA_FIELD_TYPE_CONTACT_NUMBER, removed.numbers);
  AppendEmpty(contact, CA_FIELD_TYPE_CONTACT_ADDRESS, removed.addresses);
  AppendEmpty(contact, CA_FIELD_TYPE_CONTACT_PI, removed.personal);
}

}  // namespace qvapi
