#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

#include "platform/win32.h"

namespace qvapi {
namespace {

String ToDigits(uint64_t value, unsigned base, size_t width) {
  WCHAR buffer[64];  // Enough for any base from 2.
  WCHAR* const end = std::end(buffer);
  WCHAR* first = end;
  do {
    *--first = static_cast<WCHAR>("0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value != 0);
  const auto count = static_cast<size_t>(end - first);
  String digits(width > count ? width - count : 0, '0');
  return digits.append(first, count);
}

// Paths and names are nearly all ASCII, which is the same units in either form.
template <class To, class From>
bool CopyIfAscii(From text, To& copy) {
  if (!std::all_of(text.begin(), text.end(), [](auto unit) {
        return static_cast<std::make_unsigned_t<decltype(unit)>>(unit) < 0x80;
      })) {
    return false;
  }
  copy.resize(text.size());
  std::transform(text.begin(), text.end(), copy.begin(),
                 [](auto unit) { return static_cast<typename To::value_type>(unit); });
  return true;
}

}  // namespace

std::string ToUtf8(StringView text) {
  std::string bytes;
  if (CopyIfAscii(text, bytes)) return bytes;
  bytes.assign(text.size() * 3, '\0');
  bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr));
  return bytes;
}

String FromUtf8(std::string_view bytes) {
  String text;
  if (CopyIfAscii(bytes, text)) return text;
  text.assign(bytes.size(), 0);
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

namespace {

// The digits of a number as from_chars reads them, without an allocation for a short one. What
// comes from the first unit outside ASCII on is no digit, and is dropped.
class Digits {
 public:
  explicit Digits(StringView text) {
    size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    if (ascii < sizeof short_) {
      std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(ascii), short_);
      view_ = {short_, ascii};
    } else {
      long_ = ToUtf8(text.substr(0, ascii));
      view_ = long_;
    }
    is_whole_ = ascii == text.size();
  }

  const char* begin() const { return view_.data(); }
  const char* end() const { return view_.data() + view_.size(); }
  bool is_whole() const { return is_whole_; }  // Whether the text held nothing else.

 private:
  char short_[32];
  std::string long_;
  std::string_view view_;
  bool is_whole_;
};

}  // namespace

std::optional<uint64_t> ParseUnsigned(StringView text, int base) {
  const Digits digits(text);
  uint64_t value = 0;
  const auto [stop, error] = std::from_chars(digits.begin(), digits.end(), value, base);
  if (error != std::errc() || stop != digits.end() || !digits.is_whole()) return std::nullopt;
  return value;
}

int64_t LeadingInteger(StringView text) {
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(QVTEXT(" \t\r\n"))));
  if (text.starts_with('+')) text.remove_prefix(1);
  const Digits digits(text);
  int64_t value = 0;
  std::from_chars(digits.begin(), digits.end(), value);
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
