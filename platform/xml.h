// The XML document model: MSXML 3 on Windows, libxml2 elsewhere (docs/platform.md).
//
// A node is a cheap reference to a place in a document, and keeps that document alive. It may be
// null: every question to a null node has an empty answer and every change fails, so calls can be
// chained and tested once. One thread at a time may use a document; it need not have entered COM.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text.h"

namespace qvapi {

enum class XmlNodeType {
  kNone,
  kDocument,
  kElement,
  kAttribute,  // Only XPath gives these.
  kText,
  kCData,
  kComment,
  kProcessingInstruction,  // The declaration is one, named "xml".
};

struct XmlAttribute {
  String name;
  String value;

  bool operator==(const XmlAttribute&) const = default;
};

class XmlNode;
using XmlNodeList = std::vector<XmlNode>;

class XmlNode {
 public:
  XmlNode() = default;

  explicit operator bool() const { return native_ != nullptr; }
  XmlNodeType type() const;
  bool is_element() const { return type() == XmlNodeType::kElement; }

  // A node without a name of its own gives "#document", "#text", "#cdata-section" or "#comment".
  String name() const;

  // Of an element or document, all the text below it, trimmed at both ends. Else the node's value.
  String text() const;

  // The node with all below it as markup. A declaration is written without its encoding.
  String xml() const;

  std::optional<String> attribute(StringView name) const;
  std::vector<XmlAttribute> attributes() const;  // In the order in which they were first set.

  XmlNode parent() const;
  XmlNode first_child() const;
  XmlNode next_sibling() const;
  XmlNodeList children() const;

  // In document order; empty too for a bad expression. Never build one from outside text.
  XmlNodeList Select(StringView xpath) const;
  XmlNode SelectFirst(StringView xpath) const;

  // These change the document, not the reference, and tell whether they did. A value may be any
  // text up to its first zero.
  bool SetAttribute(StringView name, StringView value) const;
  bool SetText(StringView text) const;  // In place of an element's children.

  // Moves a node of the same document here. XmlDocument::Copy brings one from another.
  bool AppendChild(const XmlNode& child) const;

  // The child stays usable, and can be appended again.
  bool RemoveChild(const XmlNode& child) const;
  void RemoveChildren() const;

  // A new last child of this node, or null.
  XmlNode AppendElement(StringView name) const;

  // The parser's own node; each platform defines it.
  struct Native;
  explicit XmlNode(std::shared_ptr<Native> native) : native_(std::move(native)) {}

 protected:
  std::shared_ptr<Native> native_;
};

class XmlDocument : public XmlNode {
 public:
  // Each gives a null document when it fails. Text that is only white space is dropped. A document
  // type is skipped unread, so nothing is ever fetched and only the predefined entities exist.
  static XmlDocument Create();
  static XmlDocument Parse(StringView text);  // Whatever encoding its declaration names.
  static XmlDocument Load(StringView path);   // UTF-8, ISO 8859-1 or, with its mark, UTF-16.

  XmlDocument() = default;

  // As UTF-8 without a mark, unless the declaration names UTF-16. A failure leaves an old file
  // whole.
  bool Save(StringView path) const;

  XmlNode root() const;

  // New nodes, not yet attached. Null for a name, comment or instruction that XML does not allow.
  XmlNode CreateElement(StringView name) const;
  XmlNode CreateText(StringView text) const;
  XmlNode CreateComment(StringView text) const;
  XmlNode CreateProcessingInstruction(StringView target, StringView data) const;

  // A node of any document, with its attributes, as a new node of this one.
  XmlNode Copy(const XmlNode& node, bool with_children) const;

 private:
  using XmlNode::XmlNode;
};

// What a streamed read meets, in document order: elements, without text, comments or
// instructions. The views live until the call returns.
class XmlContentHandler {
 public:
  struct Attribute {
    StringView name;
    StringView value;
  };

  // Each answers false to stop the read.
  virtual bool StartElement(StringView name, std::span<const Attribute> attributes) = 0;
  virtual bool EndElement() = 0;

 protected:
  ~XmlContentHandler() = default;
};

// Read a document without building it, in the encodings that XmlDocument::Load reads. False when
// it cannot be read or is not well-formed, has a document type, or the handler stopped.
bool ReadXml(std::span<const BYTE> bytes, XmlContentHandler& handler);
bool ReadXmlFile(StringView path, XmlContentHandler& handler);

// Writes a document as it goes, in the form that XmlDocument::Save gives the same tree, as UTF-8.
// Names and values are not checked: callers pass names of their own and values XML can hold.
class XmlWriter {
 public:
  // The data of the declaration, as "version='1.0'".
  explicit XmlWriter(StringView declaration);

  void StartElement(StringView name);
  void AddAttribute(StringView name, StringView value);  // Before the element's first child.
  void EndElement();

  // Once every element has ended. Save leaves an old file whole when it fails.
  std::string Bytes() const;
  bool Save(StringView path) const;

 private:
  void CloseStartTag();
  void Append(StringView text);

  std::string markup_;  // In UTF-8.
  std::vector<String> open_;
  String escaped_;  // Room to escape a value in.
  bool in_start_tag_ = false;
};

}  // namespace qvapi
