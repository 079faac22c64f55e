// The rules of XML's text form that the model applies itself.
#pragma once

#include <optional>

#include "platform/text.h"

namespace qvapi::xml_syntax {

inline constexpr WCHAR kByteOrderMark = 0xFEFF;

StringView Trim(StringView text);
bool IsName(StringView text);

// Whether XML can hold each of the characters.
bool IsWritable(StringView text);

enum class Context { kText, kAttribute };

// Printable ASCII that stands for itself in any context.
constexpr bool IsPlain(WCHAR unit) {
  return unit >= ' ' && unit < 0x7F && unit != '&' && unit != '<' && unit != '>' && unit != '"';
}

// A character that XML cannot hold at all is written as the text "&#xHHHH;", which keeps the
// document readable and which the library's second decoding turns back.
void AppendEscaped(StringView text, Context context, String& markup);

// The data of the declaration with which a document begins.
std::optional<StringView> FindDeclaration(StringView document);

// Whether the prolog holds a document type.
bool HasDoctype(StringView document);

// What follows the declaration, less the document type. Nothing when the prolog is malformed.
std::optional<String> BodyOf(StringView document);

// These take a declaration's data. The encoding is empty when none is named.
StringView EncodingOf(StringView declaration);
String WithoutEncoding(StringView declaration);

}  // namespace qvapi::xml_syntax
