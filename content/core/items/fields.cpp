#include "content/core/items/fields.h"

#include "frame/exports/probe.h"

namespace qvapi {
namespace {

struct KindRule {
  DWORD type;
  DWORD first_sub_type;
  DWORD last_sub_type;
  ValueKind kind;
};

constexpr DWORD kGeneral = CA_FIELD_TYPE_CONTACT_GENERAL;
constexpr DWORD kAddress = CA_FIELD_TYPE_CONTACT_ADDRESS;
constexpr DWORD kPersonal = CA_FIELD_TYPE_CONTACT_PI;
constexpr DWORD kLastSubType = 0xFFFFFFFF;

constexpr KindRule Only(DWORD type, DWORD sub_type, ValueKind kind) {
  return {type, sub_type, sub_type, kind};
}

// The first row that matches holds.
constexpr KindRule kContactKinds[] = {
    Only(kGeneral, CA_FIELD_SUB_TYPE_BIRTHDAY, ValueKind::kDate),
    Only(kGeneral, CA_FIELD_SUB_TYPE_ANNIVERSARY, ValueKind::kDate),
    Only(kGeneral, CA_FIELD_SUB_TYPE_PICTURE, ValueKind::kPicture),
    {kGeneral, 0, kLastSubType, ValueKind::kText},
    {CA_FIELD_TYPE_CONTACT_NUMBER, 0, kLastSubType, ValueKind::kText},
    {kAddress, CA_FIELD_SUB_TYPE_POSTAL, CA_FIELD_SUB_TYPE_POSTAL_PRIVATE, ValueKind::kPostal},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL, CA_FIELD_SUB_TYPE_EMAIL_WORK, ValueKind::kText},
    {kAddress, CA_FIELD_SUB_TYPE_WEB, CA_FIELD_SUB_TYPE_WEB_WORK, ValueKind::kText},
    {kAddress, CA_FIELD_SUB_TYPE_PTT, CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO, ValueKind::kText},
    Only(kAddress, CA_FIELD_SUB_TYPE_GOLT, ValueKind::kText),
    Only(kAddress, CA_FIELD_SUB_TYPE_OTHER_ADDRESS, ValueKind::kText),
    {kPersonal, CA_FIELD_SUB_TYPE_NOTE, CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE, ValueKind::kText},
    Only(kPersonal, CA_FIELD_SUB_TYPE_SYNC_OPTION, ValueKind::kNumber),
    Only(kPersonal, CA_FIELD_SUB_TYPE_GEO_INFO, ValueKind::kGeo),
    Only(kPersonal, CA_FIELD_SUB_TYPE_IMPP, ValueKind::kImpp),
    Only(kPersonal, CA_FIELD_SUB_TYPE_FAVORITE, ValueKind::kNumber),
    Only(kPersonal, CA_FIELD_SUB_TYPE_CONTACT_GROUP, ValueKind::kText),
    Only(kPersonal, CA_FIELD_SUB_TYPE_GENDER, ValueKind::kNumber),
};

ValueKind ItemDataKind(DWORD item_type) {
  switch (item_type) {
    case CA_CALENDAR_ITEM_MEETING:
    case CA_CALENDAR_ITEM_CALL:
    case CA_CALENDAR_ITEM_MEMO:
    case CA_CALENDAR_ITEM_REMINDER:
    case CA_CALENDAR_ITEM_TODO:
      return ValueKind::kText;
    case CA_CALENDAR_ITEM_BIRTHDAY:
    case CA_CALENDAR_ITEM_ANNIVERSARY:
      return ValueKind::kNumber;
    default:
      return ValueKind::kNone;
  }
}

void CopyParts(const CA_PICTURE_DATA& source, CA_PICTURE_DATA& target) {
  target.text = CopyBstr(source.text);
  CopyBytes(source, target);
}

void CopyParts(const CA_POSTAL_ADDRESS& source, CA_POSTAL_ADDRESS& target) {
  for (const auto part : kPostalParts) target.*part = CopyText(source.*part);
}

void CopyParts(const CA_GEO_DATA& source, CA_GEO_DATA& target) {
  std::ranges::copy(source.values, target.values);
  target.latitude = CopyText(source.latitude);
  target.longitude = CopyText(source.longitude);
}

void CopyParts(const CA_IMPP_DATA& source, CA_IMPP_DATA& target) {
  std::ranges::copy(source.values, target.values);
  target.address = CopyText(source.address);
}

void CopyParts(const CA_EXTENSION_DATA& source, CA_EXTENSION_DATA& target) { target = source; }

void ReleaseParts(const CA_PICTURE_DATA& picture) {
  SafeSysFreeString(picture.text);
  FreeHeapBlock(picture.data);
}

void ReleaseParts(const CA_POSTAL_ADDRESS& address) {
  for (const auto part : kPostalParts) SafeSysFreeString(address.*part);
}

void ReleaseParts(const CA_GEO_DATA& geo) {
  SafeSysFreeString(geo.latitude);
  SafeSysFreeString(geo.longitude);
}

void ReleaseParts(const CA_IMPP_DATA& impp) { SafeSysFreeString(impp.address); }

// Calls `visit` with the member of CA_FIELD_VALUE that holds a value of the kind.
template <class Visitor>
void VisitValue(ValueKind kind, Visitor&& visit) {
  switch (kind) {
    case ValueKind::kNone:
      return;
    case ValueKind::kText:
      return visit(&CA_FIELD_VALUE::text);
    case ValueKind::kNumber:
      return visit(&CA_FIELD_VALUE::number);
    case ValueKind::kDate:
      return visit(&CA_FIELD_VALUE::date);
    case ValueKind::kPicture:
      return visit(&CA_FIELD_VALUE::picture);
    case ValueKind::kPostal:
      return visit(&CA_FIELD_VALUE::postal);
    case ValueKind::kGeo:
      return visit(&CA_FIELD_VALUE::geo);
    case ValueKind::kImpp:
      return visit(&CA_FIELD_VALUE::impp);
    case ValueKind::kExtension:
      return visit(&CA_FIELD_VALUE::extension);
  }
}

void CopyValue(const BSTR& source, BSTR& target) { target = CopyText(source); }
void CopyValue(const DWORD& source, DWORD& target) { target = source; }

// A date is copied whole; its size word is not looked at.
void CopyValue(CA_DATA_DATE* const& source, CA_DATA_DATE*& target) {
  if (IsReadableArray(source, 1)) AllocRecord(target) = *source;
}

// A value record that is unreadable or has the wrong size is dropped.
template <class Record>
void CopyValue(Record* const& source, Record*& target) {
  if (SizedRecord(source)) CopyParts(*source, AllocRecord(target));
}

// So is an instant-messaging value without an address.
void CopyValue(CA_IMPP_DATA* const& source, CA_IMPP_DATA*& target) {
  if (SizedRecord(source) && !ReadableText(source->address).empty()) {
    CopyParts(*source, AllocRecord(target));
  }
}

void ReleaseValue(BSTR text) { SafeSysFreeString(text); }
void ReleaseValue(DWORD) {}
void ReleaseValue(const CA_DATA_DATE* date) { FreeHeapBlock(date); }
void ReleaseValue(const CA_EXTENSION_DATA* extension) { FreeHeapBlock(extension); }

template <class Record>
void ReleaseValue(const Record* record) {
  if (!SizedRecord(record)) return;
  ReleaseParts(*record);
  FreeHeapBlock(record);
}

}  // namespace

ValueKind ContactValueKind(const CA_FIELD_DATA& field) {
  for (const KindRule& rule : kContactKinds) {
    if (rule.type == field.type && field.sub_type >= rule.first_sub_type &&
        field.sub_type <= rule.last_sub_type) {
      return rule.kind;
    }
  }
  return ValueKind::kNone;
}

ValueKind CalendarValueKind(const CA_FIELD_DATA& field, DWORD item_type) {
  switch (field.sub_type) {
    case CA_FIELD_SUB_TYPE_SYNC_OPTION:
    case CA_FIELD_SUB_TYPE_TODO_PRIORITY:
    case CA_FIELD_SUB_TYPE_TODO_STATUS:
      return ValueKind::kNumber;
    case CA_FIELD_SUB_TYPE_DESCRIPTION:
    case CA_FIELD_SUB_TYPE_LOCATION:
    case CA_FIELD_SUB_TYPE_DETAILS:
      return ValueKind::kText;
    case CA_FIELD_SUB_TYPE_GEO_INFO:
      return ValueKind::kGeo;
    case CA_FIELD_SUB_TYPE_EXTENSION:
      return ValueKind::kExtension;
    case CA_FIELD_SUB_TYPE_ITEM_DATA:
      return ItemDataKind(item_type);
    default:
      return ValueKind::kNone;
  }
}

void CopyFieldValue(ValueKind kind, const CA_FIELD_VALUE& source, CA_FIELD_VALUE& target) {
  VisitValue(kind, [&](auto member) { CopyValue(source.*member, target.*member); });
}

void ReleaseFieldValue(ValueKind kind, CA_FIELD_VALUE& value) noexcept {
  VisitValue(kind, [&](auto member) { ReleaseValue(value.*member); });
  value = {};
}

void CopyContactField(const CA_FIELD_DATA& source, CA_FIELD_DATA& target) {
  target = {source.size, source.position, source.type, source.sub_type, {}};
  CopyFieldValue(ContactValueKind(source), source.value, target.value);
}

void FreeFieldList(CA_FIELD_LIST& list) noexcept {
  for (CA_FIELD_DATA& field : FieldsOf(list)) {
    ReleaseFieldValue(ContactValueKind(field), field.value);
  }
  FreeHeapBlock(list.fields);
  list = {};
}

CA_FIELD_DATA& AppendField(CA_FIELD_LIST& list, DWORD type, DWORD sub_type) {
  CA_FIELD_LIST longer{};
  const std::span fields = AllocArray(longer.fields, longer.count, list.count + size_t{1});
  std::copy_n(list.fields, list.count, fields.begin());
  FreeHeapBlock(std::exchange(list, longer).fields);
  return fields.back() = {.size = CA_FIELD_DATA_SIZE, .type = type, .sub_type = sub_type};
}

CA_FIELD_DATA& AppendField(CA_DATA_CONTACT& contact, DWORD type, DWORD sub_type) {
  return AppendField(contact.*kContactLists.at(type - kGeneral), type, sub_type);
}

}  // namespace qvapi
