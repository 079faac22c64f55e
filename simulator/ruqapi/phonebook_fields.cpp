#include "simulator/ruqapi/phonebook_fields.h"

#include "platform/owners.h"
#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

PhonebookField Decode(const RUQ_PB_FIELD& sent, size_t max_length) {
  const std::optional<PhonebookValue> kind = PhonebookValueOf(sent.code);
  if (!kind || (sent.size != 0 && sent.size != sizeof sent)) Refuse(RUQ_PB_STATUS_BAD_FIELD);
  // The phone cuts nothing: a text over the memory's limit is refused.
  const auto whole = [&](const WCHAR* text) {
    const StringView view = ViewOf(text);
    if (view.size() > max_length) Refuse(RUQ_PB_STATUS_BAD_FIELD);
    return String(view);
  };

  PhonebookField field{
      .code = sent.code, .number_kind = sent.number_kind, .position = sent.position};
  switch (*kind) {
    case PhonebookValue::kText:
      field.text = whole(sent.value.text);
      break;
    case PhonebookValue::kNumber:
      field.number = sent.value.number;
      break;
    case PhonebookValue::kDate:
      field.date = sent.value.date;
      break;
    case PhonebookValue::kPostal:
      if (sent.value.postal.size != sizeof(RUQ_PB_POSTAL)) Refuse(RUQ_PB_STATUS_BAD_FIELD);
      std::ranges::transform(sent.value.postal.parts, field.postal.begin(), whole);
  }
  return field;
}

RUQ_PB_FIELD Encode(const PhonebookField& stored) {
  RUQ_PB_FIELD field{sizeof field, stored.position, 0, stored.number_kind, stored.code};
  switch (PhonebookValueOf(stored.code).value_or(PhonebookValue::kNumber)) {
    case PhonebookValue::kText:
      field.value.text = qvapi::Bstr(stored.text).release();
      break;
    case PhonebookValue::kNumber:
      field.value.number = stored.number;
      break;
    case PhonebookValue::kDate:
      field.value.date = stored.date;
      break;
    case PhonebookValue::kPostal:
      field.value.postal.size = sizeof(RUQ_PB_POSTAL);
      std::ranges::transform(stored.postal, field.value.postal.parts, [](const String& part) {
        return part.empty() ? nullptr : qvapi::Bstr(part).release();
      });
  }
  return field;
}

void Release(RUQ_PB_FIELD& field) {
  const std::optional<PhonebookValue> kind = PhonebookValueOf(field.code);
  if (kind == PhonebookValue::kText) SysFreeString(field.value.text);
  if (kind != PhonebookValue::kPostal) return;
  for (WCHAR* part : field.value.postal.parts) SysFreeString(part);
}

}  // namespace

std::vector<PhonebookField> AcceptFields(const Phonebook& phonebook, BYTE memory,
                                         const RUQ_PB_FIELD* fields, size_t count) {
  PhonebookMemory described = phonebook.Describe(memory);
  if (count == 0) Refuse(RUQ_PB_STATUS_BAD_REQUEST);
  // No descriptor tells of it.
  if (memory == RUQ_PB_MEMORY_PHONE) described.max_bytes.emplace(RUQ_PB_FIELD_GROUP, 0);

  std::vector<PhonebookField> accepted;
  for (const RUQ_PB_FIELD& sent : RequestedArray(fields, count)) {
    if (!described.Takes({.code = sent.code, .number_kind = sent.number_kind})) {
      Refuse(RUQ_PB_STATUS_BAD_FIELD);
    }
    accepted.push_back(Decode(sent, described.max_bytes.at(sent.code) / sizeof(WCHAR)));
  }
  return accepted;
}

Bytes CodesOf(const RUQ_PB_FIELD* fields, size_t count) {
  Bytes codes;
  for (const RUQ_PB_FIELD& field : RequestedArray(fields, count)) codes.push_back(field.code);
  return codes;
}

void LendFields(const PhonebookEntry& entry, RUQ_PB_FIELD*& fields, BYTE& count) {
  std::vector<RUQ_PB_FIELD> encoded;
  for (const PhonebookField& field : entry.fields) encoded.push_back(Encode(field));
  fields = LendArray(encoded);
  count = static_cast<BYTE>(encoded.size());
}

void TakeBackFields(RUQ_PB_FIELD*& fields, BYTE& count) { TakeBackArray(fields, count, Release); }

}  // namespace qvsim
