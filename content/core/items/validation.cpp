#include "content/core/items/validation.h"

#include <algorithm>

#include "content/core/item_id.h"
#include "content/core/phone_number.h"
#include "frame/device/versit_binding.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

constexpr size_t kMaxAddressDigits = 20;
constexpr size_t kMaxAlphanumericAddress = 11;
constexpr WORD kEarliestYear = 1900;

QVRESULT Verdict(bool valid) { return valid ? QV_OK : QV_ERR_INVALID_PARAMETER; }

// For the values whose absence is a pointer error.
template <class Record, class Test>
QVRESULT ValidateValueRecord(const Record* record, Test&& is_complete) {
  if (!IsReadable(record)) return QV_ERR_INVALID_POINTER;
  return Verdict(SizedRecord(record) && is_complete(*record));
}

// General fields of these sub-types pass whatever their value is.
bool IsUncheckedGeneralField(const CA_FIELD_DATA& field) {
  return field.type == CA_FIELD_TYPE_CONTACT_GENERAL &&
         (field.sub_type == 0 || field.sub_type > CA_FIELD_SUB_TYPE_ANNIVERSARY);
}

bool IsValidReceivedSms(const CA_DATA_MESSAGE& message, DWORD folder) {
  if (folder == CA_MESSAGE_FOLDER_OUTBOX || folder == CA_MESSAGE_FOLDER_SENT) return false;
  if ((message.status & CA_MESSAGE_STATE_MASK) == CA_MESSAGE_STATE_DRAFT) return false;
  const std::span addresses = ReadableSpan(message.addresses, message.address_count);
  if (addresses.empty()) {
    return folder == CA_MESSAGE_FOLDER_ARCHIVE || folder == CA_MESSAGE_FOLDER_DRAFTS;
  }
  const WCHAR* sender = addresses.front().address;
  return IsReadableText(sender) && CheckSmsAddress(sender) == QV_OK;
}

}  // namespace

QVRESULT ValidateVersitItem(ContentType type, const CA_DATA_VERSIT& versit) {
  if (!HasValidSize(versit) || BytesOf(versit).empty()) return QV_ERR_INVALID_PARAMETER;
  const std::optional<DWORD> kind = VersitKindOf(type);
  return kind ? ValidateVersitData(*kind, &versit) : QV_ERR_NOT_SUPPORTED;
}

QVRESULT ValidateContactData(CA_DATA_CONTACT& contact, StoreFormat store) {
  if (!HasValidSize(contact)) return QV_ERR_INVALID_PARAMETER;
  const bool has_counts =
      std::ranges::any_of(kContactLists, [&](auto list) { return (contact.*list).count != 0; });
  const bool has_arrays = std::ranges::any_of(
      kContactLists, [&](auto list) { return IsReadable((contact.*list).fields); });
  if (store == StoreFormat::kFeaturePhone && !(has_counts && has_arrays)) {
    return QV_ERR_INVALID_PARAMETER;
  }
  for (const auto list : kContactLists) {
    if (!has_arrays) contact.*list = {};
    for (const CA_FIELD_DATA& field : FieldsOf(contact.*list)) {
      if (const QVRESULT result = ValidateContactField(field); result != QV_OK) return result;
    }
  }
  return QV_OK;
}

QVRESULT ValidateContactField(const CA_FIELD_DATA& field) {
  const CA_FIELD_VALUE& value = field.value;
  switch (ContactValueKind(field)) {
    case ValueKind::kText:
      return Verdict(IsUncheckedGeneralField(field) || IsReadableText(value.text));
    case ValueKind::kDate:
      return Verdict(SizedRecord(value.date));
    case ValueKind::kPicture:
      return Verdict(SizedRecord(value.picture));
    case ValueKind::kPostal:
      return ValidateValueRecord(value.postal, [](const CA_POSTAL_ADDRESS&) { return true; });
    case ValueKind::kGeo:
      return ValidateValueRecord(value.geo, [](const CA_GEO_DATA& geo) {
        return !ReadableText(geo.latitude).empty() && !ReadableText(geo.longitude).empty();
      });
    case ValueKind::kImpp:
      return ValidateValueRecord(
          value.impp, [](const CA_IMPP_DATA& impp) { return IsReadableText(impp.address); });
    case ValueKind::kNone:
      return Verdict(field.type != CA_FIELD_TYPE_CONTACT_PI);
    default:
      return QV_OK;
  }
}

QVRESULT ValidateCallerGroupRecord(const CA_DATA_CALLER_GROUP& group, StringView device_id) {
  if (!HasValidSize(group)) return QV_ERR_INVALID_PARAMETER;
  const std::span members = ReadableSpan(group.members, group.member_count);
  if (!IsReadableText(group.name) || members.size() != group.member_count) {
    return QV_ERR_INVALID_POINTER;
  }
  for (const CA_GROUP_MEMBER& member : members) {
    const CA_ITEM_ID* id = GroupMemberId(member);
    if (!id) return QV_ERR_INVALID_PARAMETER;
    if (id == &member.inline_id && !ParseItemId(*id, device_id, ContentType::kContacts)) {
      return QV_ERR_NOT_FOUND;
    }
  }
  return QV_OK;
}

bool IsValidSmsStatus(DWORD status) {
  const DWORD type = status & CA_MESSAGE_TYPE_MASK;
  const DWORD body = status & CA_MESSAGE_BODY_MASK;
  const DWORD coding = status & CA_MESSAGE_CODING_MASK;
  return type >= CA_MESSAGE_TYPE_DELIVER && type <= CA_MESSAGE_TYPE_COMMAND &&
         (body == CA_MESSAGE_BODY_TEXT || body == CA_MESSAGE_BODY_BINARY) &&
         (coding == CA_MESSAGE_CODING_GSM7 || coding == CA_MESSAGE_CODING_8BIT ||
          coding == CA_MESSAGE_CODING_UCS2) &&
         (status & CA_MESSAGE_STATE_MASK) <= CA_MESSAGE_STATE_DRAFT;
}

QVRESULT ValidateSmsData(const CA_DATA_MESSAGE& message, DWORD folder) {
  const std::span addresses = ReadableSpan(message.addresses, message.address_count);
  const StringView address = ReadableText(addresses.empty() ? nullptr : addresses.front().address);
  const bool address_fits = CheckSmsAddress(address) == QV_OK;
  const DWORD type = message.status & CA_MESSAGE_TYPE_MASK;

  if (!IsValidSmsStatus(message.status) ||
      (type == CA_MESSAGE_TYPE_SUBMIT && (folder == CA_MESSAGE_FOLDER_INBOX || !address_fits)) ||
      (type == CA_MESSAGE_TYPE_DELIVER && !IsValidReceivedSms(message, folder)) ||
      (folder == CA_MESSAGE_FOLDER_OUTBOX && (address.empty() || !address_fits))) {
    return QV_ERR_INVALID_PARAMETER;
  }
  return ValidateDateTime(message.date);
}

QVRESULT CheckSmsAddress(StringView address) {
  if (ClassifyPhoneNumber(address) == AddressClass::kAlphanumeric) {
    return Verdict(address.size() <= kMaxAlphanumericAddress &&
                   address.find('@') == StringView::npos);
  }
  if (address.starts_with('+')) address.remove_prefix(1);
  return Verdict(address.size() <= kMaxAddressDigits);
}

QVRESULT ValidateDateTime(const CA_DATA_DATE& date) {
  return Verdict(date.year >= kEarliestYear && date.month >= 1 && date.month <= 12 &&
                 date.day >= 1 && date.day <= 31 && date.hour < 24 && date.minute < 60 &&
                 date.second < 60);
}

QVRESULT CheckEmptyVersitRecord(ItemData data) {
  return CodeOfFailure([&] {
    const CA_DATA_VERSIT& versit = data.As<CA_DATA_VERSIT>();
    return Verdict(versit.kind == 0 && versit.length == 0 && !versit.data);
  });
}

QVRESULT CheckContactReadFormat(ItemData data) {
  if (data.IsVersit()) return CheckEmptyVersitRecord(data);
  const CA_DATA_CONTACT& contact = data.As<CA_DATA_CONTACT>();
  for (const auto list : kContactLists) {
    if ((contact.*list).count != 0 || (contact.*list).fields) return QV_ERR_INVALID_PARAMETER;
  }
  return QV_OK;
}

QVRESULT ValidateBookmarkRecord(const CA_DATA_BOOKMARK& bookmark) {
  return Verdict(!ReadableText(bookmark.url).empty());
}

QVRESULT ValidateBookmarkData(ItemData data, QVRESULT other_formats) {
  switch (data.format()) {
    case DataFormat::kRecord:
      return ValidateBookmarkRecord(data.As<CA_DATA_BOOKMARK>());
    case DataFormat::kVersit:
      return ValidateVersitItem(ContentType::kBookmarks, data.As<CA_DATA_VERSIT>());
    default:
      return other_formats;
  }
}

QVRESULT CheckBookmarkReadFormat(ItemData data) {
  if (data.IsVersit()) return CheckEmptyVersitRecord(data);
  const CA_DATA_BOOKMARK& bookmark = data.As<CA_DATA_BOOKMARK>();
  return Verdict(!bookmark.title && !bookmark.url && !bookmark.text);
}

QVRESULT CheckCalendarReadFormat(ItemData data) {
  if (data.IsVersit()) return CheckEmptyVersitRecord(data);
  const CA_DATA_CALENDAR& entry = data.As<CA_DATA_CALENDAR>();
  return Verdict(entry.item_type == 0 && entry.recurrence == 0 && entry.fields.count == 0 &&
                 !entry.fields.fields);
}

}  // namespace qvapi
