// The transfer encodings of Versit values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "simulator/core/base.h"

namespace qvsim::versit {

// The longest line that is written, without its line end.
inline constexpr size_t kMaxLine = 76;

// `column` is what already stands on the first line. Longer lines get soft breaks.
std::string EncodeQuotedPrintable(std::string_view bytes, size_t column, std::string_view line_end);

// Of a value whose soft breaks were removed. An "=" that begins no escape stands for itself.
std::string DecodeQuotedPrintable(std::string_view text);

std::string EncodeBase64(std::string_view bytes);

// Passes over blanks and padding. Refuses any other foreign character.
std::string DecodeBase64(std::string_view text);

}  // namespace qvsim::versit
