// What the XML model needs of a platform's parser: a tree, and XPath over it. Files, the prolog,
// the checks and the output are common code, so that every build reads and writes alike.
#pragma once

#include "platform/xml.h"

namespace qvapi::xml_backend {

using Native = XmlNode::Native;
using Handle = std::shared_ptr<Native>;  // Null for no node, and for a failure.

Handle CreateDocument();

// The text has no declaration and no document type. All white space is kept. More than 256 levels
// do not parse.
Handle Parse(StringView text);

// A new node of the document that `relative` belongs to.
Handle CreateNode(const Native& relative, XmlNodeType type, StringView name, StringView value);

XmlNodeType Type(const Native& node);
String Name(const Native& node);   // Of an element, attribute or processing instruction.
String Value(const Native& node);  // Of anything but an element or document.

std::optional<String> Attribute(const Native& element, StringView name);
std::vector<XmlAttribute> Attributes(const Native& element);
bool SetAttribute(const Native& element, StringView name, StringView value);

Handle Parent(const Native& node);
Handle FirstChild(const Native& node);  // Of an element or document.
Handle NextSibling(const Native& node);
XmlNodeList Select(const Native& node, StringView xpath);

enum class Place { kFirst, kLast };

// Refuses a child of another document, and one that is the parent or above it.
bool Insert(const Native& parent, const Native& child, Place place);
bool Remove(const Native& parent, const Native& child);

// The streamed read of ReadXml.
bool Stream(std::span<const BYTE> bytes, XmlContentHandler& handler);

// The text that a parser without its own decoding reads: decoded, without the declaration. Nothing
// when it cannot be decoded or has a document type.
std::optional<String> StreamedBody(std::span<const BYTE> bytes);

}  // namespace qvapi::xml_backend
