// Which fields the phone's contacts take, as a document and as a sample vCard.
#include "content/core/capability/cache.h"
#include "content/kel/phonebook/contacts.h"
#include "content/mav/contacts/contacts.h"
#include "content/mav/contacts/offered_fields.h"
#include "content/mav/contacts/sample_vcard.h"

namespace qvapi {
namespace {

using Layout = DeviceInformation::Layout;

constexpr DWORD kFirstVersionWithGroupField = 39;
constexpr DWORD kFirstPlatformWithGroups = 300;
constexpr DWORD kFirstPlatformWithGroupField = 500;

// On other phones, a group field in a document is one that was added for the combined phonebook.
bool MayHaveOwnGroupField(const CapabilityDeviceParams& device) {
  return device.IsSecurePhoneFrom(kFirstPlatformWithGroupField) ||
         (device.IsEarlyListPhone() && ContactsLayoutOf(device) == Layout::kNested);
}

}  // namespace

Success CMavPhoneBookContent::GetContentCapability(DWORD target, String& document) {
  const CapabilityDeviceParams params(*this);
  const CapabilityCache cache(target == CA_CONTENT_PHONEBOOK ? CachedDocument::kCombinedContacts
                                                             : CachedDocument::kSmartphoneContacts,
                              params);
  if (std::optional<String> cached = cache.Read()) {
    document = std::move(*cached);
    if (MayHaveOwnGroupField(params) &&
        document.find(QVTEXT("CA_FIELD_SUB_TYPE_CONTACT_GROUP")) != String::npos) {
      set_has_group_field(true);
    }
    return QV_OK;
  }

  if (device().IsFeaturePhone()) {
    OpenFeaturePhoneContacts(target)->GetContentCapability(0, document);
  } else {
    document = BuildCapability();
  }
  cache.WriteCapabilityFile(document);
  return QV_OK;
}

namespace {
constexpr StringView kVCardType = QVTEXT("text/x-vcard");
}  // namespace

Success CMavPhoneBookContent::GetVersitCapability(DWORD target, CA_DATA_VERSIT& sample) {
  if (device().IsFeaturePhone()) {
    return OpenFeaturePhoneContacts(target)->GetVersitCapability(0, sample);
  }
  const std::string card = BuildSampleVCard(
      LoadDeviceInfoDocument().ReadAllProperties(ContactsLayoutOf(device()), kVCardType));
  AssignBytes(sample, Bytes(card.begin(), card.end()));
  return QV_OK;
}

// Either layout passes here, though only the one that is usual for the phone is read.
DeviceInformation CMavPhoneBookContent::LoadDeviceInfoDocument() {
  DeviceInformation information(FindDeviceInfoFile());
  if (!information.Describes(Layout::kNested, kVCardType) &&
      !information.Describes(Layout::kFlat, kVCardType)) {
    ThrowError(QV_ERR_FILE_CORRUPT);
  }
  return information;
}

String CMavPhoneBookContent::BuildCapability() {
  const CapabilityDeviceParams params(*this);
  const Layout layout = ContactsLayoutOf(params);
  const DeviceProperties properties = LoadDeviceInfoDocument().ReadProperties(layout, kVCardType);
  if (layout == Layout::kFlat) {
    return ReadCTCapPropNames(properties, params).BuildContactsCapability(params);
  }

  CContentCapabilityBase fields = ReadCTCapProperties(properties, params);
  if (fields.FindContactField(CA_FIELD_SUB_TYPE_CONTACT_GROUP)) set_has_group_field(true);
  if (owner_target() == CA_CONTENT_PHONEBOOK && !has_group_field() &&
      client_version() >= kFirstVersionWithGroupField &&
      params.IsSecurePhoneFrom(kFirstPlatformWithGroups)) {
    fields.AddContactField(CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_CONTACT_GROUP,
                           kGroupNameLength);
  }
  return fields.BuildContactsCapability(params);
}

// A feature phone tells of its fields by messages alone.
ConnectionOwner CMavPhoneBookContent::OpenFeaturePhoneContacts(DWORD target) const {
  const auto contacts = std::make_shared<CKelPhoneBookContent>();
  ConnectionOwner owner(contacts);
  contacts->OpenForCapability(device(), client_version());
  if (target == CA_CONTENT_PHONEBOOK) contacts->set_owner_target(target);
  return owner;
}

}  // namespace qvapi
