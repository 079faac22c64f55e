// Reading a smartphone's device information, whose names some readers take in any case.
#include "content/mav/device_information.h"

#include <gtest/gtest.h>

#include <fstream>

#include "frame/exports/error.h"
#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

using Layout = DeviceInformation::Layout;
using Names = DeviceInformation::Names;

class DeviceInformationTest : public testing::Test {
 protected:
  // DeviceInformation takes a path, so the text goes through a file. Binary mode keeps the bytes
  // as given, and the temporary stream closes at the end of its statement, before the path is
  // handed out. A second call replaces the first text.
  String Write(const std::string& text) {
    const auto file = sandbox_.app_data() / "devinf.xml";
    std::ofstream(file, std::ios::binary) << text;
    return FromUtf8(file.string());
  }

  qvtest::Sandbox sandbox_;
};

TEST_F(DeviceInformationTest, NamesMayBeComparedInAnyCase) {
  // Tags are spelled in three ways here, the two properties differ from each other, and the
  // content type is in capitals. An exact reader must not find the type that is asked for in small
  // letters.
  const String path = Write(
      "<devinf><DATASTORE><ctcap><CtType>TEXT/X-VCALENDAR</CtType>"
      "<property><propname>SUMMARY</propname><maxsize>40</maxsize></property>"
      "<Property><PropName>LOCATION</PropName><MaxSize>30</MaxSize></Property>"
      "</ctcap></DATASTORE></devinf>");
  const DeviceInformation exact(path);
  EXPECT_FALSE(exact.Describes(Layout::kNested, QVTEXT("text/x-vcalendar")));

  const DeviceInformation any_case(path, Names::kAnyAsciiCase);
  EXPECT_TRUE(any_case.Describes(Layout::kNested, QVTEXT("text/x-vcalendar")));
  // The layout is a separate matter from the case of the names: this document nests its properties
  // in a CTCap, so the flat layout finds nothing, and reading with it ends in
  // QV_ERR_NOT_SUPPORTED.
  EXPECT_FALSE(any_case.Describes(Layout::kFlat, QVTEXT("text/x-vcalendar")));
  const DeviceProperties properties =
      any_case.ReadProperties(Layout::kNested, QVTEXT("text/x-vcalendar"));
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties[0].name, QVTEXT("SUMMARY"));
  EXPECT_EQ(properties[0].max_size, 40u);
  EXPECT_EQ(properties[1].max_size, 30u);
  EXPECT_EQ(Guard([&] { any_case.ReadProperties(Layout::kFlat, QVTEXT("text/x-vcalendar")); }),
            QV_ERR_NOT_SUPPORTED);
}

TEST_F(DeviceInformationTest, EveryDataStoreIsReadInTheDocumentsOrder) {
  const String path = Write(
      "<DevInf><DataStore><CTCap><CTType>text/x-vcard</CTType>"
      "<Property><PropName>N</PropName></Property></CTCap></DataStore>"
      "<DataStore><CTCap><CTType>text/x-vcalendar</CTType>"
      "<Property><PropName>TEL</PropName><PropParam><ParamName>TYPE</ParamName>"
      "<ValEnum>CELL</ValEnum></PropParam></Property></CTCap></DataStore></DevInf>");
  // Both ways of comparing names have to give the same answers for a document in the usual
  // spelling.
  for (const Names names : {Names::kExact, Names::kAnyAsciiCase}) {
    // The first store describes the vCard type and the second does not, yet both are read: N comes
    // first and TEL after it.
    const DeviceProperties properties =
        DeviceInformation(path, names).ReadAllProperties(Layout::kNested, QVTEXT("text/x-vcard"));
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].name, QVTEXT("N"));
    EXPECT_EQ(properties[1].parameters, std::vector<String>{QVTEXT("CELL")});

    // Whichever content asks, its own data store is found where the phone put it, and comes first.
    const DeviceInformation information(path, names);
    EXPECT_TRUE(information.Describes(Layout::kNested, QVTEXT("text/x-vcalendar")));
    const DeviceProperties calendar =
        information.ReadProperties(Layout::kNested, QVTEXT("text/x-vcalendar"));
    ASSERT_EQ(calendar.size(), 1u);
    EXPECT_EQ(calendar[0].name, QVTEXT("TEL"));
    // Asked for the calendar type, the same call puts TEL first although its store is the second
    // one, while ReadProperties above gives that store's single property.
    EXPECT_EQ(information.ReadAllProperties(Layout::kNested, QVTEXT("text/x-vcalendar"))[0].name,
              QVTEXT("TEL"));
  }
}

}  // namespace
}  // namespace qvapi
