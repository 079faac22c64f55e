#include <algorithm>
#include <map>

#include "frame/codecs/wbxml.h"
#include "frame/failure.h"

namespace qvapi {
namespace {

constexpr int kMaxIntegerBytes = 5;

// References let a few bytes stand for a long string any number of times. No real document comes
// near this much text from them.
constexpr size_t kMaxReferencedUnits = 1 << 20;
constexpr size_t kMaxReferencedUnitsPerByte = 64;

void Require(bool done) {
  if (!done) ThrowError(QV_ERR_FAILED);
}

class Reader {
 public:
  Reader(ByteView input, const CWBXMLTokenTables& tables, XmlDocument document)
      : in_(input),
        tables_(tables),
        document_(std::move(document)),
        reference_budget_(kMaxReferencedUnits +
                          uint64_t{input.size()} * kMaxReferencedUnitsPerByte) {}

  void ReadDocument() {
    ReadInteger();  // The version.
    refuses_tags_ = ReadInteger() == kWbxmlUnknownType && !tables_.loaded();
    ReadInteger();  // The character set.
    ReadStringTable();
    if (in_.Peek() == kWbxmlEnd) ThrowError(QV_ERR_NOT_FOUND);
    ReadElement(document_, 1);
    if (!document_.root()) ThrowError(QV_ERR_NOT_FOUND);
  }

 private:
  uint32_t ReadInteger() {
    uint32_t value = 0;
    for (int i = 0; i < kMaxIntegerBytes; ++i) {
      const uint8_t byte = in_.U8();
      value = value << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) break;
    }
    return value;
  }

  void ReadStringTable() {
    const std::string_view table = AsChars(in_.Take(ReadInteger()));
    for (size_t start = 0; start < table.size();) {
      const size_t end = std::min(table.find('\0', start), table.size());
      if (end > start) strings_[start] = FromUtf8(table.substr(start, end - start));
      start = end + 1;
    }
  }

  // Consumes the next byte when it is `token`.
  bool Accept(uint8_t token) {
    if (in_.Peek() != token) return false;
    in_.Skip(1);
    return true;
  }

  static bool IsString(uint8_t token) { return token == kWbxmlInline || token == kWbxmlFromTable; }

  // Empty for an offset at which no string of the table begins.
  String ReadString(uint8_t token) {
    if (token == kWbxmlInline) {
      std::string text;
      while (const uint8_t byte = in_.U8()) text += static_cast<char>(byte);
      return FromUtf8(text);
    }
    const auto found = strings_.find(ReadInteger());
    if (found == strings_.end()) return {};
    if (found->second.size() > reference_budget_) ThrowError(QV_ERR_BAD_FILE_FORMAT);
    reference_budget_ -= found->second.size();
    return found->second;
  }

  String ReadTagName(uint8_t identity) {
    if (IsString(identity)) return ReadString(identity);
    if (refuses_tags_) ThrowError(QV_ERR_NOT_FOUND);
    return String(tables_.GetTagName(identity));
  }

  // Under a null parent everything is read and nothing is kept.
  void ReadElement(const XmlNode& parent, unsigned depth) {
    if (depth > CWBXMLDecoder::kMaxDepth) ThrowError(QV_ERR_BAD_FILE_FORMAT);
    const uint8_t tag = in_.U8();
    const String name = ReadTagName(tag & ~(kWbxmlHasAttributes | kWbxmlHasContent));
    XmlNode element;
    if (parent && !name.empty()) {
      element = parent.AppendElement(name);
      Require(static_cast<bool>(element));
    }
    if (tag & kWbxmlHasAttributes) ReadAttributes(element);
    if (!(tag & kWbxmlHasContent)) return;

    // Text can only come first: further on, the same byte begins an element.
    if (Accept(kWbxmlInline)) {
      const String text = ReadString(kWbxmlInline);
      if (element && !text.empty()) Require(element.SetText(text));
    }
    while (!Accept(kWbxmlEnd)) ReadElement(element, depth + 1);
  }

  void ReadAttributes(const XmlNode& element) {
    for (unsigned count = 0; !Accept(kWbxmlEnd); ++count) {
      if (count == CWBXMLDecoder::kMaxAttributes) ThrowError(QV_ERR_BAD_FILE_FORMAT);
      ReadAttribute(element);
    }
  }

  void ReadAttribute(const XmlNode& element) {
    const uint8_t token = in_.U8();
    const WBXML_ATTRIBUTE_INFO* info = tables_.GetAttributeInfo(token);
    const String name = IsString(token) ? ReadString(token) : info ? String(info->name) : String();
    String value;
    if (info && info->value) {
      value = *info->value;
    } else if (IsString(in_.Peek())) {
      value = ReadString(in_.U8());
    }
    if (element && !name.empty()) Require(element.SetAttribute(name, value));
  }

  ByteReader in_;
  const CWBXMLTokenTables& tables_;
  const XmlDocument document_;
  uint64_t reference_budget_;
  bool refuses_tags_ = false;
  std::map<size_t, String> strings_;  // By the offset at which each begins.
};

}  // namespace

QVRESULT CWBXMLDecoder::Parse() {
  document_ = {};
  return result_ = CodeOfFailure([&] {
           if (!input_) return QV_ERR_NOT_INITIALIZED;
           XmlDocument document = XmlDocument::Create();
           if (!document) return QV_ERR_COM_CREATE_FAILED;
           Reader(*input_, tables_, document).ReadDocument();
           document_ = std::move(document);
           return QV_OK;
         });
}

QVRESULT CWBXMLDecoder::GetDocument(XmlDocument& document) const {
  document = document_;
  return result_;
}

}  // namespace qvapi
