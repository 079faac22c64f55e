// What only our own COM and XML layers promise, or only they can be made to show.

#include "platform/posix/testing.h"
#include "platform/xml.h"
#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

using qvapi::XmlDocument;

class ComAndXmlOnLinux : public Win32Test {};

TEST_F(ComAndXmlOnLinux, AForeignOrRepeatedReleaseDoesNothing) {
  const BSTR text = SysAllocString(u"text");
  CoTaskMemFree(text);
  SysFreeString(text + 1);
  EXPECT_EQ(SysStringLen(text), 4u);
  SysFreeString(text);
  SysFreeString(text);
}

TEST_F(ComAndXmlOnLinux, AFullDiskLeavesTheOldDocumentWhole) {
  Put("a.xml", "<old/>");
  qvapi::posix::FillDiskAfter(3);
  EXPECT_FALSE(XmlDocument::Parse(u"<new/>").Save(Path("a.xml")));
  EXPECT_EQ(Get("a.xml"), "<old/>");
  EXPECT_THAT(List("a.*"), testing::ElementsAre("a.xml"));
}

// Wine's MSXML hides these.
TEST_F(ComAndXmlOnLinux, NamespaceDeclarationsAreAttributes) {
  constexpr WCHAR kText[] = uR"(<a xmlns="urn:a" xmlns:p="urn:p" p:k="v"><p:b/></a>)";
  const qvapi::XmlNode root = XmlDocument::Parse(kText).root();
  EXPECT_TRUE(root.attribute(u"p:k") == u"v");
  EXPECT_TRUE(root.xml() == kText);
}

// Wine's MSXML lets this through.
TEST_F(ComAndXmlOnLinux, ANodeCannotMoveBelowItself) {
  const qvapi::XmlNode root = XmlDocument::Parse(u"<a><b/></a>").root();
  EXPECT_FALSE(root.AppendChild(root));
  EXPECT_FALSE(root.first_child().AppendChild(root));
}

}  // namespace
}  // namespace qvtest
