#include "platform/xml.h"

#include <thread>

#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;
using namespace std::string_literals;
using testing::ElementsAre;

class Xml : public Win32Test {};

XmlDocument Parse(std::string_view text) { return XmlDocument::Parse(FromUtf8(text)); }
std::string Markup(const XmlNode& node) { return ToUtf8(node.xml()); }

std::vector<std::string> Each(const XmlNodeList& nodes, String (XmlNode::*property)() const) {
  std::vector<std::string> texts;
  for (const XmlNode& node : nodes) texts.push_back(ToUtf8((node.*property)()));
  return texts;
}

TEST_F(Xml, KeepsAllButBlankTextAndTheDocumentType) {
  const XmlDocument document = Parse(
      "<?xml version='1.0' encoding='UTF-16'?>\n<!--first-->\n"
      "<!DOCTYPE a SYSTEM 'a>.dtd' [<!-- ]> ' --><!ENTITY e ']>'>]>\n"
      "<a z='1' b='&lt;'>\n  <b> x &amp; <i>é</i> </b>\n  <!--c--><![CDATA[<]]><?p "
      "d?><e></e>\n</a>");
  EXPECT_EQ(
      Markup(document),
      "<?xml version=\"1.0\"?>\r\n<!--first-->\r\n<a z=\"1\" b=\"&lt;\"><b> x &amp; <i>é</i></b>"
      "<!--c--><![CDATA[<]]><?p d?><e/></a>\r\n");
  EXPECT_THAT(Each(document.children(), &XmlNode::name), ElementsAre("xml", "#comment", "a"));
  EXPECT_THAT(Each(document.root().children(), &XmlNode::text),
              ElementsAre("x & é", "c", "<", "d", ""));
  EXPECT_EQ(document.root().parent().type(), XmlNodeType::kDocument);
  EXPECT_FALSE(document.root().attribute(QVTEXT("Z")));
}

TEST_F(Xml, RefusesWhatIsMalformedOrDangerous) {
  Put("secret.txt", "secret");
  const std::string doctype =
      "<!DOCTYPE a [<!ENTITY e SYSTEM '" + ToUtf8(Path("secret.txt")) + "'>]>";
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<a>";
  for (int i = 0; i < 100'000; ++i) deep += "</a>";
  for (const std::string& text :
       {""s, "text"s, "<a>"s, "<a/><b/>"s, "<a b=1/>"s, "<?xml version='1.0'?>"s, "<!DOCTYPE a ['"s,
        "<?xml version='1.0'?><?xml version='1.0'?><a/>"s, doctype + "<a>&e;</a>",
        "<!DOCTYPE a>" + doctype + "<a>&e;</a>", deep}) {
    EXPECT_FALSE(Parse(text)) << text.substr(0, 80);
  }
}

TEST_F(Xml, SelectsByXPath) {
  const XmlDocument document =
      Parse("<?xml version='1.0'?><r><i A='v'>1</i><i A='w'><C>v</C></i><g><i A='v'>3</i></g></r>");
  const auto select = [](const XmlNode& from, std::string_view xpath) {
    return Each(from.Select(FromUtf8(xpath)), &XmlNode::text);
  };
  EXPECT_THAT(select(document, "/r/i"), ElementsAre("1", "v"));
  EXPECT_THAT(select(document, "//i[@A='v']"), ElementsAre("1", "3"));
  EXPECT_THAT(select(document, "r/i[C=\"v\"]/@A"), ElementsAre("w"));
  EXPECT_THAT(select(document.SelectFirst(QVTEXT("/r/g")), "i"), ElementsAre("3"));
  EXPECT_THAT(select(document, "/r/["), ElementsAre());
  EXPECT_THAT(select(document.SelectFirst(QVTEXT("/none")), "i"), ElementsAre());
}

TEST_F(Xml, NodesMoveAndOutliveTheirPlace) {
  XmlNode kept;
  {
    const XmlNode root = Parse("<r><a><x/></a><b/><c/></r>").root();
    const XmlNodeList nodes = root.children();
    EXPECT_TRUE(nodes[1].AppendChild(nodes[0]));
    EXPECT_FALSE(root.RemoveChild(nodes[0]));
    EXPECT_TRUE(root.RemoveChild(nodes[2]));
    EXPECT_TRUE(nodes[0].AppendChild(nodes[2]));
    EXPECT_EQ(Markup(root), "<r><b><a><x/><c/></a></b></r>");
    root.RemoveChildren();
    EXPECT_EQ(Markup(root), "<r/>");
    kept = nodes[0];
  }
  EXPECT_EQ(Markup(kept), "<a><x/><c/></a>");
}

TEST_F(Xml, ABuiltDocumentStaysWellFormed) {
  const XmlDocument document = XmlDocument::Create();
  const XmlNode root = document.AppendElement(QVTEXT("r"));
  EXPECT_FALSE(document.AppendElement(QVTEXT("second")));
  EXPECT_FALSE(document.AppendChild(document.CreateText(QVTEXT("text"))));
  EXPECT_FALSE(document.AppendChild(
      document.CreateProcessingInstruction(QVTEXT("xml"), QVTEXT("version='1.0'"))));
  EXPECT_FALSE(root.AppendElement(QVTEXT("a b")));
  EXPECT_FALSE(root.SetAttribute(QVTEXT("1"), QVTEXT("")));
  EXPECT_FALSE(document.CreateComment(QVTEXT("a--b")));

  const XmlNode foreign = Parse("<f k='v'><g>t</g><h/></f>").root();
  EXPECT_FALSE(root.AppendChild(foreign));
  EXPECT_TRUE(root.AppendChild(document.Copy(foreign, true)));
  EXPECT_TRUE(root.AppendChild(document.Copy(foreign, false)));
  EXPECT_TRUE(root.AppendChild(document.CreateComment(QVTEXT("c"))));
  EXPECT_EQ(Markup(root), "<r><f k=\"v\"><g>t</g><h/></f><f k=\"v\"/><!--c--></r>");
}

TEST_F(Xml, AnyValueSurvivesAFile) {
  const String value = FromUtf8("<a&amp;b> & \"'\t\r\n]]> é€😀");
  const XmlDocument document = XmlDocument::Create();
  const XmlNode root = document.AppendElement(QVTEXT("r"));
  root.SetAttribute(QVTEXT("z"), QVTEXT("old"));
  root.SetAttribute(QVTEXT("empty"), QVTEXT(""));
  root.SetAttribute(QVTEXT("odd"), QVTEXT("\x01"));
  root.SetAttribute(QVTEXT("z"), value);
  root.SetText(QVTEXT("old"));
  const String text = ReplaceAll(value, QVTEXT("\r"), {});  // MSXML may drop these from a text.
  root.SetText(text);
  ASSERT_TRUE(document.Save(Path("a.xml")));

  const XmlNode loaded = XmlDocument::Load(Path("a.xml")).root();
  const std::vector<XmlAttribute> expected = {
      {QVTEXT("z"), value}, {QVTEXT("empty"), {}}, {QVTEXT("odd"), QVTEXT("&#x0001;")}};
  EXPECT_TRUE(loaded.attributes() == expected) << Markup(loaded);
  EXPECT_TRUE(loaded.attribute(QVTEXT("empty")) == String());
  EXPECT_EQ(ToUtf8(loaded.text()), ToUtf8(text));
}

TEST_F(Xml, LoadsEachEncoding) {
  for (const std::string& bytes :
       {"<a>é</a>"s, "\xEF\xBB\xBF<a>é</a>"s, "\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0"s,
        "\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>"s,
        "<?xml version='1.0' encoding='iso-8859-1'?><a>\xE9</a>"s}) {
    Put("a.xml", bytes);
    EXPECT_EQ(ToUtf8(XmlDocument::Load(Path("a.xml")).text()), "é") << bytes;
  }
  Put("a.xml", "<a>\xE9</a>");
  EXPECT_FALSE(XmlDocument::Load(Path("a.xml")));
  EXPECT_FALSE(XmlDocument::Load(Path("absent.xml")));
}

TEST_F(Xml, SavesAsTheDeclarationSays) {
  const auto saved = [&](const std::string& encoding) {
    EXPECT_TRUE(Parse("<?xml version='1.0' encoding='" + encoding + "'?><é/>").Save(Path("a.xml")));
    return Get("a.xml");
  };
  EXPECT_EQ(saved("UTF-8"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<é/>\r\n");
  EXPECT_EQ(saved("ISO-8859-1"), "<?xml version=\"1.0\"?>\r\n<é/>\r\n");
  EXPECT_THAT(saved("utf-16"), testing::StartsWith("\xFF\xFE<\0?\0x\0"s));
  EXPECT_EQ(Markup(XmlDocument::Load(Path("a.xml")).root()), "<é/>");

  MakeFolder("folder.xml");
  EXPECT_FALSE(Parse("<a/>").Save(Path("folder.xml")));
  EXPECT_THAT(List("*.xml*"), testing::UnorderedElementsAre("a.xml", "folder.xml"));
}

TEST_F(Xml, StreamedWriterWritesWhatTheTreeSaves) {
  const String value = FromUtf8("<a&amp;b> & \"'\t\r\n é€😀\x01");
  const XmlDocument document = XmlDocument::Create();
  document.AppendChild(
      document.CreateProcessingInstruction(QVTEXT("xml"), QVTEXT("version='1.0'")));
  const XmlNode root = document.AppendElement(QVTEXT("r"));
  root.SetAttribute(QVTEXT("z"), value);
  root.SetAttribute(QVTEXT("empty"), QVTEXT(""));
  root.AppendElement(QVTEXT("e"));
  root.AppendElement(QVTEXT("f")).AppendElement(QVTEXT("g")).SetAttribute(QVTEXT("h"), QVTEXT("1"));
  ASSERT_TRUE(document.Save(Path("tree.xml")));

  XmlWriter writer(QVTEXT("version='1.0'"));
  writer.StartElement(QVTEXT("r"));
  writer.AddAttribute(QVTEXT("z"), value);
  writer.AddAttribute(QVTEXT("empty"), QVTEXT(""));
  writer.StartElement(QVTEXT("e"));
  writer.EndElement();
  writer.StartElement(QVTEXT("f"));
  writer.StartElement(QVTEXT("g"));
  writer.AddAttribute(QVTEXT("h"), QVTEXT("1"));
  writer.EndElement();
  writer.EndElement();
  writer.EndElement();
  ASSERT_TRUE(writer.Save(Path("stream.xml")));
  EXPECT_EQ(Get("stream.xml"), Get("tree.xml"));
  EXPECT_EQ(writer.Bytes(), Get("tree.xml"));
}

// Writes down what a streamed read meets, and stops where it is told to.
class Recorder : public XmlContentHandler {
 public:
  explicit Recorder(size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}

  bool StartElement(StringView name, std::span<const Attribute> attributes) override {
    std::string line = "<" + ToUtf8(name);
    for (const auto& [key, value] : attributes) line += " " + ToUtf8(key) + "=" + ToUtf8(value);
    return Add(line + ">");
  }
  bool EndElement() override { return Add("/"); }

  std::vector<std::string> events;

 private:
  bool Add(std::string event) {
    events.push_back(std::move(event));
    return events.size() < stop_after_;
  }

  size_t stop_after_;
};

std::vector<std::string> Stream(const std::string& bytes, size_t stop_after = SIZE_MAX) {
  Recorder recorder(stop_after);
  if (!ReadXml({reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()}, recorder))
    return {"failed"};
  return recorder.events;
}

TEST_F(Xml, StreamedReadMeetsTheElementsInOrder) {
  EXPECT_THAT(Stream("<?xml version='1.0'?>\n<!--c--><a x='1' y=\"&amp;#x263A;&lt;\"> t <b/>"
                     "<![CDATA[<]]><c><?p d?><d z=''/></c>\n</a>"),
              ElementsAre("<a x=1 y=&#x263A;<>", "<b>", "/", "<c>", "<d z=>", "/", "/", "/"));
  for (const std::string& bytes :
       {"<a v='é'/>"s, "\xEF\xBB\xBF<a v='é'/>"s, "\xFF\xFE<\0a\0 \0v\0=\0'\0\xE9\0'\0/\0>\0"s,
        "<?xml version='1.0' encoding='iso-8859-1'?><a v='\xE9'/>"s}) {
    EXPECT_THAT(Stream(bytes), ElementsAre("<a v=é>", "/")) << bytes;
  }
  EXPECT_THAT(Stream("<a><b/><c/></a>", 2), ElementsAre("failed"));
  Put("a.xml", "<a><b/></a>");
  Recorder recorder;
  EXPECT_TRUE(ReadXmlFile(Path("a.xml"), recorder));
  EXPECT_THAT(recorder.events, ElementsAre("<a>", "<b>", "/", "/"));
  EXPECT_FALSE(ReadXmlFile(Path("absent.xml"), recorder));
}

TEST_F(Xml, StreamedReadRefusesWhatIsMalformedOrDangerous) {
  Put("secret.txt", "secret");
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<a>";
  for (int i = 0; i < 100'000; ++i) deep += "</a>";
  for (const std::string& text :
       {""s, "text"s, "<a>"s, "<a/><b/>"s, "<a b=1/>"s, "<a>\xE9</a>"s, "<a>&e;</a>"s,
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + ToUtf8(Path("secret.txt")) + "'>]><a>&e;</a>",
        "<!DOCTYPE a><a/>"s, deep}) {
    EXPECT_THAT(Stream(text), ElementsAre("failed")) << text.substr(0, 80);
  }
}

TEST_F(Xml, ADocumentOutlivesItsThreadAndApartment) {
  XmlDocument document;
  std::thread([&] {
    CoInitialize(nullptr);
    document = Parse("<r><a/></r>");
    CoUninitialize();
  }).join();
  document.SelectFirst(QVTEXT("/r/a")).AppendElement(QVTEXT("b"));
  EXPECT_EQ(Markup(document.root()), "<r><a><b/></a></r>");
}

}  // namespace
}  // namespace qvtest
