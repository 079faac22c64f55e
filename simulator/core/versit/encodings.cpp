#include "simulator/core/versit/encodings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace qvsim::versit {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kEscapeLength = 3;

}  // namespace

std::string EncodeQuotedPrintable(std::string_view bytes, size_t column,
                                  std::string_view line_end) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (column + kEscapeLength >= kMaxLine) {
      text.append("=").append(line_end);
      column = 0;
    }
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // Readers take a leading blank for a fold, and trim a trailing one.
    const bool safe_blank = byte == ' ' && column > 0 && i + 1 < bytes.size();
    if (safe_blank || (byte > ' ' && byte <= '~' && byte != '=')) {
      text += bytes[i];
      ++column;
    } else {
      text += {'=', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      column += kEscapeLength;
    }
  }
  return text;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    uint8_t byte = 0;
    const bool escape =
        text[0] == '=' && text.size() >= kEscapeLength &&
        std::from_chars(text.data() + 1, text.data() + kEscapeLength, byte, 16).ptr ==
            text.data() + kEscapeLength;
    bytes += escape ? static_cast<char>(byte) : text[0];
    text.remove_prefix(escape ? kEscapeLength : 1);
  }
  return bytes;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) {
      group = group << 8 | (i < count ? static_cast<uint8_t>(bytes[at + i]) : 0u);
    }
    for (size_t i = 0; i < 4; ++i) {
      text += i <= count ? kBase64Digits[group >> (18 - 6 * i) & 0x3F] : '=';
    }
  }
  return text;
}

std::string DecodeBase64(std::string_view text) {
  std::string bytes;
  uint32_t pending = 0;
  int pending_bits = 0;
  for (const char character : text) {
    if (character == ' ' || character == '\t' || character == '=') continue;
    const size_t digit = kBase64Digits.find(character);
    if (digit == std::string_view::npos) Refuse(QV_ERR_BAD_FILE_FORMAT);
    pending = pending << 6 | static_cast<uint32_t>(digit);
    pending_bits += 6;
    if (pending_bits >= 8) {
      pending_bits -= 8;
      bytes += static_cast<char>(pending >> pending_bits);
    }
  }
  return bytes;
}

}  // namespace qvsim::versit
