/*
 * Compares what is read from a simulated phone with what its settings should lead to. Each test
 * makes a phone from a named profile, overrides some settings, reads it into a device object and
 * looks at the fields, the error code or the access table worked out from them. The simulator can
 * also make a single call fail and keeps a record of calls, which shows that failures come through
 * and that optional steps run only on request.
 */
#include "frame/device/device_info.h"

#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;
using qvsim::Settings;

class DeviceInfoTest : public PhoneTest {
 protected:
  // Each call reads a new phone.
  CDeviceHandler Read(std::string_view profile, const Settings& overrides = {}) {
    // Counting up first gives the phones of one test the ids 1, 2, 3 and so on, so no read meets
    // the phone of an earlier one.
    const qvsim::Phone& phone = MakePhone(profile, overrides, ToDecimal(++phones_));
    CDeviceHandler device;
    DWORD media = QV_MEDIA_ANY;
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(device.Read(media, phone.id(), false), QV_OK);
    return device;
  }

 private:
  unsigned phones_ = 0;
};

TEST_F(DeviceInfoTest, ChoosesTheMediumAndReleasesEverything) {
  struct Case {
    const char* phone_media;
    DWORD asked, left;
    QVRESULT result;
  };
  MakePhone("kel-files");
  // Asking for 1 leaves the choice to the read, which writes the medium it took back into `media`:
  // 16 from "2, 16", but 4 from "8, 4", so neither the order of the list nor the size of the
  // number decides. A request for 2, 3 or 4 comes back unchanged, also when it is refused. Without
  // any medium, 1 still turns into 8 although the read fails.
  for (const Case& c :
       {Case{"2, 16", 1, 16, QV_OK}, Case{"8, 4", 1, 4, QV_OK}, Case{"2, 16", 2, 2, QV_OK},
        Case{"2, 16", 3, 3, QV_ERR_INVALID_PARAMETER}, Case{"2, 16", 4, 4, QV_ERR_DEVICE_NOT_FOUND},
        Case{"", 1, 8, QV_ERR_DEVICE_NOT_FOUND}}) {
    SCOPED_TRACE(testing::Message() << c.phone_media << " asked " << c.asked);
    phone().Set({{"media", c.phone_media}});
    CHLVXDeviceInfo info;
    DWORD media = c.asked;
    EXPECT_EQ(info.Read(media, kDeviceId, true), c.result);
    EXPECT_EQ(media, c.left);
    EXPECT_EQ(info.connection_id, c.result == QV_OK ? phone().ConnectionId(c.left) : 0);
    EXPECT_THAT(qvsim::Outstanding(), testing::IsEmpty());
  }
}

TEST_F(DeviceInfoTest, FailuresLeaveTheObjectAndTheCountsAlone) {
  MakePhone("mav-secure");
  MakePhone("mav-secure", {{"device_type", 0x3000001}}, kOtherDeviceId);
  // One object goes through all the failing reads, so the last check shows that none of them left
  // a part of its result behind.
  CHLVXDeviceInfo info;
  DWORD media = QV_MEDIA_ANY;
  EXPECT_EQ(info.Read(media, kOtherDeviceId, false), QV_ERR_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(info.Read(media, QVTEXT("..\\unknown"), false), QV_ERR_DEVICE_NOT_FOUND);
  for (const char* call : {"VEXUInitDeviceManagement", "VEXUOpenDeviceManager", "VEXUGetDevice",
                           "VEXUGetDeviceInfo"}) {
    qvsim::On(call).Fail(QV_ERR_BUSY);
    EXPECT_EQ(info.Read(media, kDeviceId, false), QV_ERR_BUSY) << call;
  }
  EXPECT_TRUE(info.device_id.empty());
}

TEST_F(DeviceInfoTest, ProbesOnRequestAndIgnoresTheOutcome) {
  MakePhone("kel-files");
  CHLVXDeviceInfo info;
  DWORD media = QV_MEDIA_ANY;
  for (const bool probe : {false, true}) {
    EXPECT_EQ(info.Read(media, kDeviceId, probe), QV_OK);
    EXPECT_EQ(qvsim::Journal("VEXURefreshFileSystem").size(), probe ? 1u : 0u);
  }
  qvsim::On("VEXUOpenFileSystem").Fail(QV_ERR_BUSY);
  EXPECT_EQ(info.Read(media, kDeviceId, true), QV_OK);
  EXPECT_EQ(ToUtf8(info.type_code), "QK-53");
  EXPECT_EQ(ToUtf8(info.software_version), "V 05.30");
}

TEST_F(DeviceInfoTest, FeaturePhoneFolders) {
  // A folder the phone names gets two backslashes in front, and an empty one falls back to the
  // built-in path. Games shares its folder with Applications here, so it is reported as having
  // none.
  const CDeviceHandler own = Read("kel-files", {{"folder.Messages", R"(C:\inbox\)"},
                                                {"folder.Bookmarks", ""},
                                                {"folder.Applications", R"(C:\java\)"},
                                                {"folder.Games", R"(C:\java\)"}});
  EXPECT_EQ(ToUtf8(own.messages_folder), R"(\\C:\inbox\)");
  EXPECT_EQ(ToUtf8(own.bookmarks_folder), R"(\\C:\predefbookmarks\bookmarks\)");
  EXPECT_EQ(ToUtf8(own.games_folder), "");

  const CDeviceHandler silent = Read("kel-files", {{"properties_refused", 1}});
  EXPECT_EQ(ToUtf8(silent.system_drive), R"(\\C:\)");
  EXPECT_EQ(ToUtf8(silent.games_folder), R"(\\C:\predefjava\predefgames\)");
  EXPECT_TRUE(silent.notes_supported);
}

TEST_F(DeviceInfoTest, FeedsNeedALateEnoughPhone) {
  const Settings feeds = {{"property.DMO_RSSFeedsSupported", "1"}};
  EXPECT_TRUE(Read("mav-secure", feeds).rss_feeds_supported);
  EXPECT_FALSE(
      Read("mav-secure", feeds + Settings{{"property.0x106004", 1002}}).rss_feeds_supported);
  EXPECT_FALSE(Read("mav-secure").rss_feeds_supported);
}

TEST_F(DeviceInfoTest, AccessTable) {
  const Settings no_calendar = {{"property.BQAPI_CalendarServer", "B"}};
  const Settings no_notes = {{"property.DMO_NoteSupported", std::nullopt}};
  const Settings cdma =
      no_calendar + no_notes + Settings{{"property.BQAPI_CellularSystem", "CDMA"}};
  const Settings sms_only = {{"property.PB_Sync", "16"}};
  const Settings early = {{"device_type", VEXU_DEVICE_MAV_LIST}, {"platform_value", 15}};
  const Settings keyboard = {{"device_type", VEXU_DEVICE_MAV_KEYBOARD}};
  const Settings pen = {{"device_type", VEXU_DEVICE_MAV_PEN}};
  const Settings refused = {{"properties_refused", 1}};
  struct Case {
    const char* profile;
    Settings overrides;
    DWORD options;
    const char* codes;  // Word: SMS, MMS, contacts, bookmarks, calendar, notes, e-mail, groups.
  };
  // In the first row "1:10110100" reads as access word 1, then SMS 1, MMS 0, contacts 1, bookmarks
  // 1, calendar 0, notes 1, e-mail 0 and groups 0. The second row differs only in the option,
  // which turns calendar from 0 to 1.
  const Case cases[] = {
      {"kel-messages", no_calendar, 0, "1:10110100"},
      {"kel-messages", no_calendar, CA_OPEN_NEW_ACCESS, "1:10111100"},
      {"kel-files", no_notes, 0, "2:22121001"},
      {"kel-files", no_notes, CA_OPEN_NEW_ACCESS, "2:22321001"},
      {"kel-files", cdma, 0, "2:00121101"},
      {"kel-files", cdma, CA_OPEN_NEW_ACCESS, "2:22321001"},
      {"kel-messages", cdma, 0, "1:00101100"},
      {"kel-files", refused, 0, "1:00101100"},
      {"mav-secure", sms_only, 0, "0:30333033"},
      {"mav-secure", sms_only + early, 0, "0:30333300"},
      {"mav-secure", {{"property.Generation", "3.10"}}, 0, "0:33333303"},
      {"mav-secure", {{"property.Generation", "10"}}, 0, "0:33333333"},
      {"mav-list", keyboard + Settings{{"property.PB_Sync", ""}}, 0, "0:30333000"},
      {"mav-list", refused, 0, "0:33303300"},
      {"mav-list", keyboard + refused, 0, "0:30303000"},
      {"mav-list", pen + refused, 0, "0:00303000"},
  };
  for (const Case& c : cases) {
    AccessTable t;
    ASSERT_EQ(Read(c.profile, c.overrides).GetContentAccessTable(t, c.options), QV_OK);
    std::string codes;
    for (const Access code : {t.access_word, t.sms, t.mms, t.contacts, t.bookmarks, t.calendar,
                              t.notes, t.email, t.caller_groups}) {
      codes += std::to_string(static_cast<int>(code));
    }
    // The colon goes in after the first digit, which works as long as each code has one digit. `c`
    // is a reference into the array, so the pointer difference is the row's index.
    EXPECT_EQ(codes.insert(1, ":"), c.codes) << "case " << &c - cases;
  }
  AccessTable table;
  EXPECT_EQ(CDeviceHandler().GetContentAccessTable(table, 0), QV_ERR_DEVICE_NOT_SUPPORTED);
}

}  // namespace
}  // namespace qvtest
