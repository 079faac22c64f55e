// The fields of contacts and calendar entries, and what their Versit forms have in common.
#pragma once

#include <array>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "simulator/core/versit/date.h"
#include "simulator/core/versit/object.h"

namespace qvsim::versit {

struct Picture {
  String format;  // "JPEG", or empty.
  std::string bytes;
  bool operator==(const Picture&) const = default;
};

// Post-office box, extended address, street, city, state, postal code, country.
using PostalAddress = std::array<String, 7>;

struct Position {
  std::array<uint32_t, 2> words = {};
  std::array<String, 2> coordinates;
  bool operator==(const Position&) const = default;
};

struct MessagingAddress {
  std::array<uint32_t, 2> words = {};
  String address;
  bool operator==(const MessagingAddress&) const = default;
};

// The extension values of a feature phone's birthday.
using Extension = std::array<uint32_t, 3>;

using Value = std::variant<std::monostate, String, uint32_t, Date, Picture, PostalAddress, Position,
                           MessagingAddress, Extension>;

struct Field {
  uint32_t type = 0;      // CA_FIELD_TYPE_*.
  uint32_t sub_type = 0;  // CA_FIELD_SUB_TYPE_*.
  Value value;
  uint32_t word = 0;  // A feature phone's position of the field.
  bool operator==(const Field&) const = default;
};

// The blank value of the kind that a field of that sub-type holds.
Value BlankContactValue(uint32_t type, uint32_t sub_type);
Value BlankCalendarValue(uint32_t item_type, uint32_t sub_type);

// ---- For the conversions.

// The texts of the numbers 1, 2, ... of an enumerated field. Other numbers go in decimal.
using ValueNames = std::span<const std::string_view>;

void AddValue(Object& object, std::string_view head, const Value& value, ValueNames names = {});

// Reads a value of the kind that `value` holds. False for a number or date that is none.
bool ReadValue(const Property& property, Value& value, ValueNames names = {});

// The property of a field that has none of its own. Reading answers the field without its value.
void AddUnnamedField(Object& object, const Field& field);
std::optional<Field> ReadUnnamedField(const Property& property);

// Properties tell neither the fields' words nor, where they join several, their order. Where that
// matters a property of its own lists the fields; `as_read` is what reading gives without it.
// Whatever another program added or removed since does no harm.
void AddFieldList(Object& object, std::span<const Field> fields, std::span<const Field> as_read);
void ApplyFieldList(const Object& object, std::vector<Field>& fields);

}  // namespace qvsim::versit
