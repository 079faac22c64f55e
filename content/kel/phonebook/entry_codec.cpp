#include "content/kel/phonebook/entry_codec.h"

namespace qvapi {
namespace {

// How many numbers an entry holds, and how many addresses.
constexpr size_t kListLimitOnPhone = 5;
constexpr size_t kListLimitOnSim = 1;

// The phone has no post office box.
constexpr std::pair<RUQ_PB_POSTAL_PART, BSTR CA_POSTAL_ADDRESS::*> kPhonePostalParts[] = {
    {RUQ_PB_POSTAL_EXTENSION, &CA_POSTAL_ADDRESS::extended_address},
    {RUQ_PB_POSTAL_STREET, &CA_POSTAL_ADDRESS::street},
    {RUQ_PB_POSTAL_CITY, &CA_POSTAL_ADDRESS::city},
    {RUQ_PB_POSTAL_STATE, &CA_POSTAL_ADDRESS::state},
    {RUQ_PB_POSTAL_CODE, &CA_POSTAL_ADDRESS::postal_code},
    {RUQ_PB_POSTAL_COUNTRY, &CA_POSTAL_ADDRESS::country},
};

void DecodeValue(const RUQ_PB_FIELD& field, CA_FIELD_VALUE& value) {
  if (field.code == RUQ_PB_FIELD_BIRTHDAY) {
    const auto& [year, month, day, hour, minute] = field.value.date;
    AllocRecord(value.date) = {CA_DATA_DATE_SIZE, year, month, day, hour, minute};
  } else if (field.code == RUQ_PB_FIELD_POSTAL) {
    CA_POSTAL_ADDRESS& postal = AllocRecord(value.postal);
    for (const auto& [part, member] : kPhonePostalParts) {
      postal.*member = CopyBstr(field.value.postal.parts[part]);
    }
  } else if (field.code == RUQ_PB_FIELD_POSTAL_TEXT) {
    CA_POSTAL_ADDRESS& postal = AllocRecord(value.postal);
    postal.extended_address = CopyBstr(field.value.text);
  } else {
    value.text = CopyBstr(field.value.text);
  }
}

// A value record that is missing is written as an empty one.
void EncodeValue(const CA_FIELD_VALUE& value, RUQ_PB_FIELD& field) {
  if (field.code == RUQ_PB_FIELD_BIRTHDAY) {
    const CA_DATA_DATE date = value.date ? *value.date : CA_DATA_DATE{};
    field.value.date = {date.year, date.month, date.day, date.hour, date.minute};
  } else if (field.code == RUQ_PB_FIELD_POSTAL) {
    field.value.postal.size = sizeof(RUQ_PB_POSTAL);
    for (const auto& [part, member] : kPhonePostalParts) {
      field.value.postal.parts[part] = value.postal ? value.postal->*member : nullptr;
    }
  } else {
    field.value.text = value.text;
  }
}

// A memory that keeps an address as one text gets every part of it, in the record's order.
String JoinedAddress(const CA_POSTAL_ADDRESS* postal) {
  constexpr BSTR CA_POSTAL_ADDRESS::*kParts[] = {
      &CA_POSTAL_ADDRESS::post_office_box, &CA_POSTAL_ADDRESS::extended_address,
      &CA_POSTAL_ADDRESS::street,          &CA_POSTAL_ADDRESS::city,
      &CA_POSTAL_ADDRESS::state,           &CA_POSTAL_ADDRESS::postal_code,
      &CA_POSTAL_ADDRESS::country,
  };
  String text;
  if (!postal) return text;
  for (const auto member : kParts) {
    const StringView part = ViewOf(postal->*member);
    if (part.empty()) continue;
    if (!text.empty()) text += QVTEXT(", ");
    text += part;
  }
  return text;
}

bool IsGeneral(const CA_FIELD_DATA& field, DWORD sub_type) {
  return field.type == CA_FIELD_TYPE_CONTACT_GENERAL && field.sub_type == sub_type;
}

bool IsNamePart(const CA_FIELD_DATA& field) {
  return IsGeneral(field, CA_FIELD_SUB_TYPE_FN) || IsGeneral(field, CA_FIELD_SUB_TYPE_LN);
}

// A field that repeats the text of the preferred number or address: it is not stored.
bool IsRepeat(const CA_FIELD_DATA& field) {
  return (field.type == CA_FIELD_TYPE_CONTACT_NUMBER && field.sub_type == kPreferredNumber) ||
         (field.type == CA_FIELD_TYPE_CONTACT_ADDRESS && field.sub_type == kPreferredAddress);
}

// A picture field without bytes brings nothing to lose.
bool HasData(const CA_FIELD_DATA& field) {
  if (field.sub_type != CA_FIELD_SUB_TYPE_PICTURE) return true;
  const CA_PICTURE_DATA* picture = field.value.picture;
  return picture && picture->data && picture->length > 0;
}

const CA_FIELD_DATA* FindGeneral(std::span<const CA_FIELD_DATA> general, DWORD sub_type) {
  const auto found = std::ranges::find_if(
      general, [&](const CA_FIELD_DATA& field) { return IsGeneral(field, sub_type); });
  return found == general.end() ? nullptr : &*found;
}

String CombinedName(std::span<const CA_FIELD_DATA> general) {
  String name;
  for (const DWORD sub_type : {CA_FIELD_SUB_TYPE_FN, CA_FIELD_SUB_TYPE_LN}) {
    const CA_FIELD_DATA* field = FindGeneral(general, sub_type);
    const StringView part = field ? ViewOf(field->value.text) : StringView();
    if (!name.empty() && !part.empty()) name += ' ';
    name += part;
  }
  return name;
}

}  // namespace

Owned<CA_DATA_CONTACT> DecodeEntry(std::span<const RUQ_PB_FIELD> fields,
                                   const PictureFetcher& fetch_picture) {
  Owned<CA_DATA_CONTACT> contact;
  for (const RUQ_PB_FIELD& field : fields) {
    const std::optional<FieldMapping> mapping = MappingForReading(field);
    if (!mapping) continue;
    const auto append = [&]() -> CA_FIELD_VALUE& {
      CA_FIELD_DATA& appended = AppendField(*contact, mapping->type, mapping->sub_type);
      appended.position = field.position;
      return appended.value;
    };
    if (field.code != RUQ_PB_FIELD_PICTURE) {
      DecodeValue(field, append());
    } else if (const auto picture = fetch_picture(field.value.number)) {
      AssignBytes(AllocRecord(append().picture), *picture);
    }
  }
  return contact;
}

EncodedEntry::EncodedEntry(const CA_DATA_CONTACT& contact, const MemoryStatus& status,
                           size_t field_limit)
    : status_(status) {
  const size_t list_limit =
      status.memory == RUQ_PB_MEMORY_SIM ? kListLimitOnSim : kListLimitOnPhone;
  AddGeneral(FieldsOf(contact.general));
  AddUpTo(list_limit, FieldsOf(contact.numbers));
  AddUpTo(list_limit, FieldsOf(contact.addresses));
  AddUpTo(field_limit, FieldsOf(contact.personal));
  if (fields_.size() > field_limit) {
    left_out_ += fields_.size() - field_limit;
    fields_.resize(field_limit);
  }
}

EncodedEntry::EncodedEntry(const CA_FIELD_DATA& field, const MemoryStatus& status)
    : status_(status) {
  AddGeneral({&field, 1});
}

bool EncodedEntry::Add(const CA_FIELD_DATA& field) {
  const std::optional<FieldMapping> mapping = MappingForWriting(field, status_);
  if (!mapping) {
    if (!IsRepeat(field) && !IsNamePart(field) && HasData(field)) ++left_out_;
    return false;
  }
  fields_.push_back({.position = static_cast<BYTE>(field.position),
                     .number_kind = mapping->number_kind,
                     .code = mapping->code});
  if (mapping->code == RUQ_PB_FIELD_POSTAL_TEXT) {
    fields_.back().value.text =
        joined_addresses_.emplace_back(JoinedAddress(field.value.postal)).data();
  } else {
    EncodeValue(field.value, fields_.back());
  }
  return true;
}

// A memory without first and last names gets them as one name, unless the contact brings its own.
void EncodedEntry::AddGeneral(std::span<const CA_FIELD_DATA> general) {
  const bool own_name = FindGeneral(general, CA_FIELD_SUB_TYPE_NAME) != nullptr;
  bool named = own_name;
  for (const CA_FIELD_DATA& field : general) {
    if (Add(field) || !IsNamePart(field)) continue;
    // Beside a name of the contact's own, a first or last name has no place.
    if (own_name) ++left_out_;
    if (std::exchange(named, true)) continue;
    combined_name_ = CombinedName(general);
    fields_.push_back({.position = static_cast<BYTE>(field.position), .code = RUQ_PB_FIELD_NAME});
    fields_.back().value.text = combined_name_.data();
  }
}

void EncodedEntry::AddUpTo(size_t most, std::span<const CA_FIELD_DATA> list) {
  for (const CA_FIELD_DATA& field : list) {
    if (most == 0) {
      if (!IsRepeat(field)) ++left_out_;
    } else if (Add(field)) {
      --most;
    }
  }
}

}  // namespace qvapi
