#include "content/kel/phonebook/field_map.h"

#include <algorithm>

#include "frame/device/message_connection.h"

namespace qvapi {
namespace {

constexpr FieldMapping General(DWORD sub_type, BYTE code) {
  return {CA_FIELD_TYPE_CONTACT_GENERAL, sub_type, code};
}
constexpr FieldMapping Number(DWORD sub_type, BYTE kind) {
  return {CA_FIELD_TYPE_CONTACT_NUMBER, sub_type, RUQ_PB_FIELD_NUMBER, kind};
}
constexpr FieldMapping Address(DWORD sub_type, BYTE code) {
  return {CA_FIELD_TYPE_CONTACT_ADDRESS, sub_type, code};
}
constexpr FieldMapping Personal(DWORD sub_type, BYTE code) {
  return {CA_FIELD_TYPE_CONTACT_PI, sub_type, code};
}

// The phone does not tell home from work in most fields. Reading takes the first row of a code or a
// kind, and writing the first row of a sub-type that the memory lists.
constexpr FieldMapping kFieldMap[] = {
    General(CA_FIELD_SUB_TYPE_NAME, RUQ_PB_FIELD_NAME),
    General(CA_FIELD_SUB_TYPE_FN, RUQ_PB_FIELD_FIRST_NAME),
    General(CA_FIELD_SUB_TYPE_LN, RUQ_PB_FIELD_LAST_NAME),
    General(CA_FIELD_SUB_TYPE_COMPANY, RUQ_PB_FIELD_COMPANY),
    General(CA_FIELD_SUB_TYPE_NICKNAME, RUQ_PB_FIELD_NICKNAME),
    General(CA_FIELD_SUB_TYPE_BIRTHDAY, RUQ_PB_FIELD_BIRTHDAY),
    General(CA_FIELD_SUB_TYPE_FORMAL_NAME, RUQ_PB_FIELD_FORMAL_NAME),
    General(CA_FIELD_SUB_TYPE_JOB_TITLE, RUQ_PB_FIELD_JOB_TITLE),
    General(CA_FIELD_SUB_TYPE_PICTURE, RUQ_PB_FIELD_PICTURE),

    Number(CA_FIELD_SUB_TYPE_TEL, RUQ_PB_NUMBER_PLAIN),
    Number(CA_FIELD_SUB_TYPE_TEL, RUQ_PB_NUMBER_GENERAL),
    Number(CA_FIELD_SUB_TYPE_TEL_HOME, RUQ_PB_NUMBER_HOME),
    Number(CA_FIELD_SUB_TYPE_TEL_WORK, RUQ_PB_NUMBER_WORK),
    Number(CA_FIELD_SUB_TYPE_MOBILE, RUQ_PB_NUMBER_MOBILE),
    Number(CA_FIELD_SUB_TYPE_MOBILE_HOME, RUQ_PB_NUMBER_MOBILE),
    Number(CA_FIELD_SUB_TYPE_MOBILE_WORK, RUQ_PB_NUMBER_MOBILE),
    Number(CA_FIELD_SUB_TYPE_PAGER, RUQ_PB_NUMBER_PAGER),
    Number(CA_FIELD_SUB_TYPE_FAX, RUQ_PB_NUMBER_FAX),
    Number(CA_FIELD_SUB_TYPE_FAX_HOME, RUQ_PB_NUMBER_FAX),
    Number(CA_FIELD_SUB_TYPE_FAX_WORK, RUQ_PB_NUMBER_FAX),
    Number(CA_FIELD_SUB_TYPE_VIDEO, RUQ_PB_NUMBER_VIDEO),
    Number(CA_FIELD_SUB_TYPE_TEL_PREF, RUQ_PB_NUMBER_GENERAL),
    Number(CA_FIELD_SUB_TYPE_VOIP, RUQ_PB_NUMBER_VOIP),

    Address(CA_FIELD_SUB_TYPE_EMAIL, RUQ_PB_FIELD_EMAIL),
    Address(CA_FIELD_SUB_TYPE_EMAIL_HOME, RUQ_PB_FIELD_EMAIL),
    Address(CA_FIELD_SUB_TYPE_EMAIL_WORK, RUQ_PB_FIELD_EMAIL),
    Address(CA_FIELD_SUB_TYPE_WEB, RUQ_PB_FIELD_WEB),
    Address(CA_FIELD_SUB_TYPE_WEB_HOME, RUQ_PB_FIELD_WEB),
    Address(CA_FIELD_SUB_TYPE_WEB_WORK, RUQ_PB_FIELD_WEB),
    Address(CA_FIELD_SUB_TYPE_POSTAL, RUQ_PB_FIELD_POSTAL),
    Address(CA_FIELD_SUB_TYPE_POSTAL, RUQ_PB_FIELD_POSTAL_TEXT),
    Address(CA_FIELD_SUB_TYPE_PTT, RUQ_PB_FIELD_PTT),
    Address(CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO, RUQ_PB_FIELD_SIP),

    Personal(CA_FIELD_SUB_TYPE_NOTE, RUQ_PB_FIELD_NOTE),
    Personal(CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE, RUQ_PB_FIELD_WIRELESS_VILLAGE),
};

template <class Test>
std::optional<FieldMapping> FirstRow(Test test) {
  const auto found = std::ranges::find_if(kFieldMap, test);
  return found == std::end(kFieldMap) ? std::nullopt : std::optional(*found);
}

bool IsRowOf(const FieldMapping& row, const CA_FIELD_DATA& field) {
  return row.type == field.type && row.sub_type == field.sub_type;
}

bool IsWritable(const FieldMapping& row, const MemoryStatus& status) {
  if (row.code == RUQ_PB_FIELD_NUMBER) return status.ListsNumberKind(row.number_kind);
  if (row.code == RUQ_PB_FIELD_PICTURE) return false;
  const bool phone_only =
      row.code == RUQ_PB_FIELD_POSTAL_TEXT || row.type == CA_FIELD_TYPE_CONTACT_PI;
  return !(phone_only && status.memory == RUQ_PB_MEMORY_SIM) && status.ListsCode(row.code);
}

}  // namespace

MemoryStatus MemoryStatus::From(const RUQ_PB_MEMORY_STATUS& answer) {
  MemoryStatus status{.memory = answer.memory};
  for (const auto& descriptor : AnsweredSpan(answer.descriptors, answer.descriptor_count)) {
    Descriptor& copy = status.descriptors.emplace_back(
        Descriptor{descriptor.kind, descriptor.code, descriptor.max_bytes, {}});
    if (descriptor.kind != RUQ_PB_DESCRIBES_NUMBERS) continue;
    const auto kinds = AnsweredSpan(descriptor.number_kinds, descriptor.number_kind_count);
    copy.number_kinds.assign(kinds.begin(), kinds.end());
  }
  return status;
}

bool MemoryStatus::ListsCode(BYTE code) const {
  return std::ranges::any_of(descriptors, [&](const Descriptor& descriptor) {
    return descriptor.kind == RUQ_PB_DESCRIBES_FIELD && descriptor.code == code;
  });
}

bool MemoryStatus::ListsNumberKind(BYTE number_kind) const {
  return std::ranges::any_of(descriptors, [&](const Descriptor& descriptor) {
    return std::ranges::count(descriptor.number_kinds, number_kind) != 0;
  });
}

std::optional<FieldMapping> MappingOfCode(BYTE code) {
  if (code == RUQ_PB_FIELD_NUMBER) return std::nullopt;
  return FirstRow([&](const FieldMapping& row) { return row.code == code; });
}

std::optional<FieldMapping> MappingOfNumberKind(BYTE number_kind) {
  return FirstRow([&](const FieldMapping& row) {
    return row.code == RUQ_PB_FIELD_NUMBER && row.number_kind == number_kind;
  });
}

std::optional<FieldMapping> MappingForReading(const RUQ_PB_FIELD& field) {
  if (field.code != RUQ_PB_FIELD_NUMBER) return MappingOfCode(field.code);
  if (field.number_kind == RUQ_PB_NUMBER_VOIP) return std::nullopt;
  return MappingOfNumberKind(field.number_kind == RUQ_PB_NUMBER_OFFICE ? RUQ_PB_NUMBER_WORK
                                                                       : field.number_kind);
}

std::optional<FieldMapping> MappingForWriting(const CA_FIELD_DATA& field,
                                              const MemoryStatus& status) {
  return FirstRow(
      [&](const FieldMapping& row) { return IsRowOf(row, field) && IsWritable(row, status); });
}

BYTE CodeForDeleting(const CA_FIELD_DATA& field, const MemoryStatus& status) {
  if (field.type == CA_FIELD_TYPE_CONTACT_NUMBER) return RUQ_PB_FIELD_NUMBER;
  const auto found = FirstRow([&](const FieldMapping& row) {
    return IsRowOf(row, field) && (row.code != RUQ_PB_FIELD_POSTAL || status.ListsCode(row.code));
  });
  return found ? found->code : 0;
}

}  // namespace qvapi
