// The bookmark files of feature phones, which phones and their users also write.
#include <gmock/gmock.h>

#include "content/kel/bookmarks/bookmark_file.h"
#include "frame/codecs/wbxml.h"

namespace qvapi {
namespace {

// The file of a bookmark document with these parameters, as names and values.
Bytes FileOf(std::vector<std::pair<String, std::optional<String>>> parameters,
             StringView type = QVTEXT("BOOKMARK")) {
  const XmlDocument document = XmlDocument::Create();
  const XmlNode bookmark =
      document.AppendElement(QVTEXT("CHARACTERISTIC-LIST")).AppendElement(QVTEXT("CHARACTERISTIC"));
  bookmark.SetAttribute(QVTEXT("TYPE"), type);
  for (const auto& [name, value] : parameters) {
    const XmlNode parameter = bookmark.AppendElement(QVTEXT("PARM"));
    parameter.SetAttribute(QVTEXT("NAME"), name);
    if (value) parameter.SetAttribute(QVTEXT("VALUE"), *value);
  }
  CWBXMLEncoder encoder;
  encoder.Reset();
  encoder.SetDocument(document);
  EXPECT_EQ(encoder.Encode(), QV_OK);
  return Bytes(encoder.GetOutput().begin(), encoder.GetOutput().end());
}

// "title|url", with "-" for a null text, or the failure.
std::string Decoded(ByteView file) {
  Owned<CA_DATA_BOOKMARK> bookmark;
  if (const QVRESULT result = DecodeBookmarkFile(file, bookmark); Failed(result)) {
    return ToUtf8(ToHex(result));
  }
  const auto text = [](BSTR value) { return value ? ToUtf8(value) : std::string("-"); };
  return text(bookmark->title) + "|" + text(bookmark->url);
}

TEST(BookmarkFile, WhatIsWrittenReadsBack) {
  const qvapi::Bstr title(QVTEXT("Café &amp; <bar>")), url(QVTEXT("http://a/?x=1&amp;y"));
  const CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE, title.get(), url.get()};
  EXPECT_EQ(Decoded(EncodeBookmarkFile(bookmark)), "Café &amp; <bar>|http://a/?x=1&amp;y");

  const CA_DATA_BOOKMARK untitled{CA_DATA_BOOKMARK_SIZE, nullptr, url.get()};
  EXPECT_EQ(Decoded(EncodeBookmarkFile(untitled)), "-|http://a/?x=1&amp;y");
}

TEST(BookmarkFile, AReaderTakesWhatTheDocumentSays) {
  const struct {
    Bytes file;
    std::string read;
  } kCases[] = {
      {FileOf({{QVTEXT("url"), QVTEXT("http://lower/")}}), "-|http://lower/"},
      {FileOf({{QVTEXT("URL"), QVTEXT("http://a/")}, {QVTEXT("Url"), QVTEXT("http://b/")}}),
       "-|http://b/"},
      {FileOf({{QVTEXT("ICON"), QVTEXT("x")}, {QVTEXT("NAME"), QVTEXT("T")}}), "T|-"},
      {FileOf({{QVTEXT("URL"), QVTEXT("http://a/")}}, QVTEXT("OTHER")), "-|-"},
      {{0x03, 0x01, 0x6A}, "80400009"},
  };
  for (const auto& test : kCases) EXPECT_EQ(Decoded(test.file), test.read);
}

TEST(BookmarkFile, FurtherFilesAreNumbered) {
  EXPECT_EQ(NumberedBookmarkFileName(0), QVTEXT("bm000.bmk"));
  EXPECT_EQ(NumberedBookmarkFileName(999), QVTEXT("bm999.bmk"));
  EXPECT_EQ(NumberedBookmarkFileName(1000), QVTEXT("bm1000.bmk"));
}

}  // namespace
}  // namespace qvapi
