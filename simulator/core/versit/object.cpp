#include "simulator/core/versit/object.h"

#include <algorithm>
#include <charconv>

namespace qvsim::versit {
namespace {

// Splits at `separator`, when there is one, and resolves the backslash escapes.
std::vector<String> Unescape(const Property& property, std::optional<char> separator) {
  const std::string& value = property.value;
  const std::string_view escapable = property.escaped ? "\\;,nN" : "\\;";
  std::vector<String> parts;
  std::string part;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == separator) {
      parts.push_back(FromUtf8(part));
      part.clear();
    } else if (value[i] == '\\' && i + 1 < value.size() &&
               escapable.find(value[i + 1]) != std::string_view::npos) {
      const char next = value[++i];
      part += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      part += value[i];
    }
  }
  parts.push_back(FromUtf8(part));
  return parts;
}

}  // namespace

Property Property::Named(std::string_view head, std::string value) {
  const std::vector<std::string_view> words = Tokens(head, ";");
  Property property;
  property.name = words.at(0);
  property.parameters.assign(words.begin() + 1, words.end());
  property.value = std::move(value);
  return property;
}

bool Property::Has(std::string_view parameter) const {
  return std::ranges::find(parameters, parameter) != parameters.end();
}

std::optional<std::string_view> Property::Parameter(std::string_view key) const {
  for (const std::string_view parameter : parameters) {
    if (parameter.starts_with(key) && parameter.substr(key.size()).starts_with('=')) {
      return parameter.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

String Property::Text() const {
  return escaped ? Unescape(*this, std::nullopt)[0] : FromUtf8(value);
}

std::vector<String> Property::Parts(size_t count) const {
  std::vector<String> parts = Unescape(*this, ';');
  parts.resize(std::max(parts.size(), count));
  return parts;
}

void Property::SetParts(std::span<const String> parts) {
  value.clear();
  for (const String& part : parts) {
    if (&part != parts.data()) value += ';';
    for (const char byte : ToUtf8(part)) {
      if (byte == ';' || byte == '\\') value += '\\';
      value += byte;
    }
  }
}

uint32_t Property::Number() const { return SplitNumbers(value, ' ', 1)[0]; }

Object Object::Versioned(std::string_view name, std::string_view version) {
  Object object;
  object.name = name;
  object.Add("VERSION", std::string(version));
  return object;
}

Property& Object::Add(std::string_view head, std::string value) {
  return properties.emplace_back(Property::Named(head, std::move(value)));
}

Property& Object::AddText(std::string_view head, StringView text) {
  return Add(head, ToUtf8(text));
}

const Property* Object::Find(std::string_view property) const {
  const auto found = std::ranges::find(properties, property, &Property::name);
  return found == properties.end() ? nullptr : &*found;
}

const Object* Object::Child(std::string_view child) const {
  const auto found = std::ranges::find(children, child, &Object::name);
  return found == children.end() ? nullptr : &*found;
}

String Object::TextOf(std::string_view property) const {
  const Property* found = Find(property);
  return found ? found->Text() : String();
}

std::string JoinNumbers(std::span<const uint32_t> numbers, char separator) {
  std::string text;
  for (const uint32_t number : numbers) {
    if (!text.empty()) text += separator;
    text += std::to_string(static_cast<int32_t>(number));
  }
  return text;
}

std::vector<uint32_t> SplitNumbers(std::string_view text, char separator, size_t count) {
  std::vector<uint32_t> numbers;
  for (const std::string_view token : Tokens(text, {&separator, 1})) {
    int64_t number = 0;
    const char* const end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, number);
    if (error != std::errc() || stop != end || number < INT32_MIN || number > UINT32_MAX) {
      Refuse(QV_ERR_BAD_FILE_FORMAT);
    }
    numbers.push_back(static_cast<uint32_t>(number));
  }
  if (numbers.size() != count) Refuse(QV_ERR_BAD_FILE_FORMAT);
  return numbers;
}

std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> tokens;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find_first_of(separators, begin), text.size());
    if (end > begin) tokens.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return tokens;
}

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& character : upper) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
  return upper;
}

}  // namespace qvsim::versit
