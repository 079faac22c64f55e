#include "simulator/zimbrel/records.h"

#include <algorithm>
#include <limits>

#include "platform/owners.h"
#include "simulator/core/octets.h"

namespace qvsim {
namespace {

using versit::Date;
using versit::Field;
using versit::Value;

// ---- Texts, blocks and dates

template <class T>
std::span<T> Elements(T* array, size_t count) {
  return {array, array ? count : 0};
}

// Refuses a text that holds more of something than its record can count.
template <class T, class Count>
std::span<T> Allocate(T*& array, Count& count, size_t wanted) {
  if (wanted == 0) return {};
  if (wanted > std::numeric_limits<Count>::max()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  array = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, wanted * sizeof(T)));
  if (!array) Refuse(QV_ERR_OUT_OF_MEMORY);
  count = static_cast<Count>(wanted);
  return {array, wanted};
}

template <class T>
T& AllocateRecord(T*& record) {
  size_t count = 0;
  Allocate(record, count, 1).front().size = sizeof(T);
  return *record;
}

void FreeBlock(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

String LoadText(const WCHAR* text) { return String(ViewOf(text)); }
BSTR NewText(StringView text) { return qvapi::Bstr(text).release(); }
BSTR NewTextOrNull(StringView text) { return text.empty() ? nullptr : NewText(text); }

std::string_view LoadBytes(const BYTE* data, DWORD length) {
  return AsChars(Elements(data, length));
}

void StoreBytes(std::string_view bytes, BYTE*& data, DWORD& length) {
  std::ranges::copy(bytes, Allocate(data, length, bytes.size()).begin());
}

Date LoadDate(const CA_DATA_DATE& d) {
  if (d.year == 0) return {};
  return {d.year, d.month, d.day, d.hour, d.minute, d.second, d.zone_offset, d.period_offset};
}

CA_DATA_DATE ToRecord(const Date& d) {
  return {CA_DATA_DATE_SIZE, d.year,   d.month, d.day,         d.hour,
          d.minute,          d.second, 0,       d.zone_offset, d.period_offset};
}

// ---- Fields. The kind of a value chooses the member of the union.

constexpr BSTR CA_POSTAL_ADDRESS::*kPostalParts[] = {
    &CA_POSTAL_ADDRESS::post_office_box, &CA_POSTAL_ADDRESS::extended_address,
    &CA_POSTAL_ADDRESS::street,          &CA_POSTAL_ADDRESS::city,
    &CA_POSTAL_ADDRESS::state,           &CA_POSTAL_ADDRESS::postal_code,
    &CA_POSTAL_ADDRESS::country};

struct ValueLoader {
  const CA_FIELD_VALUE& from;

  void operator()(std::monostate) const {}
  void operator()(String& text) const { text = LoadText(from.text); }
  void operator()(uint32_t& number) const { number = from.number; }
  void operator()(Date& date) const {
    if (from.date) date = LoadDate(*from.date);
  }
  void operator()(versit::Picture& picture) const {
    if (const auto* r = from.picture)
      picture = {LoadText(r->text), std::string(LoadBytes(r->data, r->length))};
  }
  void operator()(versit::PostalAddress& address) const {
    for (size_t i = 0; from.postal && i < address.size(); ++i) {
      address[i] = LoadText(from.postal->*kPostalParts[i]);
    }
  }
  void operator()(versit::Position& position) const {
    if (const auto* r = from.geo) {
      position = {{r->values[0], r->values[1]}, {LoadText(r->latitude), LoadText(r->longitude)}};
    }
  }
  void operator()(versit::MessagingAddress& messaging) const {
    if (const auto* r = from.impp) messaging = {{r->values[0], r->values[1]}, LoadText(r->address)};
  }
  void operator()(versit::Extension& values) const {
    if (from.extension) std::ranges::copy(from.extension->values, values.begin());
  }
};

struct ValueStorer {
  CA_FIELD_VALUE& to;

  void operator()(std::monostate) const {}
  void operator()(const String& text) const { to.text = NewText(text); }
  void operator()(uint32_t number) const { to.number = number; }
  void operator()(const Date& date) const { AllocateRecord(to.date) = ToRecord(date); }
  void operator()(const versit::Picture& picture) const {
    CA_PICTURE_DATA& record = AllocateRecord(to.picture);
    record.text = NewTextOrNull(picture.format);
    StoreBytes(picture.bytes, record.data, record.length);
  }
  void operator()(const versit::PostalAddress& address) const {
    CA_POSTAL_ADDRESS& record = AllocateRecord(to.postal);
    for (size_t i = 0; i < address.size(); ++i) record.*kPostalParts[i] = NewTextOrNull(address[i]);
  }
  void operator()(const versit::Position& position) const {
    CA_GEO_DATA& record = AllocateRecord(to.geo);
    std::ranges::copy(position.words, record.values);
    record.latitude = NewText(position.coordinates[0]);
    record.longitude = NewText(position.coordinates[1]);
  }
  void operator()(const versit::MessagingAddress& messaging) const {
    CA_IMPP_DATA& record = AllocateRecord(to.impp);
    std::ranges::copy(messaging.words, record.values);
    record.address = NewText(messaging.address);
  }
  void operator()(const versit::Extension& values) const {
    std::ranges::copy(values, AllocateRecord(to.extension).values);
  }
};

// For a value that is not null.
struct ValueFreer {
  const CA_FIELD_VALUE& value;

  void operator()(std::monostate) const {}
  void operator()(const String&) const { SysFreeString(value.text); }
  void operator()(uint32_t) const {}
  void operator()(const Date&) const { FreeBlock(value.date); }
  void operator()(const versit::Picture&) const {
    SysFreeString(value.picture->text);
    FreeBlock(value.picture->data);
    FreeBlock(value.picture);
  }
  void operator()(const versit::PostalAddress&) const {
    for (const auto part : kPostalParts) SysFreeString(value.postal->*part);
    FreeBlock(value.postal);
  }
  void operator()(const versit::Position&) const {
    SysFreeString(value.geo->latitude);
    SysFreeString(value.geo->longitude);
    FreeBlock(value.geo);
  }
  void operator()(const versit::MessagingAddress&) const {
    SysFreeString(value.impp->address);
    FreeBlock(value.impp);
  }
  void operator()(const versit::Extension&) const { FreeBlock(value.extension); }
};

// Answers the field with a blank value, given its owner's item type or its list's field type.
using BlankField = Field (*)(const CA_FIELD_DATA& field, DWORD type);

Field BlankCalendarField(const CA_FIELD_DATA& field, DWORD item_type) {
  return {field.type, field.sub_type, versit::BlankCalendarValue(item_type, field.sub_type),
          field.position};
}

// A field's own type says what its value is, in whichever list it lies. The list speaks only for a
// field without one.
Field BlankContactField(const CA_FIELD_DATA& field, DWORD list_type) {
  const bool typed =
      field.type >= CA_FIELD_TYPE_CONTACT_GENERAL && field.type <= CA_FIELD_TYPE_CONTACT_PI;
  const DWORD type = typed ? field.type : list_type;
  return {type, field.sub_type, versit::BlankContactValue(type, field.sub_type), field.position};
}

std::vector<Field> LoadFields(const CA_FIELD_LIST& list, BlankField blank, DWORD type) {
  std::vector<Field> fields;
  for (const CA_FIELD_DATA& field : Elements(list.fields, list.count)) {
    fields.push_back(blank(field, type));
    std::visit(ValueLoader{field.value}, fields.back().value);
  }
  return fields;
}

void StoreFields(std::span<const Field> fields, CA_FIELD_LIST& list) {
  for (size_t i = 0; CA_FIELD_DATA & record : Allocate(list.fields, list.count, fields.size())) {
    const Field& field = fields[i++];
    record = {CA_FIELD_DATA_SIZE, field.word, field.type, field.sub_type, {}};
    std::visit(ValueStorer{record.value}, field.value);
  }
}

void FreeFields(const CA_FIELD_LIST& list, BlankField blank, DWORD type) {
  for (const CA_FIELD_DATA& field : Elements(list.fields, list.count)) {
    if (field.value.text) std::visit(ValueFreer{field.value}, blank(field, type).value);
  }
  FreeBlock(list.fields);
}

struct ContactList {
  DWORD type;
  CA_FIELD_LIST CA_DATA_CONTACT::*list;
};

constexpr ContactList kContactLists[] = {
    {CA_FIELD_TYPE_CONTACT_GENERAL, &CA_DATA_CONTACT::general},
    {CA_FIELD_TYPE_CONTACT_NUMBER, &CA_DATA_CONTACT::numbers},
    {CA_FIELD_TYPE_CONTACT_ADDRESS, &CA_DATA_CONTACT::addresses},
    {CA_FIELD_TYPE_CONTACT_PI, &CA_DATA_CONTACT::personal},
};

// ---- Group members

versit::GroupMember LoadMember(const CA_ITEM_ID& id) {
  uint64_t uid = 0;
  for (const BYTE byte : id.uid) uid = uid << 8 | byte;
  return {uid, id.device_key, id.content_type};
}

versit::GroupMember LoadMember(const CA_GROUP_MEMBER& record) {
  const versit::GroupMember member = LoadMember(record.inline_id);
  if (member != versit::GroupMember{0, 0, 0}) return member;
  if (!record.id || record.id_length != sizeof(CA_ITEM_ID)) Refuse(QV_ERR_INVALID_PARAMETER);
  return LoadMember(*record.id);
}

void StoreMember(const versit::GroupMember& member, CA_GROUP_MEMBER& record) {
  record.size = CA_GROUP_MEMBER_SIZE;
  record.inline_id = {member.device_key, member.content_type, 0, {}};
  for (int shift = 64; BYTE & byte : record.inline_id.uid) {
    byte = static_cast<BYTE>(member.uid >> (shift -= 8));
  }
  size_t count = 0;
  Allocate(record.id, count, 1).front() = record.inline_id;
  record.id_length = sizeof(CA_ITEM_ID);
}

// ---- Addresses, of either record

template <class Address>
void StoreAddresses(std::span<const versit::MessageAddress> addresses, Address*& array,
                    BYTE& count) {
  for (size_t i = 0; Address & record : Allocate(array, count, addresses.size())) {
    record.kind = addresses[i].kind;
    record.address = NewText(addresses[i++].text);
  }
}

template <class Address>
void FreeAddresses(Address* array, BYTE count) {
  for (const Address& record : Elements(array, count)) SysFreeString(record.address);
  FreeBlock(array);
}

}  // namespace

versit::Contact Load(const CA_DATA_CONTACT& record) {
  versit::Contact contact;
  for (const auto [type, list] : kContactLists) {
    for (Field& field : LoadFields(record.*list, BlankContactField, type)) {
      contact.fields.push_back(std::move(field));
    }
  }
  return contact;
}

void Store(const versit::Contact& contact, CA_DATA_CONTACT& record) {
  for (const auto [type, list] : kContactLists) {
    const auto first = std::ranges::lower_bound(contact.fields, type, {}, &Field::type);
    const auto last = std::ranges::upper_bound(contact.fields, type, {}, &Field::type);
    StoreFields({first, last}, record.*list);
  }
}

void Free(const CA_DATA_CONTACT& record) {
  for (const auto [type, list] : kContactLists) {
    FreeFields(record.*list, BlankContactField, type);
  }
}

versit::CalendarEntry Load(const CA_DATA_CALENDAR& record) {
  versit::CalendarEntry entry;
  entry.item_type = record.item_type;
  entry.start = LoadDate(record.start);
  entry.end = LoadDate(record.end);
  entry.alarm_state = record.alarm_state;
  entry.alarm = LoadDate(record.alarm);
  entry.recurrence_word = record.recurrence;
  if (const CA_CALENDAR_RECURRENCE& rule = record.rule; rule.size == CA_CALENDAR_RECURRENCE_SIZE) {
    entry.recurrence = {rule.type, rule.values[0], rule.values[1], rule.values[2]};
  }
  entry.repeat_until = LoadDate(record.repeat_until);
  entry.fields = LoadFields(record.fields, BlankCalendarField, record.item_type);
  for (const CA_DATA_DATE& date : Elements(record.exceptions, record.exception_count)) {
    entry.exceptions.push_back(LoadDate(date));
  }

  const CA_CALENDAR_EXTRAS& extras = record.extras;
  entry.has_extras = extras.size == CA_CALENDAR_EXTRAS_SIZE;
  entry.extra_words = {extras.values[0], extras.values[1]};
  entry.extra_texts = {LoadText(extras.texts[0]), LoadText(extras.texts[1])};
  for (const CA_CALENDAR_PERIOD& period : Elements(extras.periods, extras.period_count)) {
    entry.periods.push_back({period.value, LoadDate(period.start), LoadDate(period.end)});
  }
  return entry;
}

void Store(const versit::CalendarEntry& entry, CA_DATA_CALENDAR& record) {
  record.item_type = entry.item_type;
  record.start = ToRecord(entry.start);
  record.end = ToRecord(entry.end);
  record.alarm_state = entry.alarm_state;
  record.alarm = ToRecord(entry.alarm);
  record.recurrence = entry.recurrence_word;
  record.repeat_until = ToRecord(entry.repeat_until);
  StoreFields(entry.fields, record.fields);

  if (const auto& rule = entry.recurrence; rule && record.size < CA_DATA_CALENDAR_SIZE_V3) {
    record.recurrence = rule->ToWord();  // Else the older forms would lose the rule.
  } else if (rule) {
    record.rule = {
        CA_CALENDAR_RECURRENCE_SIZE, rule->kind, {rule->interval, rule->weekdays, rule->position}};
  }

  if (record.size < CA_DATA_CALENDAR_SIZE_V2) return;
  const auto exceptions =
      Allocate(record.exceptions, record.exception_count, entry.exceptions.size());
  std::ranges::transform(entry.exceptions, exceptions.begin(), ToRecord);

  if (record.size < CA_DATA_CALENDAR_SIZE) return;
  CA_CALENDAR_EXTRAS& extras = record.extras;
  extras.size = entry.has_extras ? CA_CALENDAR_EXTRAS_SIZE : 0;
  std::ranges::copy(entry.extra_words, extras.values);
  std::ranges::transform(entry.extra_texts, extras.texts, NewTextOrNull);
  const auto periods = Allocate(extras.periods, extras.period_count, entry.periods.size());
  std::ranges::transform(entry.periods, periods.begin(), [](const versit::Period& period) {
    return CA_CALENDAR_PERIOD{period.word, ToRecord(period.start), ToRecord(period.end)};
  });
}

void Free(const CA_DATA_CALENDAR& record) {
  FreeFields(record.fields, BlankCalendarField, record.item_type);
  FreeBlock(record.exceptions);
  FreeBlock(record.extras.periods);
  for (const BSTR text : record.extras.texts) SysFreeString(text);
}

versit::Message Load(const CA_DATA_MESSAGE& record) {
  versit::Message message{
      record.status, std::string(LoadBytes(record.data, record.length)), {}, LoadDate(record.date)};
  for (const CA_MESSAGE_ADDRESS& address : Elements(record.addresses, record.address_count)) {
    message.addresses.push_back({address.kind, LoadText(address.address)});
  }
  return message;
}

void Store(const versit::Message& message, CA_DATA_MESSAGE& record) {
  record.status = message.status;
  record.date = ToRecord(message.date);
  StoreBytes(message.data, record.data, record.length);
  StoreAddresses(message.addresses, record.addresses, record.address_count);
  for (CA_MESSAGE_ADDRESS& address : Elements(record.addresses, record.address_count)) {
    address.size = CA_MESSAGE_ADDRESS_SIZE;
  }
}

void Free(const CA_DATA_MESSAGE& record) {
  FreeBlock(record.data);
  FreeAddresses(record.addresses, record.address_count);
}

versit::Bookmark Load(const CA_DATA_BOOKMARK& record) {
  return {LoadText(record.title), LoadText(record.url), LoadText(record.text)};
}

void Store(const versit::Bookmark& bookmark, CA_DATA_BOOKMARK& record) {
  record.title = NewTextOrNull(bookmark.title);
  record.url = NewTextOrNull(bookmark.url);
  record.text = NewTextOrNull(bookmark.shortcut);
}

void Free(const CA_DATA_BOOKMARK& record) {
  for (const BSTR text : {record.title, record.url, record.text}) SysFreeString(text);
}

versit::Group Load(const CA_DATA_CALLER_GROUP& record) {
  versit::Group group{LoadText(record.name), {}};
  for (const CA_GROUP_MEMBER& member : Elements(record.members, record.member_count)) {
    group.members.push_back(LoadMember(member));
  }
  return group;
}

void Store(const versit::Group& group, CA_DATA_CALLER_GROUP& record) {
  record.name = NewText(group.name);
  const auto members = Allocate(record.members, record.member_count, group.members.size());
  for (size_t i = 0; i < members.size(); ++i) StoreMember(group.members[i], members[i]);
}

void Free(const CA_DATA_CALLER_GROUP& record) {
  SysFreeString(record.name);
  for (const CA_GROUP_MEMBER& member : Elements(record.members, record.member_count)) {
    FreeBlock(member.id);
  }
  FreeBlock(record.members);
}

std::string_view Load(const CA_DATA_VERSIT& record) {
  return LoadBytes(record.data, record.length);
}

void Store(std::string_view text, CA_DATA_VERSIT& record) {
  StoreBytes(text, record.data, record.length);
}

void Free(const CA_DATA_VERSIT& record) { FreeBlock(record.data); }

void Store(const MmsHeader& header, TUBAPI_MESSAGE& record) {
  record.date = ToRecord(header.date);
  const size_t count = std::min<size_t>(header.addresses.size(), UINT8_MAX);
  StoreAddresses(std::span(header.addresses).first(count), record.addresses, record.address_count);
}

void Free(const TUBAPI_MESSAGE& record) { FreeAddresses(record.addresses, record.address_count); }

}  // namespace qvsim
