#include "frame/xml_parser.h"

#include "frame/memory.h"

namespace qvapi {
namespace {

// In the order of the passes, which matters: "&amp;lt;" ends as "<", but "&amp;quot;" as "&quot;".
constexpr std::pair<StringView, StringView> kEntities[] = {
    {QVTEXT("&quot;"), QVTEXT("\"")}, {QVTEXT("&apos;"), QVTEXT("'")},
    {QVTEXT("&amp;"), QVTEXT("&")},   {QVTEXT("&gt;"), QVTEXT(">")},
    {QVTEXT("&lt;"), QVTEXT("<")},
};

// Only references of four digits are known, and one of another length ends the pass.
String DecodeCharacterReferences(StringView text) {
  constexpr StringView kStart = QVTEXT("&#x");
  constexpr size_t kDigitCount = 4;
  constexpr size_t kLength = kStart.size() + kDigitCount + 1;
  String decoded;
  for (size_t at; (at = text.find(kStart)) != text.npos; text.remove_prefix(at + kLength)) {
    if (text.find(';', at) != at + kLength - 1) break;
    const auto unit = ParseUnsigned(text.substr(at + kStart.size(), kDigitCount), 16);
    decoded += text.substr(0, unit ? at : at + kLength);
    if (unit) decoded += static_cast<WCHAR>(*unit);
  }
  return decoded += text;
}

QVRESULT ResultOf(bool done) { return done ? QV_OK : QV_ERR_FAILED; }

}  // namespace

String UnescapeXMLText(StringView text) {
  String decoded(text);
  if (text.find('&') != text.npos) {
    for (const auto& [entity, character] : kEntities) {
      decoded = ReplaceAll(decoded, entity, character);
    }
    decoded = DecodeCharacterReferences(decoded);
  }
  return decoded.substr(0, decoded.find(WCHAR{0}));
}

BSTR NewDocumentText(StringView text) {
  constexpr WCHAR kZero[] = {0};
  return NewBstr(text.empty() ? StringView(kZero, 1) : text);
}

QVRESULT CXMLParser::Init() {
  if (!document_) document_ = XmlDocument::Create();
  return CheckLoaded();
}

void CXMLParser::Attach(XmlDocument document) {
  document_ = std::move(document);
  second_decoding_ = true;
}

QVRESULT CXMLParser::LoadFile(StringView path) {
  document_ = {};
  return Take(XmlDocument::Load(path));
}

QVRESULT CXMLParser::LoadXML(StringView text) {
  document_ = {};
  return Take(XmlDocument::Parse(text));
}

QVRESULT CXMLParser::LoadUTF8(std::span<const BYTE> bytes) {
  document_ = {};
  if (bytes.empty()) return QV_ERR_INVALID_PARAMETER;
  return LoadXML(FromUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
}

QVRESULT CXMLParser::Take(XmlDocument loaded) {
  document_ = std::move(loaded);
  return document_ ? QV_OK : QV_ERR_FILE_NOT_FOUND;
}

QVRESULT CXMLParser::Save(StringView path) const {
  if (!document_) return QV_ERR_INVALID_POINTER;
  if (path.empty()) return QV_ERR_INVALID_PARAMETER;
  return ResultOf(document_.Save(path));
}

QVRESULT CXMLParser::GetXML(String& text) const {
  text = document_.xml();
  return document_ ? QV_OK : QV_ERR_INVALID_POINTER;
}

QVRESULT CXMLParser::CheckLoaded() const { return document_ ? QV_OK : QV_ERR_NOT_INITIALIZED; }

QVRESULT CXMLParser::GetDocument(XmlDocument& document) const {
  document = document_;
  return CheckLoaded();
}

QVRESULT CXMLParser::AddXMLDeclaration() {
  return AddProcessingInstruction(QVTEXT("version='1.0'"));
}

QVRESULT CXMLParser::AddProcessingInstruction(StringView data) {
  if (!document_) return QV_ERR_NOT_INITIALIZED;
  return ResultOf(
      document_.AppendChild(document_.CreateProcessingInstruction(QVTEXT("xml"), data)));
}

QVRESULT CXMLParser::AddChildElement(const XmlNode& element) {
  return AppendChild(document_, element);
}

QVRESULT CXMLParser::AppendChild(const XmlNode& parent, const XmlNode& child) {
  return parent && child ? ResultOf(parent.AppendChild(child)) : QV_ERR_INVALID_POINTER;
}

QVRESULT CXMLParser::SetAttribute(const XmlNode& element, StringView name, StringView value) {
  return element.is_element() ? ResultOf(element.SetAttribute(name, value))
                              : QV_ERR_INVALID_POINTER;
}

std::optional<String> CXMLParser::Attribute(const XmlNode& node, StringView name) const {
  auto value = node.attribute(name);
  if (value) value = Decode(std::move(*value));
  return value;
}

QVRESULT CXMLParser::GetAttribute(const XmlNode& node, StringView name, String& value) const {
  const auto found = Attribute(node, name);
  value = found.value_or(String());
  return ResultOf(found.has_value());
}

String CXMLParser::Text(const XmlNode& node) const { return Decode(node.text()); }

QVRESULT CXMLParser::GetNodeText(const XmlNode& node, String& text) const {
  text.clear();
  if (!node || node.type() == XmlNodeType::kDocument) return QV_ERR_INVALID_POINTER;
  String raw = node.text();
  if (raw.empty() && node.is_element()) return QV_ERR_NOT_FOUND;
  text = Decode(std::move(raw));
  return QV_OK;
}

XmlNode CXMLParser::FindNode(StringView xpath, StringView attribute,
                             std::optional<StringView> value) const {
  for (const XmlNode& node : SelectNodes(xpath)) {
    if (Matches(node, attribute, value)) return node;
  }
  return {};
}

XmlNode CXMLParser::FindChildByAttribute(const XmlNode& parent, StringView attribute,
                                         std::optional<StringView> value) const {
  XmlNode child = parent.first_child();
  while (child && !Matches(child, attribute, value)) child = child.next_sibling();
  return child;
}

XmlNode CXMLParser::FindNodeByPath(const XmlNode& parent, StringView relative) const {
  if (!parent) return {};
  const StringView separator = relative.starts_with('/') ? QVTEXT("") : QVTEXT("/");
  return FindNode(Concat(QVTEXT("/"), parent.name(), separator, relative));
}

String CXMLParser::Decode(String text) const {
  return second_decoding_ ? UnescapeXMLText(text) : std::move(text);
}

bool CXMLParser::Matches(const XmlNode& node, StringView attribute,
                         std::optional<StringView> value) const {
  if (attribute.empty()) return true;
  const auto found = Attribute(node, attribute);
  return found && (!value || EqualsIgnoreCase(*found, *value));
}

}  // namespace qvapi
