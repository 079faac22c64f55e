// The contacts and calendar capability documents, and the names under which they are cached.
#include "content/core/capability/builder.h"
#include "content/core/capability/cache.h"
#include "platform/xml.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;

CapabilityDeviceParams Device(DWORD type, DWORD platform, DWORD version = 43) {
  CapabilityDeviceParams device;
  device.device_type = type;
  device.platform_value = platform;
  device.client_version = version;
  if (type == VEXU_DEVICE_KEL) device.store_format = StoreFormat::kFeaturePhone;
  return device;
}

CapabilityDeviceParams Kel(DWORD version = 43) { return Device(VEXU_DEVICE_KEL, 600, version); }
CapabilityDeviceParams List(DWORD platform, DWORD version = 43) {
  return Device(VEXU_DEVICE_MAV_LIST, platform, version);
}
CapabilityDeviceParams Secure(DWORD platform, DWORD version = 43) {
  return Device(VEXU_DEVICE_MAV_SECURE, platform, version);
}

// The texts of the selected nodes, with "-" for an empty one. Of an applies_to, its value and time
// format.
std::string Select(const String& document, std::string_view xpath) {
  std::string texts;
  for (const XmlNode& node : XmlDocument::Parse(document).Select(FromUtf8(xpath))) {
    String text = node.text();
    if (node.name() == QVTEXT("applies_to")) {
      text = *node.attribute(QVTEXT("value")) +
             node.attribute(QVTEXT("time_format")).value_or(String());
    }
    texts += (texts.empty() ? "" : " ") + (text.empty() ? "-" : ToUtf8(text));
  }
  return texts;
}

TEST(ContactsCapabilityTest, FollowsThePhoneAndItsStore) {
  CContentCapabilityBase capability;
  capability.AddContactField(4, CA_FIELD_SUB_TYPE_GENDER, 9);
  capability.AddContactField(3, CA_FIELD_SUB_TYPE_POSTAL_PRIVATE, 9);
  capability.AddContactField(3, kUndividedPostalAddress, 40);
  capability.AddContactField(1, CA_FIELD_SUB_TYPE_PICTURE, 9);
  capability.AddContactField(1, CA_FIELD_SUB_TYPE_MN, 0);
  CapabilityDeviceParams kel_as_smartphone = Kel();
  kel_as_smartphone.store_format = StoreFormat::kSmartphone;

  const struct {
    CapabilityDeviceParams device;
    std::string_view xpath, expected;
  } cases[] = {
      {Kel(), "//empty_item_allowed | //max_field_count", "false - 5 5 -"},
      {Secure(300), "//empty_item_allowed | //max_field_count", "true - - - -"},
      {Kel(), "//field_type[@value=1]/@ID", "CA_FIELD_TYPE_CONTACT_PI"},
      {Kel(), "//sub_type/@value", "10 3 258 256 521"},
      {Kel(), "//sub_type[@ID='CA_FIELD_SUB_TYPE_MN']/*", "-"},
      {Kel(), "//sub_type[@ID='CA_FIELD_SUB_TYPE_POSTAL']/*[@value=1002]", "40"},
      {Kel(), "//sub_type[@value=521]/*/@value | //sub_type[@value=521]/max_length", "1 2 3"},
      {Kel(), "//sub_type[@value=258]/*", "50 50 50 50 50 20"},
      {Secure(300), "//sub_type[@value=258]/*", "20 50 50 50 50 20 50"},
      {List(12), "//sub_type[@value=258]/*", "256 256 256 256 256 256 256"},
      {Kel(), "//sub_type[@value=10]/*", "false -"},
      {kel_as_smartphone, "//sub_type[@value=10]/*", "true 15000"},
      {List(20), "//sub_type[@value=10]/*", "true 200000"},
  };
  for (const auto& [device, xpath, expected] : cases) {
    EXPECT_EQ(Select(capability.BuildContactsCapability(device), xpath), expected) << xpath;
  }
}

TEST(ContactsCapabilityTest, PropertiesGiveTheirFirstField) {
  EXPECT_EQ(LookupContactProperty(QVTEXT("tel;cell")).value().sub_type, CA_FIELD_SUB_TYPE_MOBILE);
  EXPECT_EQ(LookupContactProperty(QVTEXT("N")).value().sub_type, CA_FIELD_SUB_TYPE_NAME);
  EXPECT_EQ(LookupContactProperty(QVTEXT("X-JABBER")).value().field_type, 4u);
  EXPECT_FALSE(LookupContactProperty(QVTEXT("TEL;VOICE")));
}

TEST(CalendarCapabilityTest, FollowsThePhoneItsStoreAndTheClientVersion) {
  CContentCapabilityBase capability;
  EXPECT_TRUE(capability.BuildCalendarCapability(Kel(), false).empty());
  for (const DWORD item_type : {1, 3, 7, 8})
    capability.AddItemType(item_type, item_type == 7 ? 30 : 0);
  for (const DWORD field : {768, 769, 770, 773, 516, 771})
    capability.AddItemTypeField(1, field, 160);
  capability.AddItemTypeField(3, 768, 80);
  capability.AddItemTypeField(4, 772, 0);
  CapabilityDeviceParams kel_with_todo_data = Kel();
  kel_with_todo_data.todo_item_data = true;

  constexpr char kIntervals[] = "//interval_max_value | //recurrency_exception_allowed";
  constexpr char kVersioned[] =
      "//calendar_folder_depth | //item_type[1]/open_ended_support | "
      "//recurrency_exception_allowed";
  constexpr char kRuleTime[] = "//*[@ID='RULE_DATE_TIME']/*";
  const struct {
    CapabilityDeviceParams device;
    bool extended;
    std::string_view xpath, expected;
  } cases[] = {
      {Kel(), false, kIntervals, "1 2 1 1 false"},
      {Kel(), true, kIntervals, "365 52 12 1 true"},
      {Secure(520), true, kIntervals, "365 52 12 5 true"},
      {Secure(520, 39), true, kVersioned, ""},
      {Secure(520, 40), true, kVersioned, "true"},
      {Secure(520, 41), true, kVersioned, "unlimited true"},
      {Secure(519), false, kVersioned, "false false"},
      {Kel(), true, "//recurrency_allowed", "true false false false"},
      {List(11), true, "//item_type/*", "true false true false true true false false"},
      {Kel(), false, "//field_data/*/@value", "768 769 770 773 771 516"},
      {Kel(), false, "//field_data/*[@value=768]/*", "160 false 1 2 5 3 4 7 8"},
      {Secure(520), false, "//field_data/*[@value=769]/*", "256 true 1 4"},
      {Secure(519), false, "//field_data/*[@value=769]/*", "160 true 1"},
      {kel_with_todo_data, false, "//field_data/*[@value=770]/*", "160 false 2 3 8 160 true 7"},
      {List(20), false, "//field_data/*[@value=516]/*", "true 1 3 4 7 - - -"},
      {Kel(), false, "//*[@ID='ALARM_DATE_TIME']/*", "1utc 2utc 5utc 3utc 4utc 7utc 8utc"},
      {List(10), false, "//*[@ID='ALARM_DATE_TIME']/*", "1utc 3utc 4utc 7local 8utc"},
      {List(10), false, "//*[@ID='START_TIME']/*", "1utc"},
      {List(11), false, "//*[@ID='END_TIME']/*", "1utc 7utc"},
      {Kel(39), true, kRuleTime, "1 2 5 4"},
      {List(11), true, kRuleTime, "1utc 3local 4local 7utc"},
      {Secure(310), true, kRuleTime, "1utc 3utc 4utc 7local"},
      {Kel(), true, "//recurrence_by_day", "false true false false"},
      {List(10), true, "//recurrence_by_position", "false false false false"},
      {Secure(520), true, "//recurrency_info/*[@value=4]/*", "1 4 3 7 5 true true false"},
      {Kel(), false, "//max_item_count/*", "unlimited 1 2 5 4 3 8 30 7"},
      {Kel(), false, "//recurrency_info/text()",
       "<!-- The minimum possible interval value is 1 -->"},
  };
  for (const auto& [device, extended, xpath, expected] : cases) {
    EXPECT_EQ(Select(capability.BuildCalendarCapability(device, extended), xpath), expected)
        << xpath;
  }
}

using CalendarItemTypesTest = PhoneTest;

TEST_F(CalendarItemTypesTest, ComeFromThePhonesProperties) {
  MakePhone("mav-secure",
            {{"property.DMO_EveSupported", "0"}, {"property.DMO_AnnSupported", std::nullopt}});
  const ConnectivityUse connectivity;
  CContentCapabilityBase capability;
  capability.ReadCalendarItemTypes(kDeviceId);
  EXPECT_EQ(Select(capability.BuildCalendarCapability(Secure(520), false), "//item_type/@value"),
            "1 7");

  phone().Set({{"properties_refused", 1}});
  EXPECT_TRUE(Failed(Guard([&] { capability.ReadCalendarItemTypes(kDeviceId); })));
}

TEST(CapabilityFileNameTest, TellsContentVersionAndDevice) {
  using enum CachedDocument;
  const std::tuple<CachedDocument, CapabilityDeviceParams, std::string> cases[] = {
      {kSmartphoneContacts, List(20), "HLVX_ContactsContCapability_43_11.xml"},
      {kCombinedContacts, List(19), "HLVX_Contacts2ContCapability_43_15.xml"},
      {kFeaturePhoneContacts, Kel(0), "HLVX_PhoneBookContCapability_10.xml"},
      {kSmartphoneCalendar, List(10), "HLVX_CldrContCapability_43_18.xml"},
      {kSmartphoneCalendar, List(10, 42), "HLVX_CldrContCapability_42_15.xml"},
      {kSmartphoneCalendar, Secure(520), "HLVX_CldrContCapability_43_15.xml"},
      {kSmartphoneCalendar, Secure(519), "HLVX_CldrContCapability_43_14.xml"},
      {kSmartphoneCalendar, Secure(520, 42), "HLVX_CldrContCapability_42_12.xml"},
      {kFeaturePhoneCalendar, Kel(), "HLVX_CldrContCapability_43_12.xml"},
      {kFeaturePhoneCalendar, Kel(35), "HLVX_CldrContCapability_35_11.xml"},
      {kNotes, Kel(), "HLVX_NotesContCapability_43_10.xml"},
      {kBookmarks, Kel(), "HLVX_BookmarkContCapability_43_10.xml"},
  };
  for (const auto& [document, device, name] : cases) {
    EXPECT_EQ(ToUtf8(CapabilityFileName(document, device)), name);
  }
}

}  // namespace
}  // namespace qvtest
