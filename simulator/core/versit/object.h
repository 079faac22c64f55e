// Versit text as a tree: objects between BEGIN and END lines, and their properties.
//
// Everything in this folder refuses malformed text with QV_ERR_BAD_FILE_FORMAT.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/core/base.h"

namespace qvsim::versit {

// One line, free of folds and transfer encoding. Names and bare parameters are in capitals.
struct Property {
  std::string name;
  std::vector<std::string> parameters;  // "HOME", also for "TYPE=HOME"; or "KEY=value".
  std::string value;                    // UTF-8, unless `binary`.
  bool binary = false;                  // Travels as base64.
  bool escaped = false;                 // A vCard 3.0 value, where plain texts have escapes too.

  // `head` is the name with any parameters: "TEL;CELL".
  static Property Named(std::string_view head, std::string value = {});

  bool Has(std::string_view parameter) const;
  std::optional<std::string_view> Parameter(std::string_view key) const;

  String Text() const;

  // The value as parts between semicolons. `Parts` answers at least `count` of them.
  std::vector<String> Parts(size_t count = 0) const;
  void SetParts(std::span<const String> parts);

  // The value as a decimal number.
  uint32_t Number() const;
};

struct Object {
  std::string name;
  std::vector<Property> properties;
  std::vector<Object> children;
  std::string body;  // All that a VBODY holds; no other object has one.

  // An object that begins with its VERSION line.
  static Object Versioned(std::string_view name, std::string_view version);

  // The references last until the next addition.
  Property& Add(std::string_view head, std::string value = {});
  Property& AddText(std::string_view head, StringView text);

  // The first of that name, or null.
  const Property* Find(std::string_view property) const;
  const Object* Child(std::string_view child) const;

  // Empty when there is no such property.
  String TextOf(std::string_view property) const;
};

// Lines end in CR LF, and those of a vMessage in a bare line feed.
std::string Write(const Object& object);

// The one object of the text, which must be called `name`. Either line end is accepted.
Object Parse(std::string_view text, std::string_view name);

// Decimal numbers between separators, as private properties hold them. Negative ones wrap.
std::string JoinNumbers(std::span<const uint32_t> numbers, char separator);
std::vector<uint32_t> SplitNumbers(std::string_view text, char separator, size_t count);

// The pieces between any of the separators, without empty ones.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators);

std::string ToUpper(std::string_view text);

}  // namespace qvsim::versit
