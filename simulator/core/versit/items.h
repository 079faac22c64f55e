// The items of a phone as plain values, and their Versit forms. An item that is written and read
// comes back the same. Reading passes over unknown properties.
//
//   const Contact contact = ReadContact(text);
//   const std::string text = Write(ToObject(contact));
#pragma once

#include <qvapi/content_items.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/core/versit/field.h"

namespace qvsim::versit {

// ---- vCard 2.1

struct Contact {
  std::vector<Field> fields;  // Reading gives them grouped by field type.
  bool operator==(const Contact&) const = default;
};

Object ToObject(const Contact& contact);
Contact ReadContact(std::string_view text);

// ---- vCalendar 1.0

struct Recurrence {
  uint32_t kind = 0;  // CA_CALENDAR_RECURRENCE_*, or 0.
  uint32_t interval = 0;
  uint32_t weekdays = 0;  // Bit 0 is Monday.
  uint32_t position = 0;  // Of that weekday in its month: 1 to 4, or 5 for the last.

  // The form of one byte each, the kind in the lowest.
  static Recurrence FromWord(uint32_t word);
  uint32_t ToWord() const;
  bool operator==(const Recurrence&) const = default;
};

struct Period {
  uint32_t word = 0;
  Date start;
  Date end;
  bool operator==(const Period&) const = default;
};

struct CalendarEntry {
  uint32_t item_type = 0;  // CA_CALENDAR_ITEM_*.
  Date start;
  Date end;
  uint32_t alarm_state = CA_CALENDAR_ALARM_NONE;
  Date alarm;
  uint32_t recurrence_word = 0;
  std::optional<Recurrence> recurrence;  // Holds over the word.
  Date repeat_until;
  std::vector<Field> fields;
  std::vector<Date> exceptions;
  std::vector<Period> periods;

  // Carried for callers, without a meaning here.
  bool has_extras = false;
  std::array<uint32_t, 2> extra_words = {};
  std::array<String, 2> extra_texts;

  bool operator==(const CalendarEntry&) const = default;
};

Object ToObject(const CalendarEntry& entry);
CalendarEntry ReadCalendarEntry(std::string_view text);

// ---- vMessage 1.1

struct MessageAddress {
  uint32_t kind = CA_MESSAGE_ADDRESS_NUMBER;
  String text;
  bool operator==(const MessageAddress&) const = default;
};

struct Message {
  uint32_t status = 0;  // The status word of the SMS record.
  std::string data;     // UTF-16LE text, unless the status word says binary.
  std::vector<MessageAddress> addresses;
  Date date;
  bool operator==(const Message&) const = default;
};

Object ToObject(const Message& message);
Message ReadMessage(std::string_view text);

// ---- VBKM and VGROUP, forms of our own

struct Bookmark {
  String title;
  String url;
  String shortcut;
  bool operator==(const Bookmark&) const = default;
};

Object ToObject(const Bookmark& bookmark);
Bookmark ReadBookmark(std::string_view text);

struct GroupMember {
  uint64_t uid = 0;         // Of the contact.
  uint32_t device_key = 0;  // A phone may leave it 0.
  uint16_t content_type = CA_CONTENT_CONTACTS;
  bool operator==(const GroupMember&) const = default;
};

struct Group {
  String name;
  std::vector<GroupMember> members;
  bool operator==(const Group&) const = default;
};

Object ToObject(const Group& group);
Group ReadGroup(std::string_view text);

}  // namespace qvsim::versit
