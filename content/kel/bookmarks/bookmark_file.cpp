#include "content/kel/bookmarks/bookmark_file.h"

#include "content/core/items/arrays.h"
#include "frame/codecs/wbxml.h"
#include "frame/xml_parser.h"

namespace qvapi {
namespace {

constexpr StringView kParameter = QVTEXT("PARM");
constexpr StringView kName = QVTEXT("NAME");
constexpr StringView kValue = QVTEXT("VALUE");
constexpr StringView kTitleParameter = QVTEXT("NAME");
constexpr StringView kUrlParameter = QVTEXT("URL");
constexpr StringView kIconParameter = QVTEXT("ICON");
constexpr StringView kBookmarkPath =
    QVTEXT("/CHARACTERISTIC-LIST/CHARACTERISTIC[@TYPE='BOOKMARK']");

void Require(bool done) {
  if (!done) ThrowError(QV_ERR_INVALID_PARAMETER);
}

void AddParameter(const XmlNode& bookmark, StringView name, std::optional<StringView> value) {
  const XmlNode parameter = bookmark.AppendElement(kParameter);
  Require(parameter.SetAttribute(kName, name));
  if (value) Require(parameter.SetAttribute(kValue, *value));
}

XmlDocument BookmarkDocument(const CA_DATA_BOOKMARK& bookmark) {
  const XmlDocument document = XmlDocument::Create();
  const XmlNode bookmark_node =
      document.AppendElement(QVTEXT("CHARACTERISTIC-LIST")).AppendElement(QVTEXT("CHARACTERISTIC"));
  Require(bookmark_node.SetAttribute(QVTEXT("TYPE"), QVTEXT("BOOKMARK")));

  const StringView title = ReadableText(bookmark.title);
  AddParameter(bookmark_node, kTitleParameter, title.empty() ? std::nullopt : std::optional(title));
  AddParameter(bookmark_node, kUrlParameter, ReadableText(bookmark.url));
  AddParameter(bookmark_node, kIconParameter, StringView());
  return document;
}

}  // namespace

String NumberedBookmarkFileName(WORD number) {
  constexpr size_t kLeastDigits = 3;
  return Concat(QVTEXT("bm"), ToDecimal(number, kLeastDigits), QVTEXT(".bmk"));
}

Bytes EncodeBookmarkFile(const CA_DATA_BOOKMARK& bookmark) {
  CWBXMLEncoder encoder;
  encoder.Reset();
  encoder.SetDocument(BookmarkDocument(bookmark));
  Require(Succeeded(encoder.Encode()) && !encoder.GetOutput().empty());
  const ByteView output = encoder.GetOutput();
  return Bytes(output.begin(), output.end());
}

QVRESULT DecodeBookmarkFile(ByteView file, Owned<CA_DATA_BOOKMARK>& bookmark) {
  CWBXMLDecoder decoder;
  decoder.Reset();
  decoder.SetInput(file);
  XmlDocument document;
  if (const QVRESULT parsed = decoder.Parse(); Failed(parsed)) return parsed;
  if (const QVRESULT taken = decoder.GetDocument(document); Failed(taken)) return taken;

  // The file holds its texts as they were written, so the phones' second escaping does not apply.
  CXMLParser parser;
  parser.Attach(document);
  parser.set_second_decoding(false);
  for (const XmlNode& parameter : document.SelectFirst(kBookmarkPath).children()) {
    const String name = parser.Attribute(parameter, kName).value_or(String());
    BSTR* field = EqualsIgnoreCase(name, kTitleParameter) ? &bookmark->title
                  : EqualsIgnoreCase(name, kUrlParameter) ? &bookmark->url
                                                          : nullptr;
    if (!field) continue;
    const std::optional<String> value = parser.Attribute(parameter, kValue);
    SafeSysFreeString(std::exchange(*field, value ? NewDocumentText(*value) : nullptr));
  }
  return QV_OK;
}

}  // namespace qvapi
