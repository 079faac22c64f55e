// Writing and deleting contacts and their fields.
#include <algorithm>

#include "content/core/items/validation.h"
#include "content/kel/conversion.h"
#include "content/kel/phonebook/contacts.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr DWORD kPauseAfterMarkMs = 100;

// The most fields that one write may hold.
size_t FieldLimitOf(const CHLVXDeviceInfo& device) {
  constexpr DWORD kFirstRoomyPlatform = 600;
  constexpr size_t kRoomyLimit = 17;
  constexpr size_t kOlderLimit = 11;
  return device.platform_value >= kFirstRoomyPlatform ? kRoomyLimit : kOlderLimit;
}

std::vector<StringView> PreferredTexts(const CA_DATA_CONTACT& contact) {
  std::vector<StringView> texts;
  const auto collect = [&](const CA_FIELD_LIST& list, DWORD sub_type) {
    for (const CA_FIELD_DATA& field : FieldsOf(list)) {
      if (field.sub_type == sub_type) texts.push_back(ViewOf(field.value.text));
    }
  };
  collect(contact.numbers, kPreferredNumber);
  collect(contact.addresses, kPreferredAddress);
  return texts;
}

const RUQ_PB_FIELD* FindMarkable(const RUQ_PB_READ_ENTRY& entry, StringView text) {
  for (const RUQ_PB_FIELD& field : AnsweredSpan(entry.fields, entry.field_count)) {
    const bool markable = field.code == RUQ_PB_FIELD_NUMBER || field.code == RUQ_PB_FIELD_EMAIL;
    if (markable && ViewOf(field.value.text) == text) return &field;
  }
  return nullptr;
}

void RequireFieldSize(const CA_FIELD_DATA& field) {
  if (!HasValidSize(field)) ThrowError(QV_ERR_INVALID_PARAMETER);
}

// Answers the phone's status.
QVRESULT SendSessionMessage(const MessageConnection& messages, DWORD message) {
  RUQ_PB_SESSION session{.memory = RUQ_PB_MEMORY_PHONE};
  return messages.Send(message, &session);
}

}  // namespace

// ---- Buffering.

QVRESULT CKelPhoneBookContent::CheckItemData(const ItemRef& item, ItemData data) {
  return CodeOfFailure([&] {
    RequireFolder(item);
    if (data.IsRecord()) return ValidateContactData(data.As<CA_DATA_CONTACT>(), GetStoreFormat());
    return data.IsVersit() ? ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>())
                           : QV_OK;
  });
}

// What a new entry in that folder's memory would leave out, as its write would: the fields that
// the memory does not list, and a picture, which is set on the phone itself.
QVRESULT CKelPhoneBookContent::CheckFieldsKept(const ItemRef& item, ItemData data,
                                               size_t& left_out) {
  left_out = 0;
  return CodeOfFailure([&] {
    const auto memory = static_cast<BYTE>(RequireFolder(item).type_word);
    const WrittenRecord<CA_DATA_CONTACT> contact(GetContentType(), data);
    const EncodedEntry entry(*contact, StatusOf(memory), FieldLimitOf(device()));
    left_out = entry.left_out();
    return left_out == 0 ? QV_OK : QV_ERR_DEVICE_NOT_SUPPORTED;
  });
}

// ---- Committing.

Success CKelPhoneBookContent::BeginCommit() {
  return ThrowIfFailed(MapStatus(SendSessionMessage(messages(), RUQ_MSG_PB_SESSION_BEGIN)));
}

Success CKelPhoneBookContent::EndCommit() {
  return ThrowIfFailed(SendSessionMessage(messages(), RUQ_MSG_PB_SESSION_END));
}

// The folder chooses the memory of a new entry only; an existing one is where its uid says.
CKelPhoneBookContent::EntryAddress CKelPhoneBookContent::AddressForWrite(const ItemRef& item,
                                                                         Uid uid) {
  const auto memory = static_cast<BYTE>(RequireFolder(item).type_word);
  if (uid != 0) return AddressOf(uid);
  return {memory, memory == RUQ_PB_MEMORY_PHONE && access_word() == Access::kFileSystem};
}

// Answers the uid of the stored entry; nothing when the phone has accepted it without naming it.
std::optional<Uid> CKelPhoneBookContent::SendFields(DWORD message, const EntryAddress& address,
                                                    std::span<RUQ_PB_FIELD> fields) {
  const Exchange stored(messages(), message,
                        RUQ_PB_WRITE_ENTRY{.size = sizeof(RUQ_PB_WRITE_ENTRY),
                                           .memory = address.memory,
                                           .location = address.location,
                                           .field_count = static_cast<BYTE>(fields.size()),
                                           .fields = fields.data(),
                                           .unique_id = address.unique_id});
  ThrowIfFailed(MapStatus(stored.status()));
  if (stored.status() != QV_OK && stored->unique_id == 0) return std::nullopt;
  return address.UidOf(stored->location, stored->unique_id);
}

Success CKelPhoneBookContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  const Uid old_uid = ResolveUidForWrite(item, kUnlisted);
  const EntryAddress address = AddressForWrite(item, old_uid);
  const WrittenRecord<CA_DATA_CONTACT> contact(GetContentType(), data);
  EncodedEntry entry(*contact, StatusOf(address.memory), FieldLimitOf(device()));
  if (entry.fields().empty()) {
    ThrowError(address.by_unique_id ? QV_ERR_DEVICE_NOT_SUPPORTED : QV_ERR_INVALID_PARAMETER);
  }

  const Uid uid = SendFields(RUQ_MSG_PB_WRITE_ENTRY, address, entry.fields()).value_or(old_uid);
  if (uid == 0) return QV_OK;
  item.id = MakeId(uid);
  // The contact is on the phone, so nothing that follows may make the caller write it again.
  CodeOfFailure([&] { return MirrorContact(uid, data); });
  CodeOfFailure([&] { MarkPreferredFields(*contact, uid); });
  return QV_OK;
}

void CKelPhoneBookContent::MarkPreferredFields(const CA_DATA_CONTACT& contact, Uid uid) {
  const std::vector<StringView> texts = PreferredTexts(contact);
  if (texts.empty()) return;
  const auto entry = RequestEntry(uid);
  if (entry.status() != QV_OK) return;

  for (const StringView text : texts) {
    const RUQ_PB_FIELD* field = FindMarkable(*entry, text);
    if (!field) continue;
    const Exchange mark(messages(), RUQ_MSG_PB_MARK_FIELD,
                        RUQ_PB_MARK_FIELD{.size = sizeof(RUQ_PB_MARK_FIELD),
                                          .memory = AddressOf(uid).memory,
                                          .location = entry->location,
                                          .unique_id = entry->location == 0 ? entry->unique_id : 0,
                                          .code = field->code,
                                          .position = field->position});
    if (texts.size() > 1) Clock::Get().Pause(kPauseAfterMarkMs);
  }
}

QVRESULT CKelPhoneBookContent::SendDeletion(DWORD message, const EntryAddress& address,
                                            BYTE position, BYTE code) {
  RUQ_PB_DELETE request{.size = sizeof request,
                        .location = address.location,
                        .memory = address.memory,
                        .position = position,
                        .code = code,
                        .unique_id = address.unique_id};
  return ThrowIfFailed(MapStatus(messages().Send(message, &request)));
}

Success CKelPhoneBookContent::DeleteItem(const ItemRef& item) {
  const Uid uid = ResolveUidForWrite(item, kUnlisted);
  if (uid == 0) return QV_OK;
  const EntryAddress address = AddressOf(uid);
  if (address.unique_id == RUQ_PB_ALL_ENTRIES) ThrowError(QV_ERR_INVALID_PARAMETER);
  return SendDeletion(RUQ_MSG_PB_DELETE_ENTRY, address, RUQ_PB_WHOLE_ENTRY, 0);
}

// ---- Single fields.

Uid CKelPhoneBookContent::ResolveUidForField(const ItemRef& item) {
  if (!item.id && IsTemporaryId(item.item_id)) ThrowError(QV_ERR_INVALID_PARAMETER);
  return ResolveUid(item, kUnlisted);
}

Success CKelPhoneBookContent::WriteField(const ItemRef& item, const CA_FIELD_DATA& field) {
  const Uid uid = ResolveUidForField(item);
  const EntryAddress address = AddressForWrite(item, uid);
  RequireFieldSize(field);
  EncodedEntry entry(field, StatusOf(RUQ_PB_MEMORY_PHONE));
  if (entry.fields().empty()) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);

  const DWORD message = uid == 0 ? RUQ_MSG_PB_WRITE_ENTRY : RUQ_MSG_PB_ADD_FIELD;
  RefreshMirror(SendFields(message, address, entry.fields()).value_or(uid));
  return QV_OK;
}

Success CKelPhoneBookContent::DeleteField(const ItemRef& item, const CA_FIELD_DATA& key) {
  const Uid uid = ResolveUidForField(item);
  const EntryAddress address = AddressForWrite(item, uid);
  RequireFieldSize(key);
  SendDeletion(RUQ_MSG_PB_DELETE_FIELD, address, static_cast<BYTE>(key.position),
               CodeForDeleting(key, StatusOf(RUQ_PB_MEMORY_PHONE)));
  RefreshMirror(uid);
  return QV_OK;
}

// A failure here is none of the operation, which the phone has carried out.
void CKelPhoneBookContent::RefreshMirror(Uid uid) {
  if (!opened() || uid == 0) return;
  CodeOfFailure([&] {
    if (auto contact = ReadEntry(uid)) MirrorContact(uid, *contact);
  });
}

}  // namespace qvapi
