#include <qvapi/content.h>

#include <algorithm>

#include "content/core/capability/builder.h"
#include "content/core/capability/document.h"

namespace qvapi {
namespace {

constexpr DWORD kGeneral = CA_FIELD_TYPE_CONTACT_GENERAL;
constexpr DWORD kNumber = CA_FIELD_TYPE_CONTACT_NUMBER;
constexpr DWORD kAddress = CA_FIELD_TYPE_CONTACT_ADDRESS;
constexpr DWORD kPersonal = CA_FIELD_TYPE_CONTACT_PI;

// The document has the names of the first and the last type the other way round than the public
// header. Callers and cached files rely on that.
constexpr CapabilityId kFieldTypes[] = {
    {kGeneral, QVTEXT("CA_FIELD_TYPE_CONTACT_PI")},
    QV_CAPABILITY_ID(CA_FIELD_TYPE_CONTACT_NUMBER),
    QV_CAPABILITY_ID(CA_FIELD_TYPE_CONTACT_ADDRESS),
    {kPersonal, QVTEXT("CA_FIELD_TYPE_CONTACT_GENERAL")},
};

struct SubTypeRow {
  DWORD field_type;
  CapabilityId sub_type;
  StringView property;
};

// A property that holds several fields is looked up as the first of them.
constexpr SubTypeRow kSubTypes[] = {
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_NAME), QVTEXT("N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FN), QVTEXT("N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_LN), QVTEXT("N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_MN), QVTEXT("N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TITLE), QVTEXT("N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_SUFFIX), QVTEXT("N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_COMPANY), QVTEXT("ORG")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_BIRTHDAY), QVTEXT("BDAY")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FORMAL_NAME), QVTEXT("FN")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_JOB_TITLE), QVTEXT("TITLE")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_PICTURE), QVTEXT("PHOTO")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_NICKNAME), QVTEXT("X-NICKNAME")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_NICKNAME), QVTEXT("X-MAVSECONDNAME")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_GIVEN_NAME_PRONUNCIATION), QVTEXT("X-IRMC-N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FAMILY_NAME_PRONUNCIATION), QVTEXT("X-IRMC-N")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_COMPANY_NAME_PRONUNCIATION),
     QVTEXT("X-IRMC-ORG")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_SPOUSE), QVTEXT("X-SPOUSE")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_CHILDREN), QVTEXT("X-CHILDREN")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_ASSISTANT), QVTEXT("X-ASSISTANT")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_ANNIVERSARY), QVTEXT("X-ANNIVERSARY")},
    {kGeneral, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_DEPARTMENT), QVTEXT("ORG")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TEL), QVTEXT("TEL")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TEL_HOME), QVTEXT("TEL;HOME")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TEL_WORK), QVTEXT("TEL;WORK")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_MOBILE), QVTEXT("TEL;CELL")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_MOBILE_HOME), QVTEXT("TEL;CELL;HOME")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_MOBILE_WORK), QVTEXT("TEL;CELL;WORK")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_PAGER), QVTEXT("TEL;PAGER")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FAX), QVTEXT("TEL;FAX")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FAX_HOME), QVTEXT("TEL;FAX;HOME")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FAX_WORK), QVTEXT("TEL;FAX;WORK")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_VIDEO), QVTEXT("TEL;VIDEO")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_VIDEO_HOME), QVTEXT("TEL;VIDEO;HOME")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_VIDEO_WORK), QVTEXT("TEL;VIDEO;WORK")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TEL_PREF), QVTEXT("TEL;PREF")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_ASSISTANT_TEL), QVTEXT("X-ASSISTANT-TEL")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TEL_CAR), QVTEXT("TEL;CAR")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_VOIP), QVTEXT("X-SIP;VOIP")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_VOIP_HOME), QVTEXT("X-SIP;VOIP;HOME")},
    {kNumber, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_VOIP_WORK), QVTEXT("X-SIP;VOIP;WORK")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_EMAIL), QVTEXT("EMAIL")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_EMAIL_HOME), QVTEXT("EMAIL;HOME")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_EMAIL_WORK), QVTEXT("EMAIL;WORK")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_WEB), QVTEXT("URL")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_WEB_HOME), QVTEXT("URL;HOME")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_WEB_WORK), QVTEXT("URL;WORK")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_POSTAL), QVTEXT("ADR")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_POSTAL_PRIVATE), QVTEXT("ADR;HOME")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_POSTAL_BUSINESS), QVTEXT("ADR;WORK")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_PTT), QVTEXT("X-SIP;POC")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_PTT), QVTEXT("X-PTT")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO), QVTEXT("X-SIP")},
    {kAddress, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_GOLT), QVTEXT("X-SIP;GOLT")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_NOTE), QVTEXT("NOTE")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE), QVTEXT("X-WV-ID")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_SYNC_OPTION), QVTEXT("X-CLASS")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_GEO_INFO), QVTEXT("GEO")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_IMPP), QVTEXT("X-IMPP")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_IMPP), QVTEXT("X-JABBER")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_FAVORITE), QVTEXT("X-FAVORITE")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_CONTACT_GROUP), QVTEXT("X-CATEGORIES")},
    {kPersonal, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_GENDER), QVTEXT("X-GENDER")},
};

constexpr CapabilityId kGenders[] = {
    QV_CAPABILITY_ID(CA_CONTACT_GENDER_MALE),
    QV_CAPABILITY_ID(CA_CONTACT_GENDER_FEMALE),
    QV_CAPABILITY_ID(CA_CONTACT_GENDER_UNDEFINED),
};

constexpr CapabilityId kPostOfficeBox = {1000, QVTEXT("POST_OFFICE_BOX_ADDRESS_SUBFIELD")};
constexpr CapabilityId kExtendedAddress = {1001, QVTEXT("EXTENDED_ADDRESS_SUBFIELD")};
constexpr CapabilityId kStreet = {1002, QVTEXT("STREET_ADDRESS_SUBFIELD")};
constexpr CapabilityId kCity = {1003, QVTEXT("CITY_ADDRESS_SUBFIELD")};
constexpr CapabilityId kState = {1004, QVTEXT("STATE_ADDRESS_SUBFIELD")};
constexpr CapabilityId kPostalCode = {1005, QVTEXT("POSTALCODE_ADDRESS_SUBFIELD")};
constexpr CapabilityId kCountry = {1006, QVTEXT("COUNTRY_ADDRESS_SUBFIELD")};

constexpr DWORD kShortAddressPart = 20;
constexpr DWORD kLongAddressPart = 50;
constexpr DWORD kEarlyListPhoneAddressPart = 256;
constexpr DWORD kFeaturePhonePictureBytes = 15000;
constexpr DWORD kSmartphonePictureBytes = 200000;
constexpr DWORD kFeaturePhoneFieldsPerType = 5;

CapabilityId SubTypeId(DWORD sub_type) {
  if (sub_type == kUndividedPostalAddress) sub_type = CA_FIELD_SUB_TYPE_POSTAL;
  for (const SubTypeRow& row : kSubTypes) {
    if (row.sub_type.value == sub_type) return row.sub_type;
  }
  return {sub_type, {}};
}

void AddAddressPart(const CapabilityElement& address, CapabilityId part, DWORD max_length) {
  address.Add(QVTEXT("sub_type_item"), part).AddMaxLength(max_length);
}

void AddAddressParts(const CapabilityElement& address, const CapabilityDeviceParams& device) {
  const bool smartphone = device.HasSmartphoneStore() && !device.IsFeaturePhone();
  const bool early = device.IsEarlyListPhone();
  const DWORD short_part = early ? kEarlyListPhoneAddressPart : kShortAddressPart;
  const DWORD long_part = early ? kEarlyListPhoneAddressPart : kLongAddressPart;

  if (smartphone) AddAddressPart(address, kPostOfficeBox, short_part);
  for (const CapabilityId part : {kExtendedAddress, kStreet, kCity, kState}) {
    AddAddressPart(address, part, long_part);
  }
  AddAddressPart(address, kPostalCode, smartphone ? short_part : long_part);
  AddAddressPart(address, kCountry, smartphone ? long_part : short_part);
}

void AddPictureLimits(const CapabilityElement& picture, const CapabilityDeviceParams& device) {
  const bool writable = device.HasSmartphoneStore();
  const DWORD bytes = device.IsFeaturePhone() ? kFeaturePhonePictureBytes : kSmartphonePictureBytes;
  picture.AddFlag(QVTEXT("contact_image_write_support"), writable);
  picture.AddMaxLength(writable ? bytes : 0);
}

void AddContactSubType(const CapabilityElement& sub_types, const CapabilitySubTypeEntry& entry,
                       const CapabilityDeviceParams& device) {
  const CapabilityElement element = sub_types.Add(QVTEXT("sub_type"), SubTypeId(entry.sub_type));
  switch (entry.sub_type) {
    case kUndividedPostalAddress:
      return AddAddressPart(element, kStreet, entry.max_length);
    case CA_FIELD_SUB_TYPE_POSTAL:
    case CA_FIELD_SUB_TYPE_POSTAL_BUSINESS:
    case CA_FIELD_SUB_TYPE_POSTAL_PRIVATE:
      return AddAddressParts(element, device);
    case CA_FIELD_SUB_TYPE_PICTURE:
      return AddPictureLimits(element, device);
    case CA_FIELD_SUB_TYPE_SYNC_OPTION:
      return element.AddSyncOptions();
    case CA_FIELD_SUB_TYPE_GENDER:
      return element.AddPossibleValues(kGenders);
    default:
      return element.AddMaxLength(entry.max_length);
  }
}

// Answers the element that takes the type's sub-types.
CapabilityElement AddContactFieldType(const CapabilityElement& field_data, CapabilityId type,
                                      const CapabilityDeviceParams& device) {
  const bool limited = device.IsFeaturePhone() && (type.value == kNumber || type.value == kAddress);
  const CapabilityElement element = field_data.Add(QVTEXT("field_type"), type);
  element.Add(QVTEXT("max_field_count"),
              limited ? ToDecimal(kFeaturePhoneFieldsPerType) : String());
  return element.Add(QVTEXT("field_sub_types"));
}

}  // namespace

std::optional<CapabilitySubTypeEntry> LookupContactProperty(StringView property) {
  for (const SubTypeRow& row : kSubTypes) {
    if (EqualsIgnoreCase(row.property, property)) {
      return CapabilitySubTypeEntry{row.field_type, row.sub_type.value};
    }
  }
  return std::nullopt;
}

void CContentCapabilityBase::AddContactField(DWORD field_type, DWORD sub_type, DWORD max_length) {
  contact_fields_.push_back({field_type, sub_type, max_length});
}

const CapabilitySubTypeEntry* CContentCapabilityBase::FindContactField(DWORD sub_type) const {
  const auto found =
      std::ranges::find(contact_fields_, sub_type, &CapabilitySubTypeEntry::sub_type);
  return found == contact_fields_.end() ? nullptr : &*found;
}

bool CContentCapabilityBase::HasContactFieldOfType(DWORD field_type) const {
  return std::ranges::count(contact_fields_, field_type, &CapabilitySubTypeEntry::field_type) > 0;
}

String CContentCapabilityBase::BuildContactsCapability(const CapabilityDeviceParams& device) const {
  const auto root =
      CapabilityElement::NewDocument({CA_CONTENT_CONTACTS, QVTEXT("CA_TARGET_CONTACTS")});
  root.AddFlag(QVTEXT("empty_item_allowed"), !device.IsFeaturePhone());

  const CapabilityElement field_data = root.Add(QVTEXT("field_data"));
  for (const CapabilityId type : kFieldTypes) {
    const CapabilityElement sub_types = AddContactFieldType(field_data, type, device);
    for (const CapabilitySubTypeEntry& entry : contact_fields_) {
      if (entry.field_type == type.value) AddContactSubType(sub_types, entry, device);
    }
  }

  root.Add(QVTEXT("content_capacity")).Add(QVTEXT("max_item_count"), QVTEXT("unlimited"));
  return root.DocumentText();
}

}  // namespace qvapi
