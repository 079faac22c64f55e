#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cwctype>
#include <mutex>

#include "platform/posix/errors.h"
#include "platform/text.h"

namespace qvapi::posix {
namespace {

constexpr WCHAR kReplacement = 0xFFFD;
constexpr char32_t kFirstNonAscii = 0x80;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr WCHAR kHighSurrogates = 0xD800;
constexpr WCHAR kLowSurrogates = 0xDC00;
constexpr int kSurrogateBits = 10;
constexpr char32_t kSurrogateMask = (1 << kSurrogateBits) - 1;

template <class Text>
struct Converted {
  Text text;
  bool substituted = false;
};

// Removes one character from the text. Half a surrogate pair gives U+FFFD.
char32_t TakeCharacter(StringView& text, bool& substituted) {
  const auto is_in = [](WCHAR unit, WCHAR block) { return (unit & ~kSurrogateMask) == block; };
  const WCHAR first = text.front();
  text.remove_prefix(1);
  if (!is_in(first, kHighSurrogates) && !is_in(first, kLowSurrogates)) return first;
  if (is_in(first, kLowSurrogates) || text.empty() || !is_in(text.front(), kLowSurrogates)) {
    substituted = true;
    return kReplacement;
  }
  const WCHAR second = text.front();
  text.remove_prefix(1);
  return kFirstSupplementary + ((first & kSurrogateMask) << kSurrogateBits) +
         (second & kSurrogateMask);
}

void AppendCharacter(String& text, char32_t character) {
  if (character < kFirstSupplementary) {
    text += static_cast<WCHAR>(character);
    return;
  }
  character -= kFirstSupplementary;
  text += static_cast<WCHAR>(kHighSurrogates + (character >> kSurrogateBits));
  text += static_cast<WCHAR>(kLowSurrogates + (character & kSurrogateMask));
}

// UTF-8 is done here, not by iconv: every path passes through it, and it must take no lock.

constexpr BYTE kFirstTrail = 0x80;
constexpr BYTE kLastTrail = 0xBF;
constexpr int kTrailBits = 6;
constexpr BYTE kTrailMask = (1 << kTrailBits) - 1;

// The well-formed sequences. The limits of the second byte rule out overlong forms, surrogates and
// values beyond U+10FFFF.
struct Utf8Form {
  BYTE first_lead, last_lead, trails, lowest_second, highest_second;
};
constexpr Utf8Form kUtf8Forms[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

// Removes one character, or as much of a broken one as was well-formed.
std::optional<char32_t> TakeUtf8(std::string_view& bytes) {
  const BYTE lead = bytes.front();
  bytes.remove_prefix(1);
  if (lead < kFirstNonAscii) return lead;
  const auto* form = std::ranges::find_if(kUtf8Forms, [&](const Utf8Form& candidate) {
    return lead >= candidate.first_lead && lead <= candidate.last_lead;
  });
  if (form == std::end(kUtf8Forms)) return std::nullopt;
  char32_t character = lead & (kTrailMask >> form->trails);
  for (int i = 0; i < form->trails; ++i) {
    const BYTE trail = bytes.empty() ? 0 : bytes.front();
    if (trail < (i == 0 ? form->lowest_second : kFirstTrail)) return std::nullopt;
    if (trail > (i == 0 ? form->highest_second : kLastTrail)) return std::nullopt;
    character = character << kTrailBits | (trail & kTrailMask);
    bytes.remove_prefix(1);
  }
  return character;
}

// The length of the ASCII the text begins with, which both forms spell alike.
template <class Unit>
size_t AsciiRun(std::basic_string_view<Unit> text) {
  size_t length = 0;
  while (length < text.size() && static_cast<std::make_unsigned_t<Unit>>(text[length]) < 0x80) {
    ++length;
  }
  return length;
}

Converted<String> DecodeUtf8(std::string_view bytes) {
  Converted<String> result;
  result.text.reserve(bytes.size());
  while (!bytes.empty()) {
    if (const size_t ascii = AsciiRun(bytes)) {
      result.text.append(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(ascii));
      bytes.remove_prefix(ascii);
      continue;
    }
    const auto character = TakeUtf8(bytes);
    result.substituted |= !character;
    AppendCharacter(result.text, character.value_or(kReplacement));
  }
  return result;
}

Converted<std::string> EncodeUtf8(StringView text) {
  constexpr BYTE kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  constexpr char32_t kFirstOfThreeBytes = 0x800;
  Converted<std::string> result;
  result.text.reserve(text.size());
  while (!text.empty()) {
    if (const size_t ascii = AsciiRun(text)) {
      result.text.append(text.begin(), text.begin() + static_cast<ptrdiff_t>(ascii));
      text.remove_prefix(ascii);
      continue;
    }
    const char32_t character = TakeCharacter(text, result.substituted);
    int trails = (character >= kFirstNonAscii) + (character >= kFirstOfThreeBytes) +
                 (character >= kFirstSupplementary);
    result.text += static_cast<char>(kLeadMarks[trails] | character >> trails * kTrailBits);
    while (trails-- > 0) {
      result.text +=
          static_cast<char>(kFirstTrail | (character >> trails * kTrailBits & kTrailMask));
    }
  }
  return result;
}

// One direction of a code page. Opening a converter is slow, so it is kept for good.
class Converter {
 public:
  // Appends to `output` up to the first character that does not convert, and leaves the rest in
  // `input`. False when the host lacks the code page.
  template <class In, class Out>
  bool Run(const char* from, const char* to, std::basic_string_view<In>& input,
           std::basic_string<Out>& output) {
    const std::lock_guard lock(mutex_);
    if (!state_) state_ = iconv_open(to, from);
    if (state_ == reinterpret_cast<iconv_t>(intptr_t{-1})) return false;
    char* source = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
    size_t left = input.size() * sizeof(In);
    for (bool more = true; more;) {
      Out block[256];
      char* target = reinterpret_cast<char*>(block);
      size_t room = sizeof block;
      more = iconv(state_, &source, &left, &target, &room) == ~size_t{0} && errno == E2BIG;
      output.append(block, (sizeof block - room) / sizeof(Out));
    }
    input.remove_prefix(input.size() - left / sizeof(In));
    return true;
  }

 private:
  std::mutex mutex_;
  iconv_t state_ = nullptr;
};

constexpr char kUtf16[] = "UTF-16LE";
constexpr UINT kDefaultCodePage = 1252;

struct CodePage {
  // Windows gives the five unassigned bytes of its Western page the units of the same value.
  bool PassesThrough(char32_t value) const {
    return number == kDefaultCodePage &&
           std::u32string_view(U"\x81\x8D\x8F\x90\x9D").find(value) != StringView::npos;
  }

  std::optional<Converted<String>> Decode(std::string_view bytes) {
    Converted<String> result;
    while (decoder.Run(name, kUtf16, bytes, result.text)) {
      if (bytes.empty()) return result;
      const BYTE byte = bytes.front();
      bytes.remove_prefix(1);
      result.substituted |= !PassesThrough(byte);
      result.text += PassesThrough(byte) ? byte : kReplacement;
    }
    return std::nullopt;
  }

  std::optional<Converted<std::string>> Encode(StringView text, char substitute) {
    Converted<std::string> result;
    while (encoder.Run(kUtf16, name, text, result.text)) {
      if (text.empty()) return result;
      const WCHAR unit = text.front();
      text.remove_prefix(1);
      result.substituted |= !PassesThrough(unit);
      result.text += PassesThrough(unit) ? static_cast<char>(unit) : substitute;
    }
    return std::nullopt;
  }

  const UINT number;
  const char* const name;
  Converter decoder = {};
  Converter encoder = {};
};

constinit CodePage g_code_pages[] = {
    {1252, "CP1252"},      {932, "CP932"},        {10002, "BIG5"},       {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
};

CodePage* FindCodePage(UINT number) {
  if (number == CP_ACP) number = kDefaultCodePage;
  CodePage* found = std::ranges::find(g_code_pages, number, &CodePage::number);
  return found == std::end(g_code_pages) ? nullptr : found;
}

// A negative length means the whole text with its terminator.
template <class Unit>
std::basic_string_view<Unit> InputOf(const Unit* text, int length) {
  if (!text) return {};
  return {text, length < 0 ? std::char_traits<Unit>::length(text) + 1 : length};
}

// Without a capacity the caller asks for the length alone.
template <class Unit>
int Deliver(const std::basic_string<Unit>& text, Unit* buffer, int capacity) {
  const auto length = static_cast<int>(text.size());
  if (capacity == 0) return length;
  if (capacity < 0 || !buffer) return Fail(ERROR_INVALID_PARAMETER);
  text.copy(buffer, capacity);
  return length <= capacity ? length : Fail(ERROR_INSUFFICIENT_BUFFER);
}

// ASCII, the most common case by far, maps without the locale.
DWORD MapCase(WCHAR* text, DWORD length, bool to_upper) {
  static const locale_t locale = [] {
    const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return unicode ? unicode : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  if (!text) return 0;
  const WCHAR from = to_upper ? 'a' : 'A';
  const WCHAR to = to_upper ? 'A' : 'a';
  std::transform(text, text + length, text, [&](WCHAR unit) {
    if (unit < kFirstNonAscii) {
      return unit >= from && unit < from + 26 ? static_cast<WCHAR>(unit - from + to) : unit;
    }
    // Windows never folds another letter, such as the Kelvin sign, onto an ASCII one.
    const wint_t mapped = to_upper ? towupper_l(unit, locale) : towlower_l(unit, locale);
    return mapped < kFirstNonAscii ? unit : static_cast<WCHAR>(mapped);
  });
  return length;
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* bytes, int byte_count, WCHAR* text,
                        int capacity) {
  const std::string_view input = InputOf(bytes, byte_count);
  std::optional<Converted<String>> result;
  if (code_page == CP_UTF8) {
    result = DecodeUtf8(input);
  } else if (CodePage* page = FindCodePage(code_page)) {
    result = page->Decode(input);
  }
  if (input.empty() || !result) return Fail(ERROR_INVALID_PARAMETER);
  if (result->substituted && (flags & MB_ERR_INVALID_CHARS)) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  return Deliver(result->text, text, capacity);
}

int WideCharToMultiByte(UINT code_page, DWORD, const WCHAR* text, int length, char* bytes,
                        int capacity, const char* default_char, BOOL* used_default_char) {
  const StringView input = InputOf(text, length);
  std::optional<Converted<std::string>> result;
  if (code_page == CP_UTF8) {
    result = EncodeUtf8(input);
  } else if (CodePage* page = FindCodePage(code_page)) {
    result = page->Encode(input, default_char ? *default_char : '?');
  }
  if (input.empty() || !result) return Fail(ERROR_INVALID_PARAMETER);
  if (used_default_char) *used_default_char = result->substituted;
  return Deliver(result->text, bytes, capacity);
}

DWORD CharLowerBuffW(WCHAR* text, DWORD length) { return MapCase(text, length, false); }

DWORD CharUpperBuffW(WCHAR* text, DWORD length) { return MapCase(text, length, true); }
