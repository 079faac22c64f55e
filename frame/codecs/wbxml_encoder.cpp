#include <map>

#include "frame/codecs/wbxml.h"
#include "frame/failure.h"

namespace qvapi {
namespace {

constexpr uint8_t kVersion13 = 0x03;
constexpr uint8_t kUtf8Charset = 106;

void WriteInteger(ByteWriter& out, size_t value, uint8_t more = 0) {
  if (value > 0x7F) WriteInteger(out, value >> 7, 0x80);
  out.U8((value & 0x7F) | more);
}

void WriteString(ByteWriter& out, StringView text) { out.Append(AsBytes(ToUtf8(text))).U8(0); }

class Writer {
 public:
  explicit Writer(const CWBXMLTokenTables& tables) : tables_(tables) {}

  Bytes WriteDocument(const XmlNode& root) {
    WriteNode(root);
    ByteWriter out;
    out.U8(kVersion13).U8(kWbxmlUnknownType).U8(kUtf8Charset);
    WriteInteger(out, strings_.size());
    return out.Append(strings_.view()).Append(body_.view()).Take();
  }

 private:
  void WriteNode(const XmlNode& node) {
    if (!node.is_element()) return WriteInline(node.text());
    const std::vector<XmlAttribute> attributes = node.attributes();
    const XmlNodeList children = node.children();
    const uint8_t flags =
        (attributes.empty() ? 0 : kWbxmlHasAttributes) | (children.empty() ? 0 : kWbxmlHasContent);
    if (const auto token = tables_.GetTagToken(node.name())) {
      body_.U8(*token | flags);
    } else {
      WriteLiteral(node.name(), flags);
    }
    for (const XmlAttribute& attribute : attributes) WriteAttribute(attribute);
    if (!attributes.empty()) body_.U8(kWbxmlEnd);
    for (const XmlNode& child : children) WriteNode(child);
    if (!children.empty()) body_.U8(kWbxmlEnd);
  }

  void WriteAttribute(const XmlAttribute& attribute) {
    // A VALUE is the user's own text, such as the title "Manual", and keeps its case.
    const auto* whole = tables_.GetAttributeToken(attribute.name, attribute.value);
    if (whole && (whole->name != QVTEXT("VALUE") || whole->value == attribute.value)) {
      body_.U8(whole->token);
      return;
    }
    if (const auto* name_only = tables_.GetAttributeToken(attribute.name, std::nullopt)) {
      body_.U8(name_only->token);
    } else {
      WriteLiteral(attribute.name, 0);
    }
    WriteInline(attribute.value);
  }

  void WriteInline(StringView text) { WriteString(body_.U8(kWbxmlInline), text); }

  // Names that differ only in case share the entry of the first.
  void WriteLiteral(StringView name, uint8_t flags) {
    const auto [entry, is_new] = offsets_.try_emplace(ToLowerAscii(name), strings_.size());
    if (is_new) WriteString(strings_, name);
    WriteInteger(body_.U8(kWbxmlFromTable | flags), entry->second);
  }

  const CWBXMLTokenTables& tables_;
  ByteWriter body_;
  ByteWriter strings_;
  std::map<String, size_t> offsets_;
};

}  // namespace

QVRESULT CWBXMLEncoder::Encode() {
  output_.clear();
  if (!document_) return QV_ERR_NOT_INITIALIZED;
  try {
    const XmlNode root = document_.root();
    if (!root) return QV_ERR_FAILED;
    output_ = Writer(tables_).WriteDocument(root);
    return QV_OK;
  } catch (const std::bad_alloc&) {
    return QV_ERR_OUT_OF_MEMORY;
  }
}

}  // namespace qvapi
