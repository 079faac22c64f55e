#include "content/mav/contacts/contacts.h"

#include <algorithm>

#include "content/core/items/validation.h"
#include "content/mav/versit_text.h"
#include "frame/device/versit_binding.h"

namespace qvapi {
namespace {

constexpr size_t kLongestPlainFeaturePhoneCard = 1000;

// Feature phones do not tell home from work for these.
constexpr struct {
  DWORD type;
  DWORD plain;
  DWORD home;
  DWORD work;
} kSubTypeVariants[] = {
    {CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_MOBILE, CA_FIELD_SUB_TYPE_MOBILE_HOME,
     CA_FIELD_SUB_TYPE_MOBILE_WORK},
    {CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_FAX, CA_FIELD_SUB_TYPE_FAX_HOME,
     CA_FIELD_SUB_TYPE_FAX_WORK},
    {CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_VIDEO, CA_FIELD_SUB_TYPE_VIDEO_HOME,
     CA_FIELD_SUB_TYPE_VIDEO_WORK},
    {CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_VOIP, CA_FIELD_SUB_TYPE_VOIP_HOME,
     CA_FIELD_SUB_TYPE_VOIP_WORK},
    {CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_EMAIL, CA_FIELD_SUB_TYPE_EMAIL_HOME,
     CA_FIELD_SUB_TYPE_EMAIL_WORK},
    {CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_WEB, CA_FIELD_SUB_TYPE_WEB_HOME,
     CA_FIELD_SUB_TYPE_WEB_WORK},
};

void NormalizeContactSubTypes(CA_DATA_CONTACT& contact) {
  for (const auto& row : kSubTypeVariants) {
    const bool is_number = row.type == CA_FIELD_TYPE_CONTACT_NUMBER;
    for (CA_FIELD_DATA& field : FieldsOf(is_number ? contact.numbers : contact.addresses)) {
      if (field.type == row.type && (field.sub_type == row.home || field.sub_type == row.work)) {
        field.sub_type = row.plain;
      }
    }
  }
}

// The platform values whose phones want their vCards in a dialect of their own: the first secure
// one and those from kFirstSecureDialectPlatform, two list ones, and every early list phone.
constexpr DWORD kFirstSecurePlatform = 300;
constexpr DWORD kFirstSecureDialectPlatform = 323;
constexpr DWORD kListDialectPlatforms[] = {260, 280};
// From this one on, a secure phone has a card that comes from a marked list phone put into its
// dialect.
constexpr DWORD kFirstSecureReencodingPlatform = 500;

bool HasDialect(const CHLVXDeviceInfo& device) {
  const DWORD platform = device.platform_value;
  if (device.device_type == VEXU_DEVICE_MAV_SECURE) {
    return platform == kFirstSecurePlatform || platform >= kFirstSecureDialectPlatform;
  }
  return device.IsEarlyListPhone() || (device.device_type == VEXU_DEVICE_MAV_LIST &&
                                       std::ranges::count(kListDialectPlatforms, platform) != 0);
}

// Whether a vCard that comes from the phone of the write context must be put into that dialect.
bool NeedsReencoding(const CHLVXDeviceInfo& device, DWORD context, size_t length) {
  if (device.IsEarlyListPhone()) return true;
  if (context == (kMarkedSource | VEXU_DEVICE_MAV_LIST)) {
    return device.device_type == VEXU_DEVICE_MAV_SECURE &&
           device.platform_value >= kFirstSecureReencodingPlatform;
  }
  return (context & ~kMarkedSource) == VEXU_DEVICE_KEL && !device.IsFeaturePhone() &&
         length > kLongestPlainFeaturePhoneCard;
}

}  // namespace

Success CMavPhoneBookContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  ThrowIfFailed(CheckContactReadFormat(data));
  RequireKnownFolder(item);
  if (item.id && *item.id != MakeId(GetUidFromItemId(*item.id))) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }

  const Uid uid = ResolveUid(item);
  const QVRESULT result =
      ReadStoredOrFromPhone(item, uid, options, data, [&] { return ReadVersitItem(uid, data); });
  if (data.IsRecord() && device().IsFeaturePhone()) {
    NormalizeContactSubTypes(data.As<CA_DATA_CONTACT>());
  }
  return result;
}

QVRESULT CMavPhoneBookContent::CheckItemData(const ItemRef&, ItemData data) {
  return CodeOfFailure([&] {
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    return ValidateContactData(data.As<CA_DATA_CONTACT>(), GetStoreFormat());
  });
}

Success CMavPhoneBookContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) {
  RequireKnownFolder(item);
  const Uid uid = ResolveUidForWrite(item);
  if (data.IsRecord()) {
    WriteHandlerItem(uid, BytesOf(*EncodeContact(data.As<CA_DATA_CONTACT>(), uid)));
    return QV_OK;
  }

  const ByteView text = RequireVersitText(data);
  const auto reencoded =
      NeedsReencoding(device(), options.context, text.size()) ? Reencode(text, uid) : std::nullopt;
  WriteHandlerItem(uid, reencoded ? BytesOf(**reencoded) : text);
  return QV_OK;
}

Owned<CA_DATA_VERSIT> CMavPhoneBookContent::EncodeContact(CA_DATA_CONTACT& contact, Uid uid) const {
  if (HasDialect(device())) return EncodeInDialect(contact, uid);
  if (device().IsFeaturePhone()) NormalizeContactSubTypes(contact);
  Owned<CA_DATA_VERSIT> card;
  RequireConverted(ConvertToVersit(VERSIT_KIND_CONTACT, &contact, card.get()));
  return card;
}

Owned<CA_DATA_VERSIT> CMavPhoneBookContent::EncodeInDialect(const CA_DATA_CONTACT& contact,
                                                            Uid uid) const {
  Owned<CA_DATA_VERSIT> card;
  RequireConverted(ConvertToVersit2(device().device_type, device().platform_value, LowWord(uid),
                                    HighWord(uid), VERSIT_KIND_CONTACT, &contact, card.get()));
  return card;
}

// Nothing when the converter fails: the phone may still take the text as it is.
std::optional<Owned<CA_DATA_VERSIT>> CMavPhoneBookContent::Reencode(ByteView text, Uid uid) const {
  std::optional<Owned<CA_DATA_VERSIT>> card;
  CodeOfFailure([&] {
    const CA_DATA_VERSIT source = VersitView(text);
    Owned<CA_DATA_CONTACT> contact;
    RequireConverted(ConvertFromVersit(VERSIT_KIND_CONTACT, &source, contact.get()));
    card = EncodeInDialect(*contact, uid);
  });
  return card;
}

}  // namespace qvapi
