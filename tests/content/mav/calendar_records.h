// Calendar entries for tests through the exports: records that own what they point to, and
// descriptions of them that compare and print.
#pragma once

#include <qvapi/content.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/owners.h"
#include "simulator/core/versit/items.h"
#include "tests/support/content_client.h"

namespace qvtest {

using qvapi::StringView;

inline constexpr uint32_t kCalendarField = 16;

// The size in a record tells which members it has. Tests loop over these to cover callers with
// older and shorter layouts.
inline constexpr DWORD kRecordSizes[] = {CA_DATA_CALENDAR_SIZE_V1, CA_DATA_CALENDAR_SIZE_V2,
                                         CA_DATA_CALENDAR_SIZE_V3, CA_DATA_CALENDAR_SIZE};

inline CA_DATA_DATE Date(WORD year, BYTE month, BYTE day, BYTE hour = 0, BYTE minute = 0,
                         BYTE second = 0) {
  // Both offsets are zero, which makes it a time in UTC unless the caller sets them. A year of 0
  // stands for an absent date.
  return {CA_DATA_DATE_SIZE, year, month, day, hour, minute, second, 0, 0, 0};
}

inline qvsim::versit::Date PhoneDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour = 0,
                                     uint8_t minute = 0, uint8_t second = 0) {
  return {year, month, day, hour, minute, second, 0, 0};
}

// "2025-7-1 9:30:00", with " local" for a floating time.
inline std::string Text(const CA_DATA_DATE& date) {
  // The size is checked as well, so a date that was never filled in prints as "0-0-0 0:00:00" and
  // stays distinct from an absent one.
  if (date.size == CA_DATA_DATE_SIZE && date.year == 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%02d:%02d", date.year, date.month, date.day,
                date.hour, date.minute, date.second);
  // Both offsets must carry the mark; with just one of them the time prints without "local".
  const bool floating =
      date.zone_offset == CA_DATE_FLOATING && date.period_offset == CA_DATE_FLOATING;
  return std::string(text) + (floating ? " local" : "");
}

inline std::string Text(const qvsim::versit::Date& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%02d:%02d", date.year, date.month, date.day,
                date.hour, date.minute, date.second);
  return text;
}

// A caller's entry, which owns what it points to. It begins without dates or fields.
class EntryRecord {
 public:
  explicit EntryRecord(DWORD item_type, DWORD size = CA_DATA_CALENDAR_SIZE) {
    record_.size = size;
    record_.item_type = item_type;
    record_.alarm_state = CA_CALENDAR_ALARM_NONE;
    // The dates are absent but carry their size, so they print as "-".
    record_.start = record_.end = record_.alarm = record_.repeat_until = Date(0, 0, 0);
  }
  // A copy would point to the texts, fields and exceptions of its source. This also rules out
  // moving, so a list of entries has to hold them by pointer.
  EntryRecord(const EntryRecord&) = delete;

  EntryRecord& Text(DWORD sub_type, StringView text) {
    texts_.emplace_back(text);
    // The field borrows the string, which lives in texts_ as long as this object does.
    return Field(sub_type, {.text = texts_.back().get()});
  }
  EntryRecord& Number(DWORD sub_type, DWORD number) { return Field(sub_type, {.number = number}); }
  EntryRecord& Exceptions(std::vector<CA_DATA_DATE> dates) {
    // Replaces an earlier list and does not add to it. The count is a byte, so at most 255 dates
    // fit.
    exceptions_ = std::move(dates);
    record_.exception_count = static_cast<BYTE>(exceptions_.size());
    record_.exceptions = exceptions_.data();
    return *this;
  }

  CA_DATA_CALENDAR& operator*() { return record_; }
  CA_DATA_CALENDAR* operator->() { return &record_; }

 private:
  EntryRecord& Field(DWORD sub_type, CA_FIELD_VALUE value) {
    fields_.push_back({CA_FIELD_DATA_SIZE, 0, kCalendarField, sub_type, value});
    // Adding a field may move the vector's storage, so the address is set again each time along
    // with the count.
    record_.fields = {static_cast<BYTE>(fields_.size()), fields_.data()};
    return *this;
  }

  CA_DATA_CALENDAR record_{};
  // A deque leaves its elements in place when it grows at the end, so strings that fields already
  // refer to do not move.
  std::deque<qvapi::Bstr> texts_;
  std::vector<CA_FIELD_DATA> fields_;
  std::vector<CA_DATA_DATE> exceptions_;
};

// What a record holds, as far as its size has room for it.
inline std::string Describe(const CA_DATA_CALENDAR& entry) {
  std::string text = "type " + std::to_string(entry.item_type) + " " + Text(entry.start) + " to " +
                     Text(entry.end) + " alarm " + std::to_string(entry.alarm_state) + " " +
                     Text(entry.alarm) + " repeat " + std::to_string(entry.recurrence) + " until " +
                     Text(entry.repeat_until);
  for (BYTE i = 0; i < entry.fields.count; ++i) {
    const CA_FIELD_DATA& field = entry.fields.fields[i];
    text += " " + std::to_string(field.sub_type) + "=";
    // The value is a union, and the kind of field decides which member is valid. Item data is a
    // number, such as the year 1980, for birthdays and anniversaries, but text for other entries,
    // such as the number of a call. Taking a number for text would follow it as a pointer.
    const bool number = field.sub_type == CA_FIELD_SUB_TYPE_SYNC_OPTION ||
                        field.sub_type == CA_FIELD_SUB_TYPE_TODO_PRIORITY ||
                        field.sub_type == CA_FIELD_SUB_TYPE_TODO_STATUS ||
                        (field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA &&
                         (entry.item_type == CA_CALENDAR_ITEM_BIRTHDAY ||
                          entry.item_type == CA_CALENDAR_ITEM_ANNIVERSARY));
    text += number ? std::to_string(field.value.number)
                   : qvapi::ToUtf8(qvapi::ViewOf(field.value.text));
  }
  // Shorter records end before these members, so the size is checked before they are read.
  if (entry.size >= CA_DATA_CALENDAR_SIZE_V2) {
    for (BYTE i = 0; i < entry.exception_count; ++i) text += " except " + Text(entry.exceptions[i]);
  }
  // A rule whose size is zero is not set. One of type 2 with a first value of 5 would print as
  // "rule 2/5".
  if (entry.size >= CA_DATA_CALENDAR_SIZE_V3 && entry.rule.size != 0) {
    text += " rule " + std::to_string(entry.rule.type) + "/" + std::to_string(entry.rule.values[0]);
  }
  return text;
}

// The description of what a read into a record of that size gives, or the failure in hexadecimal.
inline std::string ReadDescribed(ContentClient& client, const Item& item, DWORD options,
                                 DWORD size = CA_DATA_CALENDAR_SIZE) {
  CA_DATA_CALENDAR entry{.size = size};
  const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &entry);
  if (result != QV_OK) return qvapi::ToUtf8(qvapi::ToHex(DWORD(result)));
  // The description has to be built before the record is freed, as its texts and exceptions belong
  // to the record. After a failed read there is nothing to free.
  const std::string text = Describe(entry);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
  return text;
}

}  // namespace qvtest
