#include "frame/xml_parser.h"

#include <gmock/gmock.h>

#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

TEST(UnescapeXMLText, DecodesInPasses) {
  const std::pair<const char*, const char*> kCases[] = {
      {"", ""},
      {"&quot;&apos;&amp;&gt;&lt;", "\"'&><"},
      {"&amp;lt;&amp;#x0041;", "<A"},
      {"&amp;quot;&amp;amp;", "&quot;&amp;"},
      {"&#x263a;&#x0026;#x0041;", "☺&#x0041;"},
      {"&#x0041;&#xZZZZ;&#x0042;", "A&#xZZZZ;B"},
      {"&#x0041;&#x42;&#x0043;", "A&#x42;&#x0043;"},
      {"&#x0041", "&#x0041"},
      {"a&#x0000;b", "a"},
  };
  for (const auto& [text, decoded] : kCases) {
    EXPECT_EQ(ToUtf8(UnescapeXMLText(FromUtf8(text))), decoded) << text;
  }
}

TEST(XmlParser, DecodesASecondTimeUnlessToldNotTo) {
  const qvtest::Sandbox sandbox;
  CXMLParser parser;
  ASSERT_EQ(parser.Init(), QV_OK);
  EXPECT_EQ(parser.AddXMLDeclaration(), QV_OK);
  const XmlNode root = parser.CreateElement(QVTEXT("r"));
  EXPECT_EQ(parser.AddChildElement(root), QV_OK);
  EXPECT_EQ(CXMLParser::SetAttribute(root, QVTEXT("n"), QVTEXT("a&amp;b")), QV_OK);
  String text;
  EXPECT_EQ(parser.GetXML(text), QV_OK);
  EXPECT_EQ(ToUtf8(text), "<?xml version=\"1.0\"?>\r\n<r n=\"a&amp;amp;b\"/>\r\n");
  ASSERT_EQ(parser.Save(sandbox.Path("a.xml")), QV_OK);

  const auto reread = [&] {
    EXPECT_EQ(parser.LoadFile(sandbox.Path("a.xml")), QV_OK);
    EXPECT_EQ(parser.GetAttribute(parser.document().root(), QVTEXT("n"), text), QV_OK);
    return ToUtf8(text);
  };
  EXPECT_EQ(reread(), "a&b");
  parser.set_second_decoding(false);
  EXPECT_EQ(reread(), "a&amp;b");
  parser.Attach(XmlDocument::Create());
  EXPECT_EQ(reread(), "a&b");

  EXPECT_EQ(parser.Save({}), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(parser.Save(sandbox.Path("absent/a.xml")), QV_ERR_FAILED);
}

TEST(XmlParser, AFailedLoadLeavesNoDocument) {
  constexpr BYTE kTerminated[] = "\xEF\xBB\xBF<a/>";
  constexpr BYTE kNoText[] = {0};
  CXMLParser parser;
  const auto fails_with = [&](QVRESULT code, auto load) {
    ASSERT_EQ(parser.LoadUTF8(kTerminated), QV_OK);
    EXPECT_EQ(load(), code);
    XmlDocument document;
    EXPECT_EQ(parser.GetDocument(document), QV_ERR_NOT_INITIALIZED);
  };
  fails_with(QV_ERR_FILE_NOT_FOUND, [&] { return parser.LoadXML(QVTEXT("<a>")); });
  fails_with(QV_ERR_FILE_NOT_FOUND, [&] { return parser.LoadFile(QVTEXT("absent.xml")); });
  fails_with(QV_ERR_FILE_NOT_FOUND, [&] { return parser.LoadUTF8(kNoText); });
  fails_with(QV_ERR_INVALID_PARAMETER, [&] { return parser.LoadUTF8({}); });

  String text;
  EXPECT_EQ(parser.GetXML(text), QV_ERR_INVALID_POINTER);
  EXPECT_EQ(parser.AddXMLDeclaration(), QV_ERR_NOT_INITIALIZED);
  EXPECT_FALSE(parser.FindNode(QVTEXT("/a")));
}

TEST(XmlParser, FindsNodesAndReadsTheirTexts) {
  CXMLParser parser;
  ASSERT_EQ(parser.LoadXML(QVTEXT("<r><i>1</i><i n='x'>2</i><i n='A&amp;amp;B'>3</i><i n=''>4</i>"
                                  "<g><e/></g></r>")),
            QV_OK);
  const XmlNode root = parser.document().root();
  const struct {
    StringView attribute;
    std::optional<StringView> value;
    const char* found;
  } kSearches[] = {{{}, {}, "1"},
                   {QVTEXT("n"), {}, "2"},
                   {QVTEXT("n"), QVTEXT("a&b"), "3"},
                   {QVTEXT("n"), QVTEXT(""), "4"},
                   {QVTEXT("n"), QVTEXT("y"), ""}};
  for (const auto& [attribute, value, found] : kSearches) {
    EXPECT_EQ(ToUtf8(parser.Text(parser.FindNode(QVTEXT("/r/i"), attribute, value))), found);
    EXPECT_EQ(ToUtf8(parser.Text(parser.FindChildByAttribute(root, attribute, value))), found);
  }

  const XmlNode empty = parser.FindNodeByPath(root, QVTEXT("g/e"));
  EXPECT_FALSE(parser.FindNodeByPath(empty.parent(), QVTEXT("/e")));
  String text;
  EXPECT_EQ(parser.GetNodeText(empty, text), QV_ERR_NOT_FOUND);
  EXPECT_EQ(parser.GetNodeText({}, text), QV_ERR_INVALID_POINTER);
  EXPECT_EQ(parser.GetAttribute(empty, QVTEXT("n"), text), QV_ERR_FAILED);
  EXPECT_EQ(parser.GetNodeText(root, text), QV_OK);
  EXPECT_EQ(ToUtf8(text), "1234");
}

}  // namespace
}  // namespace qvapi
