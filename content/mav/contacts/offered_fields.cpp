#include "content/mav/contacts/offered_fields.h"

#include <algorithm>

namespace qvapi {
namespace {

// In characters.
constexpr DWORD kTextLength = 256;  // Also what phones state when they mean no length at all.
constexpr DWORD kNameLength = 50;
constexpr DWORD kAffixLength = 10;
constexpr DWORD kNumberLength = 48;
constexpr DWORD kVoipLength = 100;
constexpr DWORD kNoteLength = 1'000;
constexpr DWORD kLongNoteLength = 10'000;

constexpr DWORD kFirstListPlatform = 10;
constexpr DWORD kFirstNestedListPlatform = 16;
constexpr DWORD kFirstSecurePlatform = 300;

constexpr StringView kTelephone = QVTEXT("TEL");

bool IsNamed(const DeviceProperty& property, StringView name) {
  return EqualsIgnoreCase(property.name, name);
}

bool HasParameter(const DeviceProperty& property, StringView parameter) {
  return std::ranges::count(property.parameters, parameter) != 0;
}

// What the two layouts have in common.
class FieldCollector {
 public:
  CContentCapabilityBase Take() { return std::move(fields_); }

 protected:
  void Add(DWORD type, std::initializer_list<DWORD> sub_types, DWORD length) {
    for (const DWORD sub_type : sub_types) fields_.AddContactField(type, sub_type, length);
  }

  void AddGeneral(std::initializer_list<DWORD> sub_types, DWORD length) {
    Add(CA_FIELD_TYPE_CONTACT_GENERAL, sub_types, length);
  }

  void Add(const CapabilitySubTypeEntry& row, DWORD length) {
    fields_.AddContactField(row.field_type, row.sub_type, length);
  }

  // The fields of `head` with each of the parameters, as far as there are such.
  void AddVariants(StringView head, const std::vector<String>& parameters, DWORD length) {
    for (const String& parameter : parameters) {
      if (const auto row = LookupContactProperty(Concat(head, ';', parameter))) Add(*row, length);
    }
  }

  void AddAddress(const CapabilitySubTypeEntry& row, const DeviceProperty& property, DWORD length) {
    Add(row, length);
    AddVariants(property.name, property.parameters, length);
  }

  void AddTelephoneCombinations(const DeviceProperty& property, DWORD length) {
    for (const StringView kind : {QVTEXT("CELL"), QVTEXT("FAX"), QVTEXT("VIDEO")}) {
      if (!HasParameter(property, kind)) continue;
      AddVariants(Concat(kTelephone, ';', kind), property.parameters, length);
    }
  }

  // For a field that a phone takes without saying so.
  void AddIfMissing(DWORD type, DWORD sub_type, DWORD length) {
    if (fields_.HasContactFieldOfType(type) && !fields_.FindContactField(sub_type)) {
      Add(type, {sub_type}, length);
    }
  }

 private:
  CContentCapabilityBase fields_;
};

class NestedCollector final : public FieldCollector {
 public:
  explicit NestedCollector(const CHLVXDeviceInfo& device)
      : long_texts_(device.IsEarlyListPhone()),
        secure_platform_(device.device_type == VEXU_DEVICE_MAV_SECURE ? device.platform_value : 0) {
  }

  void AddProperty(const CapabilitySubTypeEntry& row, const DeviceProperty& property) {
    if (IsNamed(property, QVTEXT("X-SIP"))) {
      AddSip();
    } else if (row.field_type == CA_FIELD_TYPE_CONTACT_GENERAL) {
      AddGeneralProperty(row, property);
    } else if (row.field_type == CA_FIELD_TYPE_CONTACT_NUMBER) {
      AddNumberProperty(row, property);
    } else if (row.field_type == CA_FIELD_TYPE_CONTACT_ADDRESS) {
      AddAddress(row, property, property.max_size);
    } else if (!IsWithheld(row.sub_type)) {
      Add(row, PersonalLength(row.sub_type, property.max_size));
    }
  }

  void AddUnstated() {
    AddIfMissing(CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_NICKNAME,
                 long_texts_ ? kTextLength : kNameLength);
  }

 private:
  DWORD Capped(const DeviceProperty& property, DWORD usual) const {
    return !long_texts_ && property.max_size >= kTextLength ? usual : property.max_size;
  }

  bool IsWithheld(DWORD sub_type) const {
    return secure_platform_ == kFirstSecurePlatform &&
           (sub_type == CA_FIELD_SUB_TYPE_SYNC_OPTION ||
            (sub_type >= CA_FIELD_SUB_TYPE_SPOUSE && sub_type <= CA_FIELD_SUB_TYPE_ANNIVERSARY));
  }

  DWORD PersonalLength(DWORD sub_type, DWORD stated) const {
    if (sub_type == CA_FIELD_SUB_TYPE_CONTACT_GROUP && stated == kTextLength) {
      return kGroupNameLength;
    }
    if (sub_type == CA_FIELD_SUB_TYPE_NOTE && (stated == 0 || stated == kTextLength)) {
      return long_texts_ ? kLongNoteLength : kNoteLength;
    }
    return stated;
  }

  void AddSip() {
    Add(CA_FIELD_TYPE_CONTACT_ADDRESS,
        {CA_FIELD_SUB_TYPE_PTT, CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO, CA_FIELD_SUB_TYPE_GOLT},
        kTextLength);
    Add(CA_FIELD_TYPE_CONTACT_NUMBER,
        {CA_FIELD_SUB_TYPE_VOIP, CA_FIELD_SUB_TYPE_VOIP_HOME, CA_FIELD_SUB_TYPE_VOIP_WORK},
        kVoipLength);
  }

  void AddGeneralProperty(const CapabilitySubTypeEntry& row, const DeviceProperty& property) {
    const DWORD name_length = Capped(property, kNameLength);
    if (IsNamed(property, QVTEXT("N"))) {
      AddGeneral({CA_FIELD_SUB_TYPE_FN, CA_FIELD_SUB_TYPE_MN, CA_FIELD_SUB_TYPE_LN}, name_length);
      AddGeneral({CA_FIELD_SUB_TYPE_SUFFIX, CA_FIELD_SUB_TYPE_TITLE},
                 Capped(property, kAffixLength));
    } else if (IsNamed(property, QVTEXT("ORG"))) {
      AddGeneral({CA_FIELD_SUB_TYPE_COMPANY, CA_FIELD_SUB_TYPE_DEPARTMENT}, name_length);
    } else if (!IsWithheld(row.sub_type)) {
      Add(row, property.max_size);
    }
  }

  void AddNumberProperty(const CapabilitySubTypeEntry& row, const DeviceProperty& property) {
    const DWORD length = Capped(property, kNumberLength);
    if (IsNamed(property, kTelephone)) {
      std::vector<String> kinds = property.parameters;
      std::erase(kinds, QVTEXT("PREF"));
      Add(row, length);
      AddVariants(kTelephone, kinds, length);
      AddTelephoneCombinations(property, length);
    } else if (row.sub_type == CA_FIELD_SUB_TYPE_ASSISTANT_TEL &&
               secure_platform_ > kFirstSecurePlatform) {
      Add(row, length);
    }
  }

  const bool long_texts_;
  const DWORD secure_platform_;  // 0 for a phone of another type.
};

class FlatCollector final : public FieldCollector {
 public:
  explicit FlatCollector(const CHLVXDeviceInfo& device)
      : list_phone_(device.device_type == VEXU_DEVICE_MAV_LIST),
        first_platform_(list_phone_ && device.platform_value == kFirstListPlatform) {}

  void AddProperty(const CapabilitySubTypeEntry& row, const DeviceProperty& property) {
    if (IsNamed(property, QVTEXT("N"))) {
      AddName();
    } else if (IsNamed(property, QVTEXT("ORG"))) {
      AddGeneral({CA_FIELD_SUB_TYPE_COMPANY}, Length(kNameLength));
      if (!first_platform_) AddGeneral({CA_FIELD_SUB_TYPE_DEPARTMENT}, kNameLength);
    } else if (IsNamed(property, kTelephone)) {
      Add(row, Length(kNumberLength));
      AddVariants(kTelephone, property.parameters, Length(kNumberLength));
      AddTelephoneCombinations(property, Length(kNumberLength));
    } else if (row.field_type == CA_FIELD_TYPE_CONTACT_ADDRESS) {
      AddAddress(row, property, kTextLength);
    } else if (row.sub_type == CA_FIELD_SUB_TYPE_NOTE) {
      Add(row, first_platform_ ? kLongNoteLength : kNoteLength);
    } else if (row.field_type != CA_FIELD_TYPE_CONTACT_NUMBER) {
      Add(row, kTextLength);
    }
  }

  void AddUnstated() {
    if (!first_platform_) return;
    AddIfMissing(CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_NICKNAME, kTextLength);
    AddIfMissing(CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_FAX, kTextLength);
  }

 private:
  DWORD Length(DWORD usual) const { return first_platform_ ? kTextLength : usual; }

  void AddName() {
    AddGeneral({CA_FIELD_SUB_TYPE_FN, CA_FIELD_SUB_TYPE_LN}, Length(kNameLength));
    if (!list_phone_ || first_platform_) return;
    AddGeneral({CA_FIELD_SUB_TYPE_MN}, kNameLength);
    AddGeneral({CA_FIELD_SUB_TYPE_SUFFIX, CA_FIELD_SUB_TYPE_TITLE}, kAffixLength);
  }

  const bool list_phone_;
  const bool first_platform_;
};

template <class Collector>
CContentCapabilityBase Collect(Collector collector, const DeviceProperties& properties) {
  for (const DeviceProperty& property : properties) {
    if (const auto row = LookupContactProperty(property.name))
      collector.AddProperty(*row, property);
  }
  collector.AddUnstated();
  return collector.Take();
}

}  // namespace

DeviceInformation::Layout ContactsLayoutOf(const CHLVXDeviceInfo& device) {
  const bool nested =
      device.device_type == VEXU_DEVICE_MAV_SECURE ||
      (device.IsEarlyListPhone() && device.platform_value >= kFirstNestedListPlatform);
  return nested ? DeviceInformation::Layout::kNested : DeviceInformation::Layout::kFlat;
}

CContentCapabilityBase ReadCTCapProperties(const DeviceProperties& properties,
                                           const CHLVXDeviceInfo& device) {
  return Collect(NestedCollector(device), properties);
}

CContentCapabilityBase ReadCTCapPropNames(const DeviceProperties& properties,
                                          const CHLVXDeviceInfo& device) {
  if (properties.empty()) ThrowError(QV_ERR_FILE_EMPTY);
  return Collect(FlatCollector(device), properties);
}

}  // namespace qvapi
