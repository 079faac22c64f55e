// UTF-16 text: the string types, and the conversions and comparisons that need no locale.
#pragma once

#include <qvapi/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvapi {

using String = std::basic_string<WCHAR>;
using StringView = std::basic_string_view<WCHAR>;

// A zero-terminated text; null is the empty text.
inline StringView ViewOf(const WCHAR* text) { return text ? StringView(text) : StringView(); }

// What is not valid in the source encoding becomes U+FFFD.
std::string ToUtf8(StringView text);
String FromUtf8(std::string_view bytes);

// Each byte as the unit of the same value: ASCII and ISO 8859-1.
String FromLatin1(std::string_view bytes);

// These fold A to Z only, as the C run-time does in its default locale.
constexpr WCHAR ToLowerAscii(WCHAR unit) {
  return unit >= 'A' && unit <= 'Z' ? static_cast<WCHAR>(unit - 'A' + 'a') : unit;
}
String ToLowerAscii(StringView text);
bool EqualsIgnoreCase(StringView a, StringView b);
bool StartsWithIgnoreCase(StringView text, StringView prefix);
bool EndsWithIgnoreCase(StringView text, StringView suffix);

// Folds the letters of every script, as file systems do.
String ToLower(StringView text);

// Padded with zeros to at least `width` digits. Hexadecimal digits are capitals.
String ToDecimal(uint64_t value, size_t width = 0);
String ToHex(uint64_t value, size_t width = 0);

// The whole text as digits of the base; nothing for an empty text, another character or overflow.
std::optional<uint64_t> ParseUnsigned(StringView text, int base = 10);

// The signed decimal number with which the text begins, after blanks; 0 when there is none.
int64_t LeadingInteger(StringView text);

// Every part between separators, empty ones too. The parts point into `text`.
std::vector<StringView> Split(StringView text, WCHAR separator);

// One pass from left to right; a replacement is not searched again.
String ReplaceAll(StringView text, StringView pattern, StringView replacement);

template <class... Parts>
String Concat(const Parts&... parts) {
  String text;
  ((text += parts), ...);
  return text;
}

}  // namespace qvapi
