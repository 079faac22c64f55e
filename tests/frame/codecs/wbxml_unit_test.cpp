#include "frame/codecs/wbxml.h"

#include <gtest/gtest.h>

#include "tests/frame/codecs/hex.h"

namespace qvapi {
namespace {

using qvtest::Hex;

enum Tables { kWithoutTables, kWithTables };

const std::string kHeader = "03 01 6A 00 ";
const std::string kBookmark = kHeader +
                              "45 C6 7F 01 87 15 11 03 'Home' 00 01 87 17 11 03 'x' 00 01 "
                              "87 10 03 'ICON' 00 11 03 00 01 01 01";

XmlDocument Xml(const std::string& text) { return XmlDocument::Parse(FromUtf8(text)); }

Bytes Encode(const std::string& xml, Tables tables = kWithTables) {
  CWBXMLEncoder encoder;
  if (tables) encoder.Reset();
  encoder.SetDocument(Xml(xml));
  EXPECT_EQ(encoder.Encode(), QV_OK) << xml;
  return {encoder.GetOutput().begin(), encoder.GetOutput().end()};
}

QVRESULT Decode(const Bytes& bytes, XmlDocument& document, Tables tables = kWithTables) {
  CWBXMLDecoder decoder;
  decoder.SetInput(bytes);
  if (tables) decoder.Reset();
  const QVRESULT result = decoder.Parse();
  EXPECT_EQ(decoder.GetDocument(document), result);
  EXPECT_EQ(static_cast<bool>(document), result == QV_OK);
  return result;
}

void ExpectDecoded(const std::string& bytes, const std::string& xml, Tables tables = kWithTables) {
  XmlDocument document;
  ASSERT_EQ(Decode(Hex(bytes), document, tables), QV_OK) << bytes;
  EXPECT_EQ(ToUtf8(document.root().xml()), ToUtf8(Xml(xml).root().xml()));
}

TEST(WbxmlTest, DocumentsGoBothWays) {
  const struct {
    std::string xml, bytes;
    Tables tables = kWithTables;
  } kCases[] = {
      {"<CHARACTERISTIC-LIST><CHARACTERISTIC TYPE='BOOKMARK'><PARM NAME='NAME' VALUE='Home'/>"
       "<PARM NAME='URL' VALUE='x'/><PARM NAME='ICON' VALUE=''/></CHARACTERISTIC>"
       "</CHARACTERISTIC-LIST>",
       kBookmark},
      {"<PARM NAME='NAME' VALUE='Manual'/>", kHeader + "87 15 11 03 'Manual' 00 01"},
      {"<PARM NAME='NAME' VALUE='MANUAL'/>", kHeader + "87 15 65 01"},
      {"<PARM>Ж</PARM>", kHeader + "47 03 D0 96 00 01"},
      {"<PARM b='1'><b/></PARM>", "03 01 6A 07 'PARM' 00 'b' 00 C4 00 04 05 03 '1' 00 01 04 05 01",
       kWithoutTables},
      {"<" + std::string(130, 'a') + "><b/></" + std::string(130, 'a') + ">",
       "03 01 6A 81 05 '" + std::string(130, 'a') + "' 00 'b' 00 44 00 04 81 03 01"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Encode(c.xml, c.tables), Hex(c.bytes)) << c.xml;
    ExpectDecoded(c.bytes, c.xml, c.tables);
  }
  EXPECT_EQ(Encode("<parm name='url'/>"), Hex(kHeader + "87 17 01"));
}

TEST(WbxmlTest, WhatHasNoKnownNameIsDroppedWithAllThatItHolds) {
  ExpectDecoded(kHeader + "45 7F 07 01 87 05 03 'v' 00 10 01 01 FF",
                "<CHARACTERISTIC-LIST><PARM NAME=''/></CHARACTERISTIC-LIST>");
  ExpectDecoded("03 04 6A 04 'AB' 00 'C' C4 00 11 04 03 01 04 01 43 'D' 00 01 01",
                "<AB VALUE='C'><D/></AB>");
}

TEST(WbxmlTest, CharacterThatXmlTextForbidsLosesNothing) {
  XmlDocument document;
  ASSERT_EQ(Decode(Hex(kHeader + "87 11 03 'a' 02 'b' 00 01"), document), QV_OK);
  EXPECT_EQ(ToUtf8(*document.root().attribute(QVTEXT("VALUE"))), "a\2b");
}

TEST(WbxmlTest, DamagedInputGivesItsCodeAndNoDocument) {
  XmlDocument document;
  for (Bytes cut = Hex(kBookmark); !cut.empty();) {
    cut.pop_back();
    EXPECT_EQ(Decode(cut, document), QV_ERR_BAD_FILE_FORMAT) << cut.size();
  }
  Bytes deep = Hex(kHeader);
  deep.insert(deep.end(), 100'000, 0x46);
  EXPECT_EQ(Decode(deep, document), QV_ERR_BAD_FILE_FORMAT);
  EXPECT_EQ(Decode(Hex("03 01 6A 8F FF FF FF 7F 05"), document), QV_ERR_BAD_FILE_FORMAT);
  EXPECT_EQ(Decode(Hex(kHeader + "3F"), document), QV_ERR_NOT_FOUND);
  EXPECT_EQ(Decode(Hex(kHeader + "43 'A' 00 05 01"), document, kWithoutTables), QV_ERR_NOT_FOUND);
  EXPECT_EQ(Decode(Hex(kHeader + "03 '<' 00"), document), QV_ERR_FAILED);

  std::string swollen = "03 01 6A C0 00 '" + std::string(8192, 'a') + "' 45";
  for (int i = 0; i < 1000; ++i) swollen += " 87 11 04 00 01";
  EXPECT_EQ(Decode(Hex(swollen + " 01"), document), QV_ERR_BAD_FILE_FORMAT);
}

TEST(WbxmlTest, AttributesOfOneElementAreLimited) {
  std::string element = kHeader + "87";
  for (unsigned i = 0; i < CWBXMLDecoder::kMaxAttributes; ++i) {
    element += " 03 'a" + std::to_string(i) + "' 00 03 00";
  }
  XmlDocument document;
  ASSERT_EQ(Decode(Hex(element + " 01"), document), QV_OK);
  EXPECT_EQ(document.root().attributes().size(), CWBXMLDecoder::kMaxAttributes);
  EXPECT_EQ(Decode(Hex(element + " 17 01"), document), QV_ERR_BAD_FILE_FORMAT);
}

TEST(WbxmlTest, NothingToWorkOnIsRefused) {
  XmlDocument document;
  EXPECT_EQ(CWBXMLDecoder().GetDocument(document), QV_ERR_FAILED);
  EXPECT_EQ(CWBXMLDecoder().Parse(), QV_ERR_NOT_INITIALIZED);
  CWBXMLEncoder encoder;
  EXPECT_EQ(encoder.Encode(), QV_ERR_NOT_INITIALIZED);
  encoder.SetDocument(XmlDocument::Create());
  EXPECT_EQ(encoder.Encode(), QV_ERR_FAILED);
}

}  // namespace
}  // namespace qvapi
