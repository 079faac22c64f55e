// The calendar's messages, which serve calendar entries, to-dos and notes alike.
#include <cstdio>

#include "platform/owners.h"
#include "simulator/core/calendar/calendar.h"
#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

CalendarEntry Existing(Phone& phone, DWORD id) {
  std::optional<CalendarEntry> entry = CalendarOf(phone).Find(id);
  if (!entry) Refuse(RUQ_CAL_STATUS_NO_ENTRY);
  return std::move(*entry);
}

// ---- Fields.

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string DescribeDate(const RUQ_CAL_DATE& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %X %X", date.year, date.month,
                date.day, date.hour, date.minute, date.second,
                static_cast<unsigned>(date.zone_offset), static_cast<unsigned>(date.period_offset));
  return text;
}

// Like "0x101=0, 0x201="To-do", 0x301=1980-05-01 00:00:00 FFFF FFFF", for the journal.
String DescribeFields(const RUQ_CAL_FIELD* fields, size_t count) {
  std::string described;
  for (const RUQ_CAL_FIELD& field : RequestedArray(fields, count)) {
    if (!described.empty()) described += ", ";
    described += Hex(field.id) + "=";
    switch (CalendarValueOf(field.id)) {
      case CalendarValue::kNumber:
        described += std::to_string(field.value.number);
        break;
      case CalendarValue::kText:
        described += field.value.text ? "\"" + ToUtf8(ViewOf(field.value.text)) + "\"" : "null";
        break;
      case CalendarValue::kDate:
        described += DescribeDate(field.value.date);
        break;
    }
  }
  return FromUtf8(described);
}

CalendarField Decode(const RUQ_CAL_FIELD& sent) {
  if (sent.size != 0 && sent.size != sizeof sent) Refuse(RUQ_CAL_STATUS_BAD_REQUEST);
  CalendarField field{.id = sent.id};
  switch (CalendarValueOf(sent.id)) {
    case CalendarValue::kNumber:
      field.number = sent.value.number;
      break;
    case CalendarValue::kText:
      if (sent.value.text) field.text = String(ViewOf(sent.value.text));
      break;
    case CalendarValue::kDate:
      field.date = sent.value.date;
      break;
  }
  return field;
}

RUQ_CAL_FIELD Encode(const CalendarField& stored) {
  RUQ_CAL_FIELD field{.size = sizeof field, .id = stored.id};
  switch (CalendarValueOf(stored.id)) {
    case CalendarValue::kNumber:
      field.value.number = stored.number;
      break;
    case CalendarValue::kText:
      field.value.text = stored.text ? qvapi::Bstr(*stored.text).release() : nullptr;
      break;
    case CalendarValue::kDate:
      field.value.date = stored.date;
      break;
  }
  return field;
}

void Release(RUQ_CAL_FIELD& field) {
  if (CalendarValueOf(field.id) == CalendarValue::kText) SysFreeString(field.value.text);
}

// The kind of entry names its store.
BYTE StoreOf(const std::vector<CalendarField>& fields) {
  const auto kind = std::ranges::find(fields, RUQ_CAL_FIELD_KIND, &CalendarField::id);
  const bool known = kind != fields.end() && kind->number >= RUQ_CAL_STORE_ENTRIES &&
                     kind->number <= RUQ_CAL_STORE_NOTES;
  if (!known) Refuse(RUQ_CAL_STATUS_BAD_REQUEST);
  return static_cast<BYTE>(kind->number);
}

// ---- Entries.

Arguments DescribeList(const RUQ_CAL_ID_LIST& request) {
  return {{"store", request.store}, {"folder", request.folder}};
}

void ListIds(Phone& phone, RUQ_CAL_ID_LIST& request) {
  Calendar& calendar = CalendarOf(phone);
  if (request.folder != RUQ_CAL_ANY_FOLDER) Refuse(RUQ_CAL_STATUS_BAD_REQUEST);
  if (request.store < RUQ_CAL_STORE_ENTRIES || request.store > RUQ_CAL_STORE_NOTES ||
      !calendar.Has(request.store)) {
    Refuse(RUQ_CAL_STATUS_NO_STORE);
  }
  std::vector<RUQ_CAL_ENTRY_ID> ids;
  for (const DWORD id : calendar.Ids(request.store)) {
    ids.push_back({static_cast<WORD>(id & 0xFFFF), static_cast<WORD>(id >> 16)});
  }
  if (ids.empty()) Refuse(RUQ_CAL_STATUS_EMPTY);
  request.count = static_cast<DWORD>(ids.size());
  request.ids = LendArray(ids);
}

void FreeIds(RUQ_CAL_ID_LIST& answer) { TakeBackArray(answer.ids, answer.count); }

Arguments DescribeRead(const RUQ_CAL_ENTRY& request) {
  return {{"size", request.size}, {"entry_id", request.entry_id}};
}

void ReadEntry(Phone& phone, RUQ_CAL_ENTRY& request) {
  const CalendarEntry entry = Existing(phone, request.entry_id);
  std::vector<RUQ_CAL_FIELD> encoded;
  for (const CalendarField& field : entry.fields) encoded.push_back(Encode(field));
  request.fields = LendArray(encoded);
  request.field_count = static_cast<BYTE>(encoded.size());
}

void FreeEntry(RUQ_CAL_ENTRY& answer) { TakeBackArray(answer.fields, answer.field_count, Release); }

Arguments DescribeWrite(const RUQ_CAL_ENTRY& request) {
  return {{"size", request.size},
          {"entry_id", request.entry_id},
          {"field_count", request.field_count},
          {"fields", DescribeFields(request.fields, request.field_count)}};
}

void WriteEntry(Phone& phone, RUQ_CAL_ENTRY& request) {
  if (request.field_count == 0) Refuse(RUQ_CAL_STATUS_BAD_REQUEST);
  CalendarEntry entry{.id = request.entry_id};
  for (const RUQ_CAL_FIELD& sent : RequestedArray(request.fields, request.field_count)) {
    entry.fields.push_back(Decode(sent));
  }
  // The phone replaces only an entry that it has; it gives out the ids of new ones itself.
  if (entry.id != 0) Existing(phone, entry.id);
  entry.store = StoreOf(entry.fields);
  request.entry_id = CalendarOf(phone).Put(std::move(entry));
}

Arguments DescribeDelete(const RUQ_CAL_DELETE& request) { return {{"entry_id", request.entry_id}}; }

void DeleteEntry(Phone& phone, RUQ_CAL_DELETE& request) {
  if (!CalendarOf(phone).Delete(request.entry_id)) Refuse(RUQ_CAL_STATUS_NO_ENTRY);
}

// ---- The stores.

Arguments DescribeStores(const RUQ_CAL_STORE_INFO&) { return {}; }

std::vector<RUQ_CAL_TEXT_LIMIT> EncodeLimits(const std::vector<Calendar::TextLimit>& limits) {
  std::vector<RUQ_CAL_TEXT_LIMIT> encoded;
  for (const auto& limit : limits) encoded.push_back({0, limit.field_id, limit.max_length});
  return encoded;
}

template <class T, class Count>
void LendList(const std::vector<T>& elements, T*& array, Count& count) {
  array = LendArray(elements);
  count = static_cast<Count>(elements.size());
}

void TellStores(Phone& phone, RUQ_CAL_STORE_INFO& request) {
  const Calendar::Description described = CalendarOf(phone).Describe();
  request.version = described.version;
  request.meeting_value = described.meeting_value;
  request.todo_value = described.todo_value;
  request.max_notes = described.max_notes;
  LendList(described.entry_types, request.entry_types, request.entry_type_count);
  LendList(EncodeLimits(described.text_limits), request.text_limits, request.text_limit_count);
  LendList(described.todos, request.todos, request.todo_count);
  LendList(EncodeLimits(described.todo_text_limits), request.todo_text_limits,
           request.todo_text_limit_count);
  LendList(described.notes, request.notes, request.note_count);
  LendList(EncodeLimits(described.note_text_limits), request.note_text_limits,
           request.note_text_limit_count);
  LendList(described.recurrences, request.recurrences, request.recurrence_count);
}

void FreeStores(RUQ_CAL_STORE_INFO& answer) {
  TakeBackArray(answer.entry_types, answer.entry_type_count);
  TakeBackArray(answer.text_limits, answer.text_limit_count);
  TakeBackArray(answer.todos, answer.todo_count);
  TakeBackArray(answer.todo_text_limits, answer.todo_text_limit_count);
  TakeBackArray(answer.notes, answer.note_count);
  TakeBackArray(answer.note_text_limits, answer.note_text_limit_count);
  TakeBackArray(answer.recurrences, answer.recurrence_count);
}

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_CAL_LIST_IDS), DescribeList, ListIds, FreeIds},
    {QVSIM_MESSAGE(RUQ_MSG_CAL_READ_ENTRY), DescribeRead, ReadEntry, FreeEntry},
    {QVSIM_MESSAGE(RUQ_MSG_CAL_WRITE_ENTRY), DescribeWrite, WriteEntry},
    {QVSIM_MESSAGE(RUQ_MSG_CAL_DELETE_ENTRY), DescribeDelete, DeleteEntry},
    {QVSIM_MESSAGE(RUQ_MSG_CAL_GET_STORE_INFO), DescribeStores, TellStores, FreeStores},
};

}  // namespace
}  // namespace qvsim
