// The library's way to its XML documents: result codes, searches and the second decoding.
#pragma once

#include <qvapi/results.h>

#include <optional>
#include <span>

#include "platform/xml.h"

namespace qvapi {

// Decodes the entities that a text still holds after parsing, as phones escape twice: one pass each
// for &quot; &apos; &amp; &gt; &lt; and then &#xHHHH;. The result ends at its first zero.
String UnescapeXMLText(StringView text);

// Holds one document. Nodes are walked and changed through XmlNode itself; their texts are read
// here, where the second decoding applies. One thread at a time may use it.
class CXMLParser {
 public:
  // Creates an empty document unless there is one; QV_ERR_NOT_INITIALIZED when it cannot.
  QVRESULT Init();

  // Also turns the second decoding on again.
  void Attach(XmlDocument document);

  // Each first drops the old document. QV_ERR_FILE_NOT_FOUND for a missing file and for text that
  // does not parse; QV_ERR_INVALID_PARAMETER for no bytes.
  QVRESULT LoadFile(StringView path);
  QVRESULT LoadXML(StringView text);
  QVRESULT LoadUTF8(std::span<const BYTE> bytes);

  // QV_ERR_INVALID_POINTER without a document. Save answers QV_ERR_INVALID_PARAMETER for an empty
  // path and QV_ERR_FAILED when the file cannot be written.
  QVRESULT Save(StringView path) const;
  QVRESULT GetXML(String& text) const;

  // Null when there is none; the two calls below then answer QV_ERR_NOT_INITIALIZED.
  const XmlDocument& document() const { return document_; }
  QVRESULT CheckLoaded() const;
  QVRESULT GetDocument(XmlDocument& document) const;

  // On at first, and loads leave it as it is. Turn it off to read back a document of our own.
  void set_second_decoding(bool on) { second_decoding_ = on; }

  // Append to the document itself: <?xml version='1.0'?>, <?xml data?> and the root element.
  QVRESULT AddXMLDeclaration();
  QVRESULT AddProcessingInstruction(StringView data);
  QVRESULT AddChildElement(const XmlNode& element);

  // Not yet attached; null on failure.
  XmlNode CreateElement(StringView name) const { return document_.CreateElement(name); }

  // QV_ERR_INVALID_POINTER for a null node, or one that is no element and is to take an attribute;
  // QV_ERR_FAILED when the document refuses.
  static QVRESULT AppendChild(const XmlNode& parent, const XmlNode& child);
  static QVRESULT SetAttribute(const XmlNode& element, StringView name, StringView value);

  // The decoded value, or nothing when the node has no such attribute.
  std::optional<String> Attribute(const XmlNode& node, StringView name) const;

  // The same for callers that pass a code on: QV_ERR_FAILED, with `value` emptied.
  QVRESULT GetAttribute(const XmlNode& node, StringView name, String& value) const;

  // The decoded text, which is empty for a null node.
  String Text(const XmlNode& node) const;

  // QV_ERR_NOT_FOUND for an element without text; QV_ERR_INVALID_POINTER for a null node and the
  // document.
  QVRESULT GetNodeText(const XmlNode& node, String& text) const;

  XmlNodeList SelectNodes(StringView xpath) const { return document_.Select(xpath); }

  // The first selected node, or the first child, that has the attribute (when one is named) with
  // the value (when one is given, compared without regard to case). Null when there is none.
  XmlNode FindNode(StringView xpath, StringView attribute = {},
                   std::optional<StringView> value = {}) const;
  XmlNode FindChildByAttribute(const XmlNode& parent, StringView attribute = {},
                               std::optional<StringView> value = {}) const;

  // Searches for "/<name of parent>/<relative>", and so finds nodes only below the root element.
  XmlNode FindNodeByPath(const XmlNode& parent, StringView relative) const;

 private:
  QVRESULT Take(XmlDocument loaded);
  String Decode(String text) const;
  bool Matches(const XmlNode& node, StringView attribute, std::optional<StringView> value) const;

  XmlDocument document_;
  bool second_decoding_ = true;
};

// A document's text as a caller receives it: an empty one is a string of one zero unit, not of
// none, as the DOM hands out its texts. Throws QV_ERR_OUT_OF_MEMORY.
BSTR NewDocumentText(StringView text);

}  // namespace qvapi
