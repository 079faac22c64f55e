// Which fields the phone's own memory takes, as a document and as a sample vCard.
#include "content/core/capability/builder.h"
#include "content/core/capability/cache.h"
#include "content/kel/conversion.h"
#include "content/kel/phonebook/contacts.h"

namespace qvapi {
namespace {

// In characters.
constexpr DWORD kNumberLength = 50;
constexpr DWORD kGroupNameLength = 50;
constexpr DWORD kDefaultNameLength = 50;

void AddField(const MemoryStatus::Descriptor& descriptor, CContentCapabilityBase& capability) {
  if (descriptor.code == RUQ_PB_FIELD_SIP) return;
  std::optional<FieldMapping> row = MappingOfCode(descriptor.code);
  if (!row) row = MappingOfNumberKind(descriptor.code);
  if (!row) return;
  const bool undivided = descriptor.code == RUQ_PB_FIELD_POSTAL_TEXT;
  const bool is_date = descriptor.code == RUQ_PB_FIELD_BIRTHDAY;
  capability.AddContactField(row->type, undivided ? kUndividedPostalAddress : row->sub_type,
                             is_date ? 0 : DWORD{descriptor.max_bytes} / DWORD{sizeof(WCHAR)});
}

void AddNumbers(const MemoryStatus::Descriptor& descriptor, CContentCapabilityBase& capability) {
  for (const BYTE kind : descriptor.number_kinds) {
    const std::optional<FieldMapping> row = MappingOfNumberKind(kind);
    if (row && kind != RUQ_PB_NUMBER_PAGER) {
      capability.AddContactField(row->type, row->sub_type, kNumberLength);
    }
  }
}

// A write joins them into the one name that such a phone has, so each gets half of its room.
void AddMissingNameParts(CContentCapabilityBase& capability) {
  const CapabilitySubTypeEntry* name = capability.FindContactField(CA_FIELD_SUB_TYPE_NAME);
  const DWORD length = (name ? name->max_length : kDefaultNameLength) / 2;
  for (const DWORD part : {CA_FIELD_SUB_TYPE_FN, CA_FIELD_SUB_TYPE_LN}) {
    if (capability.FindContactField(part)) continue;
    capability.AddContactField(CA_FIELD_TYPE_CONTACT_GENERAL, part, length);
  }
}

void AddSampleField(const CapabilitySubTypeEntry& entry, CA_DATA_CONTACT& sample) {
  constexpr StringView kBlank = QVTEXT(" ");
  const DWORD sub_type =
      entry.sub_type == kUndividedPostalAddress ? CA_FIELD_SUB_TYPE_POSTAL : entry.sub_type;
  CA_FIELD_DATA& field = AppendField(sample, entry.field_type, sub_type);
  const ValueKind kind = ContactValueKind(field);
  if (kind == ValueKind::kText) field.value.text = NewBstr(kBlank);
  if (kind == ValueKind::kDate) AllocRecord(field.value.date);
  if (kind == ValueKind::kPicture) AllocRecord(field.value.picture);
  if (kind == ValueKind::kPostal) {
    CA_POSTAL_ADDRESS& postal = AllocRecord(field.value.postal);
    for (const auto part : kPostalParts) postal.*part = NewBstr(kBlank);
  }
}

}  // namespace

CContentCapabilityBase CKelPhoneBookContent::CollectCapability() {
  if (!phone_status_) ThrowIfFailed(MapStatus(AskMemoryStatus(RUQ_PB_MEMORY_PHONE)));

  CContentCapabilityBase capability;
  for (const MemoryStatus::Descriptor& descriptor : StatusOf(RUQ_PB_MEMORY_PHONE).descriptors) {
    if (descriptor.kind == RUQ_PB_DESCRIBES_FIELD) AddField(descriptor, capability);
    if (descriptor.kind == RUQ_PB_DESCRIBES_NUMBERS) AddNumbers(descriptor, capability);
  }
  if (capability.contact_fields().empty()) ThrowError(QV_ERR_REQUEST_FAILED);

  if (access_word() == Access::kMessages) AddMissingNameParts(capability);
  if (owner_target() == CA_CONTENT_PHONEBOOK) {
    capability.AddContactField(CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_CONTACT_GROUP,
                               kGroupNameLength);
    set_has_group_field(true);
  }
  return capability;
}

Success CKelPhoneBookContent::GetContentCapability(DWORD, String& document) {
  CapabilityDeviceParams params(*this);
  if (capability_only_) params.store_format = StoreFormat::kSmartphone;
  const auto build = [&] { return CollectCapability().BuildContactsCapability(params); };
  const CapabilityCache cache(CachedDocument::kFeaturePhoneContacts, params);

  // The file holds the plain document, which lacks the combined phonebook's group field.
  if (owner_target() == CA_CONTENT_PHONEBOOK) {
    document = build();
  } else if (capability_only_) {
    const std::optional<String> cached = cache.Read();
    document = cached ? *cached : build();
  } else {
    document = cache.ReadOrBuild(build);
  }
  return QV_OK;
}

Success CKelPhoneBookContent::GetVersitCapability(DWORD, CA_DATA_VERSIT& sample) {
  const CContentCapabilityBase capability = CollectCapability();
  Owned<CA_DATA_CONTACT> contact;
  for (const auto& entry : capability.contact_fields()) AddSampleField(entry, *contact);
  return DeliverRecord(GetContentType(), std::move(contact), sample);
}

}  // namespace qvapi
