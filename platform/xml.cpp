/*
 * Puts the checks and text rules of the document model on top of a backend that talks to the
 * parser. Reading decodes a file's bytes, parses the body alone and then puts the declaration back
 * as a node. Saving runs the other way: Walk leads Writer through the tree, and the encoded markup
 * replaces the file by way of a draft beside it. XmlWriter makes the same markup without a tree
 * and relies on its calls being properly nested. A streamed read shares the decoding but hands
 * elements to a handler.
 */
#include "platform/xml.h"

#include <algorithm>

#include "platform/owners.h"
#include "platform/xml_backend.h"
#include "platform/xml_syntax.h"

namespace qvapi {
namespace {

namespace backend = xml_backend;
namespace syntax = xml_syntax;
using Type = XmlNodeType;

constexpr StringView kDeclarationName = QVTEXT("xml");
constexpr StringView kUtf16 = QVTEXT("UTF-16");

// With "ab", a zero and "cd" this gives "ab". Without a zero, find gives npos and substr keeps
// everything. The result is a view into the caller's text.
StringView UpToZero(StringView text) { return text.substr(0, text.find(WCHAR{0})); }

bool IsContainer(Type type) { return type == Type::kElement || type == Type::kDocument; }

bool IsDeclaration(const XmlNode& node) {
  return node.type() == Type::kProcessingInstruction && node.name() == kDeclarationName;
}

// Null when there is none, and for a null parent too, whose first_child() is null.
XmlNode FirstElement(const XmlNode& parent) {
  XmlNode child = parent.first_child();
  while (child && !child.is_element()) child = child.next_sibling();
  return child;
}

// Whether the document stays well-formed with `child` as the last child of `parent`.
bool CanAppend(const XmlNode& parent, const XmlNode& child) {
  const Type type = child.type();
  // A null child has type kNone and stops here, so AppendChild may use the child's native node
  // once this function has said yes.
  if (type == Type::kNone || type == Type::kDocument || type == Type::kAttribute) return false;
  // A null parent is no element and is refused here. Below an element everything that passed the
  // first test may stand, except a declaration.
  if (parent.type() != Type::kDocument) return parent.is_element() && !IsDeclaration(child);
  // A declaration must come before all else, so it is accepted just while the document is empty;
  // even a comment ahead of it rules it out.
  if (IsDeclaration(child)) return !parent.first_child();
  // A document has a single root element. Text and CDATA cannot stand beside it, which leaves
  // comments and instructions.
  if (type == Type::kElement) return !FirstElement(parent);
  return type != Type::kText && type != Type::kCData;
}

// Visits `top` and all below it in document order, without recursion. `enter` is told whether the
// node has children, and `leave` is called after the last of them.
template <class Enter, class Leave>
void Walk(const XmlNode& top, Enter enter, Leave leave) {
  // The ancestors whose children are being visited, innermost last.
  XmlNodeList open;
  for (XmlNode node = top; node;) {
    // Read before `enter` runs, so `enter` must not remove or move the node's children.
    XmlNode next = node.first_child();
    enter(node, static_cast<bool>(next));
    if (next) open.push_back(node);
    // After a leaf, takes the next sibling or climbs until an ancestor has one. For a(b, c(d)) the
    // calls are enter a, b, c, d, then leave c, leave a. Testing `open` before next_sibling()
    // keeps the walk from running on into the siblings of `top`.
    while (!next && !open.empty() && !(next = node.next_sibling())) {
      node = std::move(open.back());
      open.pop_back();
      leave(node);
    }
    node = std::move(next);
  }
}

void DropBlankText(const XmlNode& top) {
  XmlNodeList blanks;
  const auto collect = [&](const XmlNode& node, bool) {
    if (node.type() == Type::kText && syntax::Trim(node.text()).empty()) blanks.push_back(node);
  };
  Walk(top, collect, [](const XmlNode&) {});
  // Removal waits until the walk is over, because a removed node no longer leads to its next
  // sibling. For "<a> <b/> </a>" both blanks go; a blank CDATA section has another type and stays.
  for (const XmlNode& blank : blanks) blank.parent().RemoveChild(blank);
}

// Markup in the form that MSXML gives it: double quotes, no indentation, and a line for each of a
// document's own children.
class Writer {
 public:
  explicit Writer(bool keep_encoding) : keep_encoding_(keep_encoding) {}

  // Callable on a temporary alone, since it moves the markup out and leaves the writer spent.
  String Write(const XmlNode& node) && {
    if (node.type() != Type::kDocument) {
      WriteTree(node);
    } else {
      for (const XmlNode& child : node.children()) {
        WriteTree(child);
        Add(QVTEXT("\r\n"));
      }
    }
    return std::move(markup_);
  }

 private:
  template <class... Parts>
  void Add(const Parts&... parts) {
    ((markup_ += parts), ...);
  }

  void WriteTree(const XmlNode& top) {
    // Walk calls the second function just for nodes with children, and below `top` those are
    // elements. A childless element has already been closed by "/>" in WriteStart.
    Walk(
        top, [&](const XmlNode& node, bool has_children) { WriteStart(node, has_children); },
        [&](const XmlNode& element) { Add(QVTEXT("</"), element.name(), QVTEXT(">")); });
  }

  void WriteStart(const XmlNode& node, bool has_children) {
    switch (node.type()) {
      case Type::kElement:
        Add(QVTEXT("<"), node.name());
        for (const XmlAttribute& attribute : node.attributes()) {
          Add(QVTEXT(" "));
          WriteAttribute(attribute);
        }
        return Add(has_children ? QVTEXT(">") : QVTEXT("/>"));
      // Reached when the attribute itself is the top node, as in xml() on an XPath result; an
      // element's attributes are written with its start tag.
      case Type::kAttribute:
        return WriteAttribute({node.name(), node.text()});
      case Type::kText:
        return syntax::AppendEscaped(node.text(), syntax::Context::kText, markup_);
      case Type::kCData:
        return Add(QVTEXT("<![CDATA["), node.text(), QVTEXT("]]>"));
      case Type::kComment:
        return Add(QVTEXT("<!--"), node.text(), QVTEXT("-->"));
      case Type::kProcessingInstruction:
        return Add(QVTEXT("<?"), node.name(), QVTEXT(" "), InstructionData(node), QVTEXT("?>"));
      default:
        return;
    }
  }

  void WriteAttribute(const XmlAttribute& attribute) {
    Add(attribute.name, QVTEXT("=\""));
    syntax::AppendEscaped(attribute.value, syntax::Context::kAttribute, markup_);
    Add(QVTEXT("\""));
  }

  // Data such as version='1.0' encoding='UTF-8' gets double quotes, and loses its encoding part
  // unless `keep_encoding_` is set. Other instructions pass through unchanged.
  String InstructionData(const XmlNode& instruction) const {
    if (!IsDeclaration(instruction)) return instruction.text();
    const String data = ReplaceAll(instruction.text(), QVTEXT("'"), QVTEXT("\""));
    return keep_encoding_ ? data : syntax::WithoutEncoding(data);
  }

  const bool keep_encoding_;
  String markup_;
};

std::optional<String> DecodeUtf16(std::string_view bytes, bool big_endian) {
  // An odd number of bytes cannot be whole units, so the text is refused rather than cut.
  if (bytes.size() % sizeof(WCHAR) != 0) return std::nullopt;
  String text;
  for (size_t at = 0; at < bytes.size(); at += sizeof(WCHAR)) {
    // The flag serves as an index of 0 or 1: for the big-endian bytes 00 41, low is bytes[1] and
    // high is bytes[0], which gives 0x0041. BYTE keeps values from 0x80 up from turning negative
    // before the shift.
    const BYTE low = bytes[at + big_endian];
    const BYTE high = bytes[at + !big_endian];
    text += static_cast<WCHAR>(high << 8 | low);
  }
  return text;
}

// Writes the mark and then each unit with its low byte first, so 'A' becomes 41 00. DecodeFile
// recognizes this order by the leading FF FE.
std::string EncodeUtf16(StringView text) {
  std::string bytes;
  for (const WCHAR unit : Concat(syntax::kByteOrderMark, text)) {
    bytes += {static_cast<char>(unit), static_cast<char>(unit >> 8)};
  }
  return bytes;
}

std::optional<String> DecodeFile(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes, false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes, true);
  // The encoding is not known yet, but a declaration is plain ASCII and can be found in this first
  // reading even if the file is ISO 8859-1.
  String text = FromUtf8(bytes);
  const StringView encoding =
      syntax::EncodingOf(syntax::FindDeclaration(text).value_or(QVTEXT("")));
  if (EqualsIgnoreCase(encoding, QVTEXT("ISO-8859-1"))) return FromLatin1(bytes);
  // Bytes that are not valid UTF-8 do not come back the same after the round trip, so such a file
  // is refused instead of being read with altered characters.
  if (ToUtf8(text) != bytes) return std::nullopt;  // Damaged, or in an encoding we do not read.
  return text;
}

std::optional<std::string> ReadWholeFile(const String& path) {
  constexpr LONGLONG kMaxFileSize = 256 << 20;  // A 32-bit process could not hold a larger tree.
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  // The limit is tested before the size is narrowed to a DWORD, so the cast below loses nothing.
  // An empty file passes and gives an empty string, not a failure.
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxFileSize) return {};
  const auto wanted = static_cast<DWORD>(size.QuadPart);
  std::string bytes(wanted, '\0');
  DWORD read = 0;
  // A short read counts as a failure, so callers do not get part of a file.
  if (!ReadFile(file.get(), bytes.data(), wanted, &read, nullptr) || read != wanted) return {};
  return bytes;
}

bool WriteWholeFile(const String& path, std::string_view bytes) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // The flush comes before success is reported, so ReplaceWholeFile does not move a draft whose
  // data was still waiting to be written. The handle, which shares nothing, closes on return, and
  // the move can then take the file.
  return file &&
         WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file.get());
}

bool ReplaceWholeFile(const String& path, std::string_view bytes) {
  // The draft lies in the target's own folder, so the move is a rename there and not a copy
  // between volumes. The thread's number keeps two threads that save to one path from sharing a
  // draft.
  const String draft = Concat(path, QVTEXT(".~"), ToHex(GetCurrentThreadId()));
  if (WriteWholeFile(draft, bytes) &&
      MoveFileExW(draft.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  // The target is not touched before the move, so clearing away the draft leaves the old file as
  // it was.
  DeleteFileW(draft.c_str());
  return false;
}

// Cuts the value at its first zero but does not check the name; callers that take a name from
// outside test it with IsName first.
XmlNode CreateNode(const backend::Handle& relative, Type type, StringView name, StringView value) {
  return relative ? XmlNode(backend::CreateNode(*relative, type, name, UpToZero(value)))
                  : XmlNode();
}

XmlNode CreateNamedElement(const backend::Handle& relative, StringView name) {
  return syntax::IsName(name) ? CreateNode(relative, Type::kElement, name, {}) : XmlNode();
}

XmlNode CopyAlone(const backend::Handle& document, const XmlNode& node) {
  const Type type = node.type();
  if (type == Type::kNone || type == Type::kDocument || type == Type::kAttribute) return {};
  const XmlNode copy =
      CreateNode(document, type, node.name(), type == Type::kElement ? String() : node.text());
  for (const auto& [name, value] : node.attributes()) {
    // This also catches a copy that could not be made, as a null node refuses attributes. Nodes
    // other than elements have none, so the loop does nothing for them.
    if (!copy.SetAttribute(name, value)) return {};
  }
  return copy;
}

// Appends the text unit for unit as bytes where `takes` takes each of its units, in one pass, and
// answers whether it did; otherwise the markup is left as it was.
template <class Takes>
bool AppendUnits(std::string& markup, StringView text, Takes takes) {
  // The string grows once to its full length and is cut back if a unit is refused. For "aé" with
  // the test below 0x80, 'a' is written, 'é' is refused and the old size returns. `takes` must
  // refuse units above 0x7F, because each unit taken becomes a single byte.
  const size_t end = markup.size();
  markup.resize(end + text.size());
  char* next = markup.data() + end;
  for (const WCHAR unit : text) {
    if (!takes(unit)) {
      markup.resize(end);
      return false;
    }
    *next++ = static_cast<char>(unit);
  }
  return true;
}

}  // namespace

// The streamed form of Writer: the same markup, without a tree, encoded as it goes.
XmlWriter::XmlWriter(StringView declaration) {
  // For version='1.0' this writes <?xml version="1.0"?> and a line end. The encoding is left out,
  // as the output is UTF-8, which XML assumes when none is named.
  Append(Concat(QVTEXT("<?xml "),
                syntax::WithoutEncoding(ReplaceAll(declaration, QVTEXT("'"), QVTEXT("\""))),
                QVTEXT("?>\r\n")));
}

// Each piece is whole, so that no pair of surrogates is split between two.
void XmlWriter::Append(StringView text) {
  // Units below 0x80 are the same single byte in UTF-8, so most markup can skip the conversion.
  if (!AppendUnits(markup_, text, [](WCHAR unit) { return unit < 0x80; })) {
    markup_ += ToUtf8(text);
  }
}

void XmlWriter::CloseStartTag() {
  // The ">" is held back until a child starts, so that attributes can still be added and an
  // element that stays empty can end with "/>". The exchange also clears the flag, so the tag is
  // closed once.
  if (std::exchange(in_start_tag_, false)) markup_ += '>';
}

void XmlWriter::StartElement(StringView name) {
  CloseStartTag();
  markup_ += '<';
  Append(name);
  // A copy of its own, since the caller's view may be gone by the time EndElement needs the name.
  open_.emplace_back(name);
  in_start_tag_ = true;
}

void XmlWriter::AddAttribute(StringView name, StringView value) {
  markup_ += ' ';
  Append(name);
  markup_ += "=\"";
  const StringView text = UpToZero(value);
  // A value made of plain units is copied straight in. Any other is escaped in `escaped_`, which
  // is cleared but keeps its room for the next value.
  if (!AppendUnits(markup_, text, syntax::IsPlain)) {
    escaped_.clear();
    syntax::AppendEscaped(text, syntax::Context::kAttribute, escaped_);
    Append(escaped_);
  }
  markup_ += '"';
}

// Needs an open element, since the name is taken from the end of `open_`. Starting a and b and
// then ending twice gives <a><b/></a>.
void XmlWriter::EndElement() {
  if (std::exchange(in_start_tag_, false)) {
    markup_ += "/>";
  } else {
    markup_ += "</";
    Append(open_.back());
    markup_ += '>';
  }
  open_.pop_back();
  // The root has ended, and Writer likewise ends the line after each child of a document.
  if (open_.empty()) markup_ += "\r\n";
}

std::string XmlWriter::Bytes() const { return markup_; }

bool XmlWriter::Save(StringView path) const {
  return !path.empty() && ReplaceWholeFile(String(path), markup_);
}

bool ReadXml(std::span<const BYTE> bytes, XmlContentHandler& handler) {
  return backend::Stream(bytes, handler);
}

bool ReadXmlFile(StringView path, XmlContentHandler& handler) {
  const auto bytes = ReadWholeFile(String(path));
  return bytes && ReadXml({reinterpret_cast<const BYTE*>(bytes->data()), bytes->size()}, handler);
}

std::optional<String> backend::StreamedBody(std::span<const BYTE> bytes) {
  const auto text = DecodeFile({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // A document type ends a streamed read, whereas XmlDocument::Parse skips it. The test sees the
  // whole text, and the body is then taken up to the first zero.
  if (!text || syntax::HasDoctype(*text)) return std::nullopt;
  return syntax::BodyOf(UpToZero(*text));
}

// A null node answers kNone, so a test for any real type also proves that `native_` can be used.
// The methods below rely on this.
XmlNodeType XmlNode::type() const { return native_ ? backend::Type(*native_) : Type::kNone; }

String XmlNode::name() const {
  switch (type()) {
    case Type::kNone:
      return {};
    case Type::kDocument:
      return QVTEXT("#document");
    case Type::kText:
      return QVTEXT("#text");
    case Type::kCData:
      return QVTEXT("#cdata-section");
    case Type::kComment:
      return QVTEXT("#comment");
    default:
      // The null node was answered above, so `native_` is set here.
      return backend::Name(*native_);
  }
}

String XmlNode::text() const {
  // The value of a single node is returned untrimmed, unlike the gathered text below.
  if (!IsContainer(type())) return native_ ? backend::Value(*native_) : String();
  String text;
  const auto collect = [&](const XmlNode& node, bool) {
    if (node.type() == Type::kText || node.type() == Type::kCData) {
      text += backend::Value(*node.native_);
    }
  };
  Walk(*this, collect, [](const XmlNode&) {});
  // Trimmed once, after gathering: "<a> x<b>y </b></a>" gives "xy", and blanks between the pieces
  // would stay.
  return String(syntax::Trim(text));
}

String XmlNode::xml() const { return Writer(/*keep_encoding=*/false).Write(*this); }

std::optional<String> XmlNode::attribute(StringView name) const {
  return is_element() ? backend::Attribute(*native_, name) : std::nullopt;
}

std::vector<XmlAttribute> XmlNode::attributes() const {
  return is_element() ? backend::Attributes(*native_) : std::vector<XmlAttribute>();
}

XmlNode XmlNode::parent() const {
  return native_ && type() != Type::kAttribute ? XmlNode(backend::Parent(*native_)) : XmlNode();
}

XmlNode XmlNode::first_child() const {
  return IsContainer(type()) ? XmlNode(backend::FirstChild(*native_)) : XmlNode();
}

XmlNode XmlNode::next_sibling() const {
  return native_ && type() != Type::kAttribute ? XmlNode(backend::NextSibling(*native_))
                                               : XmlNode();
}

XmlNodeList XmlNode::children() const {
  XmlNodeList nodes;
  // The list is complete before the caller sees it, so the nodes in it can be removed while going
  // through it, as RemoveChildren does.
  for (XmlNode child = first_child(); child; child = child.next_sibling()) nodes.push_back(child);
  return nodes;
}

XmlNodeList XmlNode::Select(StringView xpath) const {
  return native_ ? backend::Select(*native_, xpath) : XmlNodeList();
}

XmlNode XmlNode::SelectFirst(StringView xpath) const {
  const XmlNodeList nodes = Select(xpath);
  return nodes.empty() ? XmlNode() : nodes.front();
}

bool XmlNode::SetAttribute(StringView name, StringView value) const {
  return is_element() && syntax::IsName(name) &&
         backend::SetAttribute(*native_, name, UpToZero(value));
}

bool XmlNode::SetText(StringView text) const {
  if (!is_element()) return false;
  // The old children go first. Empty text then leaves the element with no children instead of an
  // empty text node.
  RemoveChildren();
  return UpToZero(text).empty() || AppendChild(CreateNode(native_, Type::kText, {}, text));
}

bool XmlNode::AppendChild(const XmlNode& child) const {
  // CanAppend comes first because it also rules out null nodes, which makes both dereferences
  // valid. Insert then refuses a child of another document.
  return CanAppend(*this, child) &&
         backend::Insert(*native_, *child.native_, backend::Place::kLast);
}

bool XmlNode::RemoveChild(const XmlNode& child) const {
  // Having a parent proves that the child is neither null nor detached; whether that parent is
  // this node is left to the backend.
  return native_ && child.parent() && backend::Remove(*native_, *child.native_);
}

void XmlNode::RemoveChildren() const {
  for (const XmlNode& child : children()) RemoveChild(child);
}

XmlNode XmlNode::AppendElement(StringView name) const {
  const XmlNode element = CreateNamedElement(native_, name);
  // A refused name gives a null element, which AppendChild turns down as kNone.
  return AppendChild(element) ? element : XmlNode();
}

XmlDocument XmlDocument::Create() { return XmlDocument(backend::CreateDocument()); }

XmlDocument XmlDocument::Parse(StringView text) {
  text = UpToZero(text);
  const auto body = syntax::BodyOf(text);
  // The parser gets the body without its declaration. The text is already decoded, so the encoding
  // named there no longer applies.
  const backend::Handle document = body ? backend::Parse(*body) : nullptr;
  if (!document) return {};
  DropBlankText(XmlNode(document));
  if (const auto data = syntax::FindDeclaration(text)) {
    const auto declaration =
        backend::CreateNode(*document, Type::kProcessingInstruction, kDeclarationName, *data);
    // Goes to the backend directly, because CanAppend accepts a declaration in an empty document
    // alone and this one already has its content.
    if (!declaration || !backend::Insert(*document, *declaration, backend::Place::kFirst))
      return {};
  }
  return XmlDocument(document);
}

XmlDocument XmlDocument::Load(StringView path) {
  const auto bytes = ReadWholeFile(String(path));
  const auto text = bytes ? DecodeFile(*bytes) : std::nullopt;
  return text ? Parse(*text) : XmlDocument();
}

bool XmlDocument::Save(StringView path) const {
  if (!native_ || path.empty()) return false;
  const String declaration = IsDeclaration(first_child()) ? first_child().text() : String();
  // A view into `declaration`, which must therefore live until the last use of `encoding`.
  const StringView encoding = syntax::EncodingOf(declaration);
  const bool wide = EqualsIgnoreCase(encoding, kUtf16);
  // The encoding stays in the declaration just when it names what is written. For ISO-8859-1 it is
  // dropped and the file becomes UTF-8; without any declaration the file is UTF-8 too.
  const String markup = Writer(wide || EqualsIgnoreCase(encoding, QVTEXT("UTF-8"))).Write(*this);
  return ReplaceWholeFile(String(path), wide ? EncodeUtf16(markup) : ToUtf8(markup));
}

XmlNode XmlDocument::root() const { return FirstElement(*this); }

XmlNode XmlDocument::CreateElement(StringView name) const {
  return CreateNamedElement(native_, name);
}

XmlNode XmlDocument::CreateText(StringView text) const {
  return CreateNode(native_, Type::kText, {}, text);
}

XmlNode XmlDocument::CreateComment(StringView text) const {
  // XML forbids "--" inside a comment, and a final '-' would run into the closing mark: "a-" would
  // be written as <!--a--->.
  if (!syntax::IsWritable(text) || text.find(QVTEXT("--")) != text.npos || text.ends_with('-')) {
    return {};
  }
  return CreateNode(native_, Type::kComment, {}, text);
}

XmlNode XmlDocument::CreateProcessingInstruction(StringView target, StringView data) const {
  if (!syntax::IsName(target) || !syntax::IsWritable(data) ||
      data.find(QVTEXT("?>")) != data.npos) {
    return {};
  }
  return CreateNode(native_, Type::kProcessingInstruction, target, data);
}

XmlNode XmlDocument::Copy(const XmlNode& node, bool with_children) const {
  if (!with_children) return CopyAlone(native_, node);
  XmlNode top;
  // Copies of the ancestors still being filled. It moves in step with Walk's own stack: pushed
  // when a node has children, popped when Walk leaves it.
  XmlNodeList open;
  bool whole = true;
  const auto enter = [&](const XmlNode& source, bool has_children) {
    const XmlNode copy = CopyAlone(native_, source);
    // True for the top node alone, since everything below it is entered while its parent's copy is
    // on the stack.
    if (open.empty()) {
      top = copy;
    } else if (!open.back().AppendChild(copy)) {
      // The walk goes on so that pushes and pops still match, and the partial copy is dropped at
      // the end. A document as `node` has no copy of its own, so its children fail here and the
      // result is null.
      whole = false;
    }
    if (has_children) open.push_back(copy);
  };
  Walk(node, enter, [&](const XmlNode&) { open.pop_back(); });
  return whole ? top : XmlNode();
}

}  // namespace qvapi
