#include "platform/text.h"

#include <algorithm>
#include <charconv>

#include "platform/win32.h"

namespace qvapi {
namespace {

String ToDigits(uint64_t value, unsigned base, size_t width) {
  String digits;
  do {
    digits += static_cast<WCHAR>("0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value != 0 || digits.size() < width);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

std::string ToUtf8(StringView text) {
  if (text.empty()) return {};
  std::string bytes(text.size() * 3, '\0');
  bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr));
  return bytes;
}

String FromUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  String text(bytes.size(), 0);
  text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                  text.data(), static_cast<int>(text.size())));
  return text;
}

String FromLatin1(std::string_view bytes) {
  String text(bytes.size(), 0);
  std::transform(bytes.begin(), bytes.end(), text.begin(), [](unsigned char byte) { return byte; });
  return text;
}

String ToLowerAscii(StringView text) {
  String lower(text);
  for (WCHAR& unit : lower) unit = ToLowerAscii(unit);
  return lower;
}

bool EqualsIgnoreCase(StringView a, StringView b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](WCHAR x, WCHAR y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

bool StartsWithIgnoreCase(StringView text, StringView prefix) {
  return EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(StringView text, StringView suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

String ToLower(StringView text) {
  String lower(text);
  CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  return lower;
}

String ToDecimal(uint64_t value, size_t width) { return ToDigits(value, 10, width); }

String ToHex(uint64_t value, size_t width) { return ToDigits(value, 16, width); }

std::optional<uint64_t> ParseUnsigned(StringView text, int base) {
  const std::string digits = ToUtf8(text);
  const char* const end = digits.data() + digits.size();
  uint64_t value = 0;
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

int64_t LeadingInteger(StringView text) {
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(QVTEXT(" \t\r\n"))));
  if (text.starts_with('+')) text.remove_prefix(1);
  const std::string digits = ToUtf8(text);
  int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::vector<StringView> Split(StringView text, WCHAR separator) {
  std::vector<StringView> parts;
  for (size_t end; (end = text.find(separator)) != StringView::npos; text.remove_prefix(end + 1)) {
    parts.push_back(text.substr(0, end));
  }
  parts.push_back(text);
  return parts;
}

String ReplaceAll(StringView text, StringView pattern, StringView replacement) {
  String result;
  for (size_t at; !pattern.empty() && (at = text.find(pattern)) != StringView::npos;) {
    result.append(text.substr(0, at)).append(replacement);
    text.remove_prefix(at + pattern.size());
  }
  return result.append(text);
}

}  // namespace qvapi
