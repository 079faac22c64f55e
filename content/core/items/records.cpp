#include "content/core/items/records.h"

#include "content/core/item_id.h"
#include "content/core/items/file_details.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

template <class Record>
void Clear(Record& record, size_t bytes = sizeof(Record)) {
  const DWORD size = record.size;
  std::memset(&record, 0, bytes);
  record.size = size;
}

template <class Message>
void ReleaseMessage(Message& message) {
  for (const auto& entry : ReadableSpan(message.addresses, message.address_count)) {
    SafeSysFreeString(entry.address);
  }
  FreeHeapBlock(message.addresses);
  FreeHeapBlock(message.data);
  Clear(message);
}

// Gives the record an array that `copy` fills, element by element.
template <class T, class Count, class Copier>
void CopyEach(const T* source, Count count, T*& target, Count& target_count, Copier&& copy) {
  const std::span elements = RequireSpan(source, count);
  auto next = AllocArray(target, target_count, count).begin();
  for (const T& element : elements) copy(element, *next++);
}

template <class Message>
void CopyMessage(const Message& source, Message& target, BSTR (*copy_address)(const WCHAR*)) {
  target.status = source.status;
  target.date = source.date;
  CopyBytes(source, target);
  CopyEach(source.addresses, source.address_count, target.addresses, target.address_count,
           [&](const CA_MESSAGE_ADDRESS& entry, CA_MESSAGE_ADDRESS& copy) {
             copy = {entry.size, entry.kind, copy_address(entry.address)};
           });
}

// Phones hand these values out, but they are no part of what a caller can write.
bool IsReadOnlyValue(const CA_FIELD_DATA& field, DWORD item_type) {
  return field.sub_type == CA_FIELD_SUB_TYPE_EXTENSION ||
         (field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA && item_type == CA_CALENDAR_ITEM_REMINDER);
}

void CopyCalendarFields(const CA_FIELD_LIST& source, DWORD item_type, CA_FIELD_LIST& target) {
  CopyEach(source.fields, source.count, target.fields, target.count,
           [&](const CA_FIELD_DATA& field, CA_FIELD_DATA& copy) {
             copy = {.size = field.size, .type = field.type, .sub_type = field.sub_type};
             if (IsReadOnlyValue(field, item_type)) return;
             CopyFieldValue(CalendarValueKind(field, item_type), field.value, copy.value);
           });
}

void CopyExtras(const CA_CALENDAR_EXTRAS& source, CA_CALENDAR_EXTRAS& target) {
  target.size = source.size;
  std::ranges::copy(source.values, target.values);
  std::ranges::transform(source.texts, target.texts, CopyText);
  AssignArray(target.periods, target.period_count,
              ReadableSpan(source.periods, source.period_count));
}

// An identifier block that cannot be read is copied as zeros; the inline one may still serve.
void CopyGroupMember(const CA_GROUP_MEMBER& source, CA_GROUP_MEMBER& target) {
  target.size = source.size;
  target.inline_id = source.inline_id;
  if (source.id_length != sizeof(CA_ITEM_ID)) return;
  target.id = HeapBlock<CA_ITEM_ID>(1).release();
  target.id_length = source.id_length;
  if (IsReadableArray(source.id, 1)) *target.id = *source.id;
}

}  // namespace

bool HasValidSize(const CA_DATA_CALENDAR& entry) {
  return entry.size == CA_DATA_CALENDAR_SIZE || entry.size == CA_DATA_CALENDAR_SIZE_V1 ||
         entry.size == CA_DATA_CALENDAR_SIZE_V2 || entry.size == CA_DATA_CALENDAR_SIZE_V3;
}

void ReleaseRecord(CA_DATA_CONTACT& contact) noexcept {
  for (const auto list : kContactLists) FreeFieldList(contact.*list);
}

void ReleaseRecord(CA_FIELD_DATA& contact_field) noexcept {
  ReleaseFieldValue(ContactValueKind(contact_field), contact_field.value);
  Clear(contact_field);
}

void ReleaseRecord(CA_DATA_CALENDAR& entry) noexcept {
  for (CA_FIELD_DATA& field : FieldsOf(entry.fields)) {
    ReleaseFieldValue(CalendarValueKind(field, entry.item_type), field.value);
  }
  FreeHeapBlock(entry.fields.fields);
  if (HasExceptions(entry)) FreeHeapBlock(entry.exceptions);
  if (HasExtras(entry)) {
    FreeHeapBlock(entry.extras.periods);
    for (const BSTR text : entry.extras.texts) SafeSysFreeString(text);
  }
  Clear(entry, std::min<size_t>(entry.size, sizeof entry));
}

void ReleaseRecord(CA_DATA_NOTE& note) noexcept { note.text = SafeSysFreeString(note.text); }
void ReleaseRecord(CA_DATA_MESSAGE& message) noexcept { ReleaseMessage(message); }
void ReleaseRecord(CA_DATA_MMS& message) noexcept { ReleaseMessage(message); }

void ReleaseRecord(CA_DATA_BOOKMARK& bookmark) noexcept {
  for (const BSTR text : {bookmark.title, bookmark.url, bookmark.text}) SafeSysFreeString(text);
  Clear(bookmark);
}

void ReleaseRecord(CA_DATA_CALLER_GROUP& group) noexcept {
  for (const CA_GROUP_MEMBER& member : ReadableSpan(group.members, group.member_count)) {
    FreeHeapBlock(member.id);
  }
  FreeHeapBlock(group.members);
  SafeSysFreeString(group.name);
  Clear(group);
}

void ReleaseRecord(CA_DATA_FILE& file) noexcept {
  ReleaseFileDetails(file);
  SafeSysFreeString(file.name);
  Clear(file);
}

void ReleaseRecord(CA_DATA_VERSIT& versit) noexcept {
  FreeHeapBlock(versit.data);
  Clear(versit);
}

void ReleaseRecord(CA_DATA_RAW& raw) noexcept {
  FreeHeapBlock(raw.data);
  Clear(raw);
}

void CopyRecord(const CA_DATA_CONTACT& source, CA_DATA_CONTACT& target) {
  for (const auto list : kContactLists) {
    CopyEach((source.*list).fields, (source.*list).count, (target.*list).fields,
             (target.*list).count, CopyContactField);
  }
}

void CopyRecord(const CA_DATA_CALENDAR& source, CA_DATA_CALENDAR& target) {
  // The copy keeps the caller's size, which tells the contents what the caller knows of.
  std::memcpy(&target, &source, offsetof(CA_DATA_CALENDAR, fields));
  CopyCalendarFields(source.fields, source.item_type, target.fields);
  if (HasExceptions(source)) {
    AssignArray(target.exceptions, target.exception_count,
                RequireSpan(source.exceptions, source.exception_count));
  }
  if (HasRule(source)) target.rule = source.rule;
  if (HasExtras(source)) CopyExtras(source.extras, target.extras);
}

void CopyRecord(const CA_DATA_NOTE& source, CA_DATA_NOTE& target) {
  target.text = CopyBstr(source.text);
}

void CopyRecord(const CA_DATA_MESSAGE& source, CA_DATA_MESSAGE& target) {
  CopyMessage(source, target, CopyText);
}

void CopyRecord(const CA_DATA_MMS& source, CA_DATA_MMS& target) {
  CopyMessage(source, target, CopyBstr);
}

void CopyRecord(const CA_DATA_BOOKMARK& source, CA_DATA_BOOKMARK& target) {
  target.title = CopyText(source.title);
  target.url = CopyText(source.url);
  target.text = CopyText(source.text);
}

void CopyRecord(const CA_DATA_CALLER_GROUP& source, CA_DATA_CALLER_GROUP& target) {
  target.name = CopyText(source.name);
  CopyEach(source.members, source.member_count, target.members, target.member_count,
           CopyGroupMember);
}

void CopyRecord(const CA_DATA_FILE& source, CA_DATA_FILE& target) {
  target.name = CopyText(source.name);
  target.stamp = source.stamp;
  target.status = source.status;
  target.reserved = source.reserved;
  CopyFileDetails(source, target);
}

void CopyRecord(const CA_DATA_VERSIT& source, CA_DATA_VERSIT& target) {
  target.kind = source.kind;
  CopyBytes(source, target);
}

void CopyRecord(const CA_DATA_RAW& source, CA_DATA_RAW& target) { CopyBytes(source, target); }

void SetGroupMember(CA_GROUP_MEMBER& member, const CA_ITEM_ID& id) {
  member = {.size = CA_GROUP_MEMBER_SIZE,
            .id_length = sizeof id,
            .id = HeapBlock<CA_ITEM_ID>(std::span(&id, 1)).release(),
            .inline_id = id};
}

const CA_ITEM_ID* GroupMemberId(const CA_GROUP_MEMBER& member) {
  if (member.inline_id != CA_ITEM_ID{}) return &member.inline_id;
  const bool has_block = member.id_length == sizeof(CA_ITEM_ID) && IsReadableArray(member.id, 1);
  return has_block ? member.id : nullptr;
}

}  // namespace qvapi
