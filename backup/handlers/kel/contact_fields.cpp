#include "backup/handlers/kel/contact_fields.h"

namespace qvapi {
namespace {

using enum FieldForm;

// clang-format off
constexpr FieldEncoding kFieldEncodings[] = {
    {7, kText, true},    {8, kText, false},   {9, kText, false},   {10, kText, false},
    {18, kText, false},  {44, kText, false},  {52, kText, true},   {53, kText, true},
    {54, kText, true},   {56, kText, false},  {57, kText, false},  {62, kText, false},
    {63, kText, false},  {70, kText, true},   {71, kText, true},   {72, kText, true},
    {73, kText, true},   {82, kText, false},  {83, kText, false},  {84, kText, false},
    {85, kText, false},  {86, kText, false},
    {11, kNumberedText, false},
    {12, kNumber, false}, {25, kNumber, false}, {28, kNumber, true},  {30, kNumber, true},
    {40, kNumber, false}, {47, kNumber, false}, {64, kNumber, true},  {67, kNumber, true},
    {RUQ_PB_FIELD_POSTAL, kAddress, false},
    {RUQ_PB_FIELD_BIRTHDAY, kDate, false},
    {51, kFile, true},    {55, kFile, true},    {69, kFile, true},
};
// clang-format on

std::optional<size_t> AddressPartOf(BYTE type) {
  if (type < kFirstAddressPart || type >= kFirstAddressPart + RUQ_PB_POSTAL_PART_COUNT) {
    return std::nullopt;
  }
  return type - kFirstAddressPart;
}

// Whether the record held a file.
bool SkipFileRecord(CFileAccess& file) {
  FileRecord record;
  const QVRESULT result = file.ReadFileRecord(record);
  if (result == QV_ERR_FILE_CORRUPT) ThrowError(result);
  return !record.folder.empty();
}

// Adds what one stored field gives to the entry.
void ReadField(CFileAccess& file, bool is_group, StoredEntry& entry) {
  const BYTE type = file.Fields().U8();
  if (type == kMissingFileMarker) {
    FieldReader fields = file.Fields();
    const BYTE real_type = fields.U8();
    fields.Text();
    if (!is_group) entry.fields.push_back({.type = real_type});
    entry.file_left_out = true;
    return;
  }
  if (const auto part = AddressPartOf(type)) {
    const auto address = std::ranges::find(entry.fields, RUQ_PB_FIELD_POSTAL, &StoredField::type);
    StoredField& field = address != entry.fields.end()
                             ? *address
                             : entry.fields.emplace_back(StoredField{.type = RUQ_PB_FIELD_POSTAL});
    field.postal[*part] = file.Fields().Text();
    return;
  }
  const FieldEncoding* encoding = FindFieldEncoding(type);
  if (!encoding) return;  // It has no value that could be read past.
  if (encoding->form == kFile) {
    entry.file_left_out |= SkipFileRecord(file);
    return;
  }

  FieldReader fields = file.Fields();
  StoredField field = {.type = type};
  switch (encoding->form) {
    case kText:
      field.text = fields.Text();
      break;
    case kNumberedText:
      field.number_kind = fields.U8();
      field.text = fields.Text();
      break;
    case kNumber:
      field.number = fields.U32();
      break;
    case kDate:
      field.date.year = fields.U16();
      field.date.month = fields.U8();
      field.date.day = fields.U8();
      field.date.hour = fields.U8();
      field.date.minute = fields.U8();
      break;
    default:
      break;
  }
  entry.fields.push_back(std::move(field));
}

StoredEntry ReadEntry(CFileAccess& file, bool is_group) {
  StoredEntry entry;
  if (is_group) entry.group = file.Fields().U16();
  for (BYTE count = file.Fields().U8(); count > 0; --count) ReadField(file, is_group, entry);
  return entry;
}

}  // namespace

const FieldEncoding* FindFieldEncoding(BYTE type) {
  const auto found = std::ranges::find(kFieldEncodings, type, &FieldEncoding::type);
  return found == std::end(kFieldEncodings) ? nullptr : &*found;
}

StoredContacts ReadStoredContacts(CFileAccess& file) {
  StoredContacts stored;
  if (Succeeded(file.FindSubSection(kCallerGroupsSubSection))) {
    for (WORD count = file.Fields().U16(); count > 0; --count) {
      stored.groups.push_back(ReadEntry(file, true));
    }
  }
  if (Succeeded(file.FindSubSection(kContactEntriesSubSection))) {
    auto& entries = stored.entries.emplace();
    for (DWORD count = file.Fields().U32(); count > 0; --count) {
      entries.push_back(ReadEntry(file, false));
    }
  }
  return stored;
}

std::vector<RUQ_PB_FIELD> ToPhoneFields(StoredEntry& entry) {
  std::vector<RUQ_PB_FIELD> wire;
  for (StoredField& field : entry.fields) {
    RUQ_PB_FIELD& out = wire.emplace_back(RUQ_PB_FIELD{.size = sizeof(RUQ_PB_FIELD)});
    out.code = field.type;
    out.number_kind = field.number_kind;
    const FieldEncoding* encoding = FindFieldEncoding(field.type);
    switch (encoding ? encoding->form : kNumber) {
      case kText:
      case kNumberedText:
        out.value.text = field.text.data();
        break;
      case kAddress:
        out.value.postal.size = sizeof(RUQ_PB_POSTAL);
        for (size_t part = 0; part < field.postal.size(); ++part) {
          if (!field.postal[part].empty()) out.value.postal.parts[part] = field.postal[part].data();
        }
        break;
      case kDate:
        out.value.date = field.date;
        break;
      default:
        out.value.number = field.number;
        break;
    }
  }
  return wire;
}

}  // namespace qvapi
