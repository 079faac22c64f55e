// The XML tree over libxml2.

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "platform/owners.h"
#include "platform/xml_backend.h"

namespace qvapi {
namespace {

// No node is freed before its document, so a reference never dangles.
struct Tree {
  ~Tree() {
    for (xmlNode* node : detached) xmlFreeNode(node);
  }

  Unique<xmlDoc*, xmlFreeDoc> document;
  std::unordered_set<xmlNode*> detached;
};

}  // namespace

struct XmlNode::Native {
  std::shared_ptr<Tree> tree;
  xmlNode* node;
};

namespace xml_backend {
namespace {

using Utf8 = std::basic_string<xmlChar>;

Utf8 Encode(StringView text) {
  const std::string bytes = ToUtf8(text);
  return {bytes.begin(), bytes.end()};
}

String Decode(const xmlChar* text) {
  return text ? FromUtf8(reinterpret_cast<const char*>(text)) : String();
}

// Must run once before threads use the library.
void StartParser() { [[maybe_unused]] static const bool started = (xmlInitParser(), true); }

// libxml2 would print to the host program's standard error.
class Silence {
 public:
  Silence() { xmlSetGenericErrorFunc(nullptr, &Discard); }
  ~Silence() { xmlSetGenericErrorFunc(context_, handler_); }

 private:
  static void Discard(void*, const char*, ...) {}

  void* const context_ = xmlGenericErrorContext;
  const xmlGenericErrorFunc handler_ = xmlGenericError;
};

Handle Wrap(const std::shared_ptr<Tree>& tree, xmlNode* node) {
  return node ? std::make_shared<Native>(Native{tree, node}) : nullptr;
}

Handle Adopt(xmlDoc* document) {
  const auto tree = std::make_shared<Tree>();
  tree->document.reset(document);
  return Wrap(tree, reinterpret_cast<xmlNode*>(document));
}

// Both take an element or an attribute.
template <class Node>
String QualifiedName(const Node& node) {
  if (!node.ns || !node.ns->prefix) return Decode(node.name);
  return Concat(Decode(node.ns->prefix), u":", Decode(node.name));
}

template <class Node>
String ContentOf(const Node& node) {
  const std::unique_ptr<xmlChar, xmlFreeFunc> content(
      xmlNodeGetContent(reinterpret_cast<const xmlNode*>(&node)), xmlFree);
  return Decode(content.get());
}

// libxml2 keeps namespace declarations apart; to us they are attributes.
String DeclarationName(const xmlNs& space) {
  return space.prefix ? u"xmlns:" + Decode(space.prefix) : u"xmlns";
}

const xmlNs* FindNamespaceDeclaration(const xmlNode& element, StringView name) {
  const xmlNs* space = element.nsDef;
  while (space && DeclarationName(*space) != name) space = space->next;
  return space;
}

xmlNode* NewNode(xmlDoc* document, XmlNodeType type, const Utf8& name, const Utf8& value) {
  switch (type) {
    case XmlNodeType::kElement:
      return xmlNewDocNode(document, nullptr, name.c_str(), nullptr);
    case XmlNodeType::kText:
      return xmlNewDocText(document, value.c_str());
    case XmlNodeType::kCData:
      return xmlNewCDataBlock(document, value.c_str(), static_cast<int>(value.size()));
    case XmlNodeType::kComment:
      return xmlNewDocComment(document, value.c_str());
    case XmlNodeType::kProcessingInstruction:
      return xmlNewDocPI(document, name.c_str(), value.c_str());
    default:
      return nullptr;
  }
}

// xmlAddChild would merge neighbouring texts and free one of them.
void Link(xmlNode& parent, xmlNode& child, Place place) {
  child.parent = &parent;
  child.prev = place == Place::kLast ? parent.last : nullptr;
  child.next = place == Place::kFirst ? parent.children : nullptr;
  (child.prev ? child.prev->next : parent.children) = &child;
  (child.next ? child.next->prev : parent.last) = &child;
}

}  // namespace

Handle CreateDocument() {
  StartParser();
  return Adopt(xmlNewDoc(nullptr));
}

Handle Parse(StringView text) {
  StartParser();
  const std::string bytes = ToUtf8(text);
  if (bytes.size() > INT_MAX) return nullptr;
  const Silence silence;
  xmlDoc* document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  return Adopt(document);
}

Handle CreateNode(const Native& relative, XmlNodeType type, StringView name, StringView value) {
  xmlNode* node = NewNode(relative.tree->document.get(), type, Encode(name), Encode(value));
  if (node) relative.tree->detached.insert(node);
  return Wrap(relative.tree, node);
}

XmlNodeType Type(const Native& node) {
  constexpr std::pair<xmlElementType, XmlNodeType> kTypes[] = {
      {XML_ELEMENT_NODE, XmlNodeType::kElement},
      {XML_TEXT_NODE, XmlNodeType::kText},
      {XML_DOCUMENT_NODE, XmlNodeType::kDocument},
      {XML_ATTRIBUTE_NODE, XmlNodeType::kAttribute},
      {XML_CDATA_SECTION_NODE, XmlNodeType::kCData},
      {XML_COMMENT_NODE, XmlNodeType::kComment},
      {XML_PI_NODE, XmlNodeType::kProcessingInstruction},
  };
  for (const auto& [theirs, ours] : kTypes) {
    if (theirs == node.node->type) return ours;
  }
  return XmlNodeType::kNone;
}

String Name(const Native& node) { return QualifiedName(*node.node); }

String Value(const Native& node) { return ContentOf(*node.node); }

std::optional<String> Attribute(const Native& element, StringView name) {
  for (const xmlAttr* attribute = element.node->properties; attribute;
       attribute = attribute->next) {
    if (QualifiedName(*attribute) == name) return ContentOf(*attribute);
  }
  if (const xmlNs* space = FindNamespaceDeclaration(*element.node, name))
    return Decode(space->href);
  return std::nullopt;
}

std::vector<XmlAttribute> Attributes(const Native& element) {
  std::vector<XmlAttribute> attributes;
  for (const xmlNs* space = element.node->nsDef; space; space = space->next) {
    attributes.push_back({DeclarationName(*space), Decode(space->href)});
  }
  for (const xmlAttr* attribute = element.node->properties; attribute;
       attribute = attribute->next) {
    attributes.push_back({QualifiedName(*attribute), ContentOf(*attribute)});
  }
  return attributes;
}

bool SetAttribute(const Native& element, StringView name, StringView value) {
  return !FindNamespaceDeclaration(*element.node, name) &&
         xmlSetProp(element.node, Encode(name).c_str(), Encode(value).c_str());
}

Handle Parent(const Native& node) { return Wrap(node.tree, node.node->parent); }

Handle FirstChild(const Native& node) { return Wrap(node.tree, node.node->children); }

Handle NextSibling(const Native& node) { return Wrap(node.tree, node.node->next); }

XmlNodeList Select(const Native& node, StringView xpath) {
  const Silence silence;
  const Unique<xmlXPathContext*, xmlXPathFreeContext> context(
      xmlXPathNewContext(node.tree->document.get()));
  if (!context) return {};
  const Unique<xmlXPathObject*, xmlXPathFreeObject> result(
      xmlXPathNodeEval(node.node, Encode(xpath).c_str(), context.get()));
  const xmlNodeSet* found = result ? result.get()->nodesetval : nullptr;
  XmlNodeList nodes;
  for (int i = 0; found && i < found->nodeNr; ++i) {
    // A namespace node belongs to the result, not to the tree.
    if (found->nodeTab[i]->type != XML_NAMESPACE_DECL) {
      nodes.emplace_back(Wrap(node.tree, found->nodeTab[i]));
    }
  }
  return nodes;
}

bool Insert(const Native& parent, const Native& child, Place place) {
  if (parent.tree != child.tree) return false;
  for (const xmlNode* above = parent.node; above; above = above->parent) {
    if (above == child.node) return false;
  }
  xmlUnlinkNode(child.node);
  parent.tree->detached.erase(child.node);
  Link(*parent.node, *child.node, place);
  return true;
}

namespace {

// The parser hands out well-formed UTF-8 alone. The buffer keeps its room from call to call.
void DecodeInto(const xmlChar* text, String& out) {
  out.clear();
  const xmlChar* at = text;
  if (!at) return;
  // Names and most values are ASCII, which needs no decoding.
  while (*at && *at < 0x80) ++at;
  out.resize(static_cast<size_t>(at - text));
  std::copy(text, at, out.begin());
  while (*at) {
    char32_t point = *at++;
    if (point >= 0x80) {
      const int trailing = point >= 0xF0 ? 3 : point >= 0xE0 ? 2 : 1;
      point &= 0x3F >> trailing;
      for (int i = 0; i < trailing && *at; ++i) point = point << 6 | (*at++ & 0x3F);
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      out += static_cast<WCHAR>(0xD800 | point >> 10);
      point = 0xDC00 | (point & 0x3FF);
    }
    out += static_cast<WCHAR>(point);
  }
}

// Hands the elements to the handler as the parser meets them, without building nodes. A document
// type, and with it any entity of its own, ends the read.
class StreamReader {
 public:
  explicit StreamReader(XmlContentHandler& handler) : handler_(handler) {}

  bool Read(xmlParserCtxt* parser) {
    xmlSAXHandler callbacks{};
    callbacks.initialized = 1;  // Names as written, and every attribute, namespaces too.
    callbacks.startElement = [](void* context, const xmlChar* name, const xmlChar** attributes) {
      Of(context).Start(name, attributes);
    };
    callbacks.endElement = [](void* context, const xmlChar*) {
      StreamReader& reader = Of(context);
      reader.Continue(reader.handler_.EndElement());
    };
    callbacks.internalSubset = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
      Of(context).Continue(false);
    };
    callbacks.reference = [](void* context, const xmlChar*) { Of(context).Continue(false); };
    *parser->sax = callbacks;
    parser->userData = this;
    parser_ = parser;
    return xmlParseDocument(parser) == 0 && parser->wellFormed && !refused_;
  }

 private:
  // The parser hands its callbacks the user data.
  static StreamReader& Of(void* context) { return *static_cast<StreamReader*>(context); }

  void Continue(bool go_on) {
    if (go_on || refused_) return;
    refused_ = true;
    xmlStopParser(parser_);
  }

  void Start(const xmlChar* name, const xmlChar** attributes) {
    DecodeInto(name, name_);
    size_t count = 0;
    for (; attributes && attributes[2 * count]; ++count) {
      if (texts_.size() < 2 * (count + 1)) texts_.resize(2 * (count + 1));
      DecodeInto(attributes[2 * count], texts_[2 * count]);
      DecodeInto(attributes[2 * count + 1], texts_[2 * count + 1]);
    }
    attributes_.clear();
    for (size_t i = 0; i < count; ++i) attributes_.push_back({texts_[2 * i], texts_[2 * i + 1]});
    Continue(handler_.StartElement(name_, attributes_));
  }

  XmlContentHandler& handler_;
  xmlParserCtxt* parser_ = nullptr;
  bool refused_ = false;  // By the handler, or for a document type.
  String name_;
  std::vector<String> texts_;  // Names and values by turns.
  std::vector<XmlContentHandler::Attribute> attributes_;
};

}  // namespace

bool Stream(std::span<const BYTE> bytes, XmlContentHandler& handler) {
  StartParser();
  if (bytes.size() > INT_MAX) return false;
  const Silence silence;
  const Unique<xmlParserCtxt*, xmlFreeParserCtxt> parser(xmlCreateMemoryParserCtxt(
      reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
  if (!parser) return false;
  xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Without it an ampersand in a value comes as its reference. Only the five predefined entities
  // can be met: the read ends at a document type, before any declaration in it.
  parser.get()->replaceEntities = 1;
  return StreamReader(handler).Read(parser.get());
}

bool Remove(const Native& parent, const Native& child) {
  if (child.node->parent != parent.node) return false;
  parent.tree->detached.insert(child.node);
  xmlUnlinkNode(child.node);
  return true;
}

}  // namespace xml_backend
}  // namespace qvapi
