#include "platform/xml_syntax.h"

#include <algorithm>

namespace qvapi::xml_syntax {
namespace {

constexpr size_t kNone = StringView::npos;
constexpr StringView kSpace = QVTEXT(" \t\r\n");
constexpr StringView kQuotes = QVTEXT("\"'");
constexpr StringView kDeclarationStart = QVTEXT("<?xml");
constexpr StringView kInstructionEnd = QVTEXT("?>");
constexpr StringView kEncoding = QVTEXT("encoding");

bool IsSpace(WCHAR unit) { return kSpace.find(unit) != kNone; }

StringView TrimStart(StringView text) {
  return text.substr(std::min(text.find_first_not_of(kSpace), text.size()));
}

// Beyond Latin-1 the parsers' own tables differ; these ranges hold nothing but letters.
bool IsNameStart(WCHAR unit) {
  const WCHAR lower = ToLowerAscii(unit);
  return (lower >= 'a' && lower <= 'z') || unit == '_' || unit == ':' ||
         (unit >= 0xC0 && unit <= 0x1FFF && unit != 0xD7 && unit != 0xF7 && unit != 0x37E &&
          (unit < 0x300 || unit >= 0x370)) ||
         (unit >= 0x3001 && unit <= 0xD7FF);
}

bool IsNamePart(WCHAR unit) {
  return IsNameStart(unit) || (unit >= '0' && unit <= '9') || unit == '-' || unit == '.';
}

bool IsHighSurrogate(WCHAR unit) { return (unit & 0xFC00) == 0xD800; }
bool IsLowSurrogate(WCHAR unit) { return (unit & 0xFC00) == 0xDC00; }

bool IsWritableAt(StringView text, size_t at) {
  const WCHAR unit = text[at];
  if (IsHighSurrogate(unit)) return at + 1 < text.size() && IsLowSurrogate(text[at + 1]);
  if (IsLowSurrogate(unit)) return at > 0 && IsHighSurrogate(text[at - 1]);
  return (unit >= ' ' || IsSpace(unit)) && unit < 0xFFFE;
}

// Empty for a unit that stands for itself.
StringView ReferenceFor(WCHAR unit, Context context) {
  const bool in_attribute = context == Context::kAttribute;
  if (unit == '&') return QVTEXT("&amp;");
  if (unit == '<') return QVTEXT("&lt;");
  if (unit == '>') return QVTEXT("&gt;");
  if (unit == '\r') return QVTEXT("&#13;");
  if (unit == '"' && in_attribute) return QVTEXT("&quot;");
  if (unit == '\t' && in_attribute) return QVTEXT("&#9;");
  if (unit == '\n' && in_attribute) return QVTEXT("&#10;");
  return {};
}

// The length of the comment or instruction that the text begins with: 0 for neither, and all of
// the text for one that does not end.
size_t AsideLength(StringView text) {
  constexpr StringView kAsides[][2] = {{QVTEXT("<!--"), QVTEXT("-->")},
                                       {QVTEXT("<?"), kInstructionEnd}};
  for (const auto& [start, end] : kAsides) {
    if (!text.starts_with(start)) continue;
    const size_t found = text.find(end, start.size());
    return found == kNone ? text.size() : found + end.size();
  }
  return 0;
}

// Where the first thing begins that is not white space, a comment or an instruction.
size_t SkipAsides(StringView text) {
  StringView rest = TrimStart(text);
  while (const size_t length = AsideLength(rest)) rest = TrimStart(rest.substr(length));
  return text.size() - rest.size();
}

// The length of the document type that the text begins with, or kNone when it does not end.
size_t DoctypeLength(StringView text) {
  bool in_subset = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const WCHAR unit = text[at];
    if (const size_t length = AsideLength(text.substr(at))) {
      at += length - 1;
    } else if (kQuotes.find(unit) != kNone) {
      at = text.find(unit, at + 1);
      if (at == kNone) break;
    } else if (unit == '[' || unit == ']') {
      in_subset = unit == '[';
    } else if (unit == '>' && !in_subset) {
      return at + 1;
    }
  }
  return kNone;
}

bool BeginsWithDoctype(StringView text) { return text.starts_with(QVTEXT("<!")); }

StringView SkipLeader(StringView document) {
  if (document.starts_with(kByteOrderMark)) document.remove_prefix(1);
  return TrimStart(document);
}

}  // namespace

StringView Trim(StringView text) {
  text = TrimStart(text);
  return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

bool IsName(StringView text) {
  return !text.empty() && IsNameStart(text[0]) && std::all_of(text.begin(), text.end(), IsNamePart);
}

bool IsWritable(StringView text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (!IsWritableAt(text, at)) return false;
  }
  return true;
}

void AppendEscaped(StringView text, Context context, String& markup) {
  for (size_t at = 0; at < text.size(); ++at) {
    size_t plain = at;
    while (plain < text.size() && IsPlain(text[plain])) ++plain;
    markup.append(text.substr(at, plain - at));
    if ((at = plain) == text.size()) break;
    if (const StringView reference = ReferenceFor(text[at], context); !reference.empty()) {
      markup += reference;
    } else if (IsWritableAt(text, at)) {
      markup += text[at];
    } else {
      markup += Concat(QVTEXT("&amp;#x"), ToHex(text[at], 4), QVTEXT(";"));
    }
  }
}

std::optional<StringView> FindDeclaration(StringView document) {
  StringView text = SkipLeader(document);
  if (!text.starts_with(kDeclarationStart)) return std::nullopt;
  text.remove_prefix(kDeclarationStart.size());
  const size_t end = text.find(kInstructionEnd);
  if (end == kNone || !IsSpace(text[0])) return std::nullopt;
  return Trim(text.substr(0, end));
}

bool HasDoctype(StringView document) {
  StringView text = SkipLeader(document);
  if (FindDeclaration(text)) text.remove_prefix(AsideLength(text));
  return BeginsWithDoctype(text.substr(SkipAsides(text)));
}

std::optional<String> BodyOf(StringView document) {
  StringView text = SkipLeader(document);
  if (FindDeclaration(text)) text.remove_prefix(AsideLength(text));
  const StringView asides = text.substr(0, SkipAsides(text));
  text.remove_prefix(asides.size());
  if (BeginsWithDoctype(text)) {
    const size_t length = text.starts_with(QVTEXT("<!DOCTYPE")) ? DoctypeLength(text) : kNone;
    if (length == kNone) return std::nullopt;
    text.remove_prefix(length);
  }
  // Only the root element may follow: the parser must never come upon a document type.
  const StringView root = text.substr(SkipAsides(text));
  if (!root.starts_with('<') || BeginsWithDoctype(root)) return std::nullopt;
  // The blank keeps the parser from taking a second declaration for the first.
  return Concat(QVTEXT(" "), asides, text);
}

StringView EncodingOf(StringView declaration) {
  const size_t open = declaration.find_first_of(kQuotes, declaration.find(kEncoding));
  if (open == kNone) return {};
  const size_t close = declaration.find(declaration[open], open + 1);
  return close == kNone ? StringView() : declaration.substr(open + 1, close - open - 1);
}

String WithoutEncoding(StringView declaration) {
  const StringView encoding = EncodingOf(declaration);
  if (encoding.empty()) return String(declaration);
  const size_t after_quote = encoding.data() - declaration.data() + encoding.size() + 1;
  return Concat(Trim(declaration.substr(0, declaration.find(kEncoding))),
                declaration.substr(after_quote));
}

}  // namespace qvapi::xml_syntax
