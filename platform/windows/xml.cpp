// The XML tree over MSXML 3.

#include "platform/owners.h"
// This needs COM's headers first.
#include <msxml2.h>

#include <algorithm>

#include "platform/xml_backend.h"

namespace qvapi {

// Each handle holds its document beside its node, so a node keeps the whole tree alive. In the
// handle that CreateDocument gives, both pointers lead to the same object.
struct XmlNode::Native {
  ComPtr<IXMLDOMDocument2> document;
  ComPtr<IXMLDOMNode> node;
};

namespace xml_backend {
namespace {

// MinGW declares these, but its libraries do not define them all.
constexpr CLSID kDomDocument30 = {
    0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr IID kDomDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kDomElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr CLSID kSaxReader30 = {
    0x3124C396, 0xFB13, 0x4836, {0xA6, 0xAD, 0x13, 0x17, 0xF1, 0x71, 0x36, 0x88}};
constexpr IID kSaxReader = {
    0xA4F96ED0, 0xF829, 0x476E, {0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02}};
constexpr IID kSaxContentHandler = {
    0x1545CDFA, 0x9E4E, 0x4497, {0xA8, 0xA4, 0x2B, 0xF7, 0xD0, 0x11, 0x2C, 0x44}};

// Given to MSXML as MaxElementDepth, so that loadXML refuses elements nested deeper and Parse
// gives null.
constexpr LONG kMaxDepth = 256;

// A DOM type without a row here, such as a document type or an entity reference, comes out of Type
// as kNone.
constexpr std::pair<DOMNodeType, XmlNodeType> kTypes[] = {
    {NODE_ELEMENT, XmlNodeType::kElement},
    {NODE_TEXT, XmlNodeType::kText},
    {NODE_DOCUMENT, XmlNodeType::kDocument},
    {NODE_ATTRIBUTE, XmlNodeType::kAttribute},
    {NODE_CDATA_SECTION, XmlNodeType::kCData},
    {NODE_COMMENT, XmlNodeType::kComment},
    {NODE_PROCESSING_INSTRUCTION, XmlNodeType::kProcessingInstruction},
};

// The variant takes over the string that release() gives up. The tag is set after the pointer, so
// a variant tagged VT_BSTR holds its string even if making the Bstr throws.
Variant TextVariant(StringView text) {
  Variant value;
  value.bstrVal = Bstr(text).release();
  value.vt = VT_BSTR;
  return value;
}

Variant NumberVariant(LONG number) {
  Variant value;
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

// Any other kind of variant gives an empty string, such as the VT_NULL that MSXML returns as the
// value of an element.
String TextOf(const VARIANT& value) {
  return value.vt == VT_BSTR ? String(ViewOf(value.bstrVal)) : String();
}

// COM unloads its servers when the last apartment ends, and a document may outlive that.
void PinServerOf(IUnknown* object) {
  HMODULE server = nullptr;
  // A COM object begins with the pointer to its method table, which lies inside the server's
  // module. With the FROM_ADDRESS flag that address stands where a module name would, hence the
  // cast to WCHAR. The PIN flag then keeps the module loaded until the process ends.
  const auto* method_table = *reinterpret_cast<const WCHAR* const*>(object);
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     method_table, &server);
}

// The new handle shares the document of `relative`, which Insert later compares. A null node gives
// a null handle, so callers can pass on whatever MSXML left them.
Handle Wrap(const Native& relative, ComPtr<IXMLDOMNode> node) {
  return node ? std::make_shared<Native>(Native{relative.document, std::move(node)}) : nullptr;
}

template <class Getter>
Handle Follow(const Native& from, Getter getter) {
  // The result code is not needed: where there is no such node, as after the last sibling, MSXML
  // leaves the pointer null and Wrap answers null.
  ComPtr<IXMLDOMNode> node;
  (from.node.get()->*getter)(node.put());
  return Wrap(from, std::move(node));
}

// The node that one of the document's methods makes.
template <class Made, class... Parameters, class... Arguments>
Handle Make(const Native& relative,
            HRESULT (STDMETHODCALLTYPE IXMLDOMDocument::*create)(Parameters...),
            Arguments... texts) {
  // The temporary Bstr of each text lives until the end of the call's full expression, so the
  // pointers stay valid while MSXML reads them. If the call fails, `made` stays null and so does
  // the handle.
  ComPtr<Made> made;
  (relative.document.get()->*create)(Bstr(texts).get()..., made.put());
  return Wrap(relative, ComPtr<IXMLDOMNode>(made.get()));
}

// Null when the node is not an element. Attribute and SetAttribute use the result untested, so
// they must be given elements; XmlNode checks is_element() before it calls them.
ComPtr<IXMLDOMElement> AsElement(const Native& node) {
  ComPtr<IXMLDOMElement> element;
  node.node->QueryInterface(kDomElement, element.put_void());
  return element;
}

}  // namespace

Handle CreateDocument() {
  const ComApartment apartment;
  ComPtr<IXMLDOMDocument2> document;
  // Without async, loadXML returns after the parse is done. White space is kept here because
  // DropBlankText later removes the blank text nodes itself. With validation and externals off,
  // MSXML loads no outside definitions.
  if (FAILED(CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kDomDocument2,
                              document.put_void())) ||
      !document || FAILED(document->put_async(VARIANT_FALSE)) ||
      FAILED(document->put_preserveWhiteSpace(VARIANT_TRUE)) ||
      FAILED(document->put_validateOnParse(VARIANT_FALSE)) ||
      FAILED(document->put_resolveExternals(VARIANT_FALSE))) {
    return nullptr;
  }
  // This has to come before the return, where `apartment` ends while the document lives on in the
  // handle.
  PinServerOf(document.get());
  // MSXML 3 selects by its older XSLPattern language unless XPath is asked for, and Select passes
  // XPath expressions.
  document->setProperty(Bstr(L"SelectionLanguage").get(), TextVariant(L"XPath"));
  document->setProperty(Bstr(L"MaxElementDepth").get(), NumberVariant(kMaxDepth));
  return std::make_shared<Native>(Native{document, ComPtr<IXMLDOMNode>(document.get())});
}

Handle Parse(StringView text) {
  // CreateDocument leaves its own apartment on return, so this one keeps COM entered for loadXML
  // as well.
  const ComApartment apartment;
  const Handle handle = CreateDocument();
  // Stays false when no document could be made or the text is not well-formed, and both cases then
  // give null.
  VARIANT_BOOL parsed = VARIANT_FALSE;
  if (handle) handle->document->loadXML(Bstr(text).get(), &parsed);
  return parsed ? handle : nullptr;
}

// The node belongs to the document of `relative` but has no parent until Insert. Text, CDATA and
// comments ignore `name`, and an element ignores `value`.
Handle CreateNode(const Native& relative, XmlNodeType type, StringView name, StringView value) {
  switch (type) {
    case XmlNodeType::kElement:
      return Make<IXMLDOMElement>(relative, &IXMLDOMDocument::createElement, name);
    case XmlNodeType::kText:
      return Make<IXMLDOMText>(relative, &IXMLDOMDocument::createTextNode, value);
    case XmlNodeType::kCData:
      return Make<IXMLDOMCDATASection>(relative, &IXMLDOMDocument::createCDATASection, value);
    case XmlNodeType::kComment:
      return Make<IXMLDOMComment>(relative, &IXMLDOMDocument::createComment, value);
    case XmlNodeType::kProcessingInstruction:
      return Make<IXMLDOMProcessingInstruction>(
          relative, &IXMLDOMDocument::createProcessingInstruction, name, value);
    // Documents, attributes and kNone cannot be made this way.
    default:
      return nullptr;
  }
}

XmlNodeType Type(const Native& node) {
  // NODE_INVALID has no row in kTypes, so a failed call also ends as kNone.
  DOMNodeType type = NODE_INVALID;
  node.node->get_nodeType(&type);
  const auto found = std::ranges::find(kTypes, type, [](const auto& pair) { return pair.first; });
  return found == std::end(kTypes) ? XmlNodeType::kNone : found->second;
}

String Name(const Native& node) {
  Bstr name;
  node.node->get_nodeName(name.put());
  return String(name.view());
}

String Value(const Native& node) {
  Variant value;
  node.node->get_nodeValue(value.put());
  return TextOf(value);
}

std::optional<String> Attribute(const Native& element, StringView name) {
  Variant value;
  // For a missing attribute getAttribute answers S_FALSE, which SUCCEEDED would accept. The exact
  // test keeps a missing attribute (nullopt) apart from an empty one ("").
  if (AsElement(element)->getAttribute(Bstr(name).get(), value.put()) != S_OK) return std::nullopt;
  return TextOf(value);
}

std::vector<XmlAttribute> Attributes(const Native& element) {
  ComPtr<IXMLDOMNamedNodeMap> map;
  element.node->get_attributes(map.put());
  std::vector<XmlAttribute> attributes;
  ComPtr<IXMLDOMNode> node;
  // The map stays null for a node that cannot have attributes, and nextNode answers something
  // other than S_OK after the last one.
  while (map && map->nextNode(node.put()) == S_OK && node) {
    // A temporary handle on the stack lets Name and Value read the attribute like any other node.
    const Native attribute{element.document, node};
    attributes.push_back({Name(attribute), Value(attribute)});
  }
  return attributes;
}

bool SetAttribute(const Native& element, StringView name, StringView value) {
  return SUCCEEDED(AsElement(element)->setAttribute(Bstr(name).get(), TextVariant(value)));
}

Handle Parent(const Native& node) { return Follow(node, &IXMLDOMNode::get_parentNode); }

Handle FirstChild(const Native& node) { return Follow(node, &IXMLDOMNode::get_firstChild); }

Handle NextSibling(const Native& node) { return Follow(node, &IXMLDOMNode::get_nextSibling); }

XmlNodeList Select(const Native& node, StringView xpath) {
  ComPtr<IXMLDOMNodeList> list;
  // A bad expression makes this fail and leaves `list` null, so the loop below is skipped and the
  // answer is empty.
  node.node->selectNodes(Bstr(xpath).get(), list.put());
  XmlNodeList nodes;
  ComPtr<IXMLDOMNode> found;
  while (list && list->nextNode(found.put()) == S_OK && found)
    nodes.emplace_back(Wrap(node, found));
  return nodes;
}

bool Insert(const Native& parent, const Native& child, Place place) {
  // A node of another document is refused here; XmlDocument::Copy makes one that belongs to this
  // document.
  if (parent.document.get() != child.document.get()) return false;
  // An empty variant tells insertBefore to append. That serves kLast, and also kFirst when the
  // parent has no children yet.
  Variant before;
  if (const Handle first = place == Place::kFirst ? FirstChild(parent) : nullptr) {
    // The copied pointer's reference passes to the variant, while `first` keeps its own.
    before.punkVal = ComPtr(first->node).release();
    before.vt = VT_UNKNOWN;
  }
  ComPtr<IXMLDOMNode> inserted;
  return SUCCEEDED(parent.node->insertBefore(child.node.get(), before, inserted.put()));
}

namespace {

// Lives on the stack of one read, which ends before the reader lets it go.
class ContentRelay final : public ISAXContentHandler {
 public:
  explicit ContentRelay(XmlContentHandler& handler) : handler_(handler) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    const bool known = IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kSaxContentHandler);
    *object = known ? this : nullptr;
    return known ? S_OK : E_NOINTERFACE;
  }
  // The counts are fixed, since the relay's life is bound to its scope in Stream and not to its
  // references.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE startDocument() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE endDocument() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE endPrefixMapping(const wchar_t*, int) override { return S_OK; }
  // Names and values come as a pointer and a length, not ended by a zero. The views in
  // `attributes_` point at the reader's own text and hold just for this call; the vector is
  // cleared rather than rebuilt, so its room is used again for the next element.
  HRESULT STDMETHODCALLTYPE startElement(const wchar_t*, int, const wchar_t*, int,
                                         const wchar_t* name, int name_length,
                                         ISAXAttributes* attributes) override {
    int count = 0;
    if (attributes) attributes->getLength(&count);
    attributes_.clear();
    for (int i = 0; i < count; ++i) {
      const wchar_t* key = nullptr;
      const wchar_t* value = nullptr;
      int key_length = 0;
      int value_length = 0;
      if (FAILED(attributes->getQName(i, &key, &key_length)) ||
          FAILED(attributes->getValue(i, &value, &value_length))) {
        return Stop();
      }
      attributes_.push_back(
          {{key, static_cast<size_t>(key_length)}, {value, static_cast<size_t>(value_length)}});
    }
    return handler_.StartElement({name, static_cast<size_t>(name_length)}, attributes_) ? S_OK
                                                                                        : Stop();
  }
  HRESULT STDMETHODCALLTYPE endElement(const wchar_t*, int, const wchar_t*, int, const wchar_t*,
                                       int) override {
    return handler_.EndElement() ? S_OK : Stop();
  }
  HRESULT STDMETHODCALLTYPE characters(const wchar_t*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ignorableWhitespace(const wchar_t*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE processingInstruction(const wchar_t*, int, const wchar_t*,
                                                  int) override {
    return S_OK;
  }
  // Only an entity that a document type declares can be skipped, and none has one.
  HRESULT STDMETHODCALLTYPE skippedEntity(const wchar_t*, int) override { return Stop(); }

  bool stopped() const { return stopped_; }

 private:
  // The failure code makes the reader give up the parse, and the flag lets Stream answer false
  // whatever parse() returns.
  HRESULT Stop() {
    stopped_ = true;
    return E_ABORT;
  }

  XmlContentHandler& handler_;
  std::vector<XmlContentHandler::Attribute> attributes_;
  bool stopped_ = false;
};

}  // namespace

bool Stream(std::span<const BYTE> bytes, XmlContentHandler& handler) {
  const auto body = StreamedBody(bytes);
  if (!body) return false;
  // Declared before the reader, so that it is destroyed after it and the reader is released while
  // COM is still entered.
  const ComApartment apartment;
  ComPtr<ISAXXMLReader> reader;
  if (FAILED(CoCreateInstance(kSaxReader30, nullptr, CLSCTX_INPROC_SERVER, kSaxReader,
                              reader.put_void())) ||
      !reader) {
    return false;
  }
  PinServerOf(reader.get());
  for (const wchar_t* feature : {L"http://xml.org/sax/features/external-general-entities",
                                 L"http://xml.org/sax/features/external-parameter-entities"}) {
    reader->putFeature(feature, VARIANT_FALSE);
  }
  ContentRelay relay(handler);
  if (FAILED(reader->putContentHandler(&relay))) return false;
  // Wine tells a text's encoding from its first characters, as a declaration gives them.
  const HRESULT parsed = reader->parse(TextVariant(Concat(L"<?xml version=\"1.0\"?>", *body)));
  // The relay is destroyed before the reader, as it was declared later, so the reader must drop
  // its pointer first.
  reader->putContentHandler(nullptr);
  return SUCCEEDED(parsed) && !relay.stopped();
}

bool Remove(const Native& parent, const Native& child) {
  ComPtr<IXMLDOMNode> removed;
  // The caller's handle keeps its own reference, so the child outlives its removal. MSXML fails
  // the call when `child` is not a child of `parent`.
  return SUCCEEDED(parent.node->removeChild(child.node.get(), removed.put()));
}

}  // namespace xml_backend
}  // namespace qvapi
