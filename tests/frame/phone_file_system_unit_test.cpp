// The file-system types, and through them the simulator's connectivity library.
#include "frame/device/phone_file_system.h"

#include <future>

#include "simulator/core/files/request_channel.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;
using testing::Pair;

// A smartphone with an open file-system session.
class PhoneFileSystemTest : public PhoneTest {
 protected:
  static constexpr StringView kData = QVTEXT("C:\\Data");

  PhoneFileSystemTest() {
    MakePhone("mav-secure");
    EXPECT_EQ(files_.Open(kDeviceId), QV_OK);
  }

  QVRESULT Write(StringView name, std::string_view contents, StringView folder = kData) {
    return files_.Write(name, folder, AsBytes(contents));
  }

  // The contents, or the code in hexadecimal.
  std::string Read(StringView name, StringView folder = kData) {
    PhoneFileInfo info{.name = String(name)};
    PhoneBuffer buffer;
    const QVRESULT result = files_.Read(info, folder, buffer);
    return result == QV_OK ? std::string(AsChars(buffer.bytes())) : ToUtf8(ToHex(result));
  }

  PhoneFileSystem files_;
};

std::string Utf8(const WCHAR* text) { return ToUtf8(ViewOf(text)); }

struct Recorder final : CVEXUFSNotify, CVEXUDeviceNotify, IFSAPINotify {
  DWORD OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) override {
    Hear(ToHex(operation) + QVTEXT(" ") + ToDecimal(percent));
    return percent == cancel_at ? QV_ERR_CANCELLED : 0;
  }
  DWORD OnFileEvent(DWORD status) override { return Hear(ToHex(status)); }
  DWORD ConnectionLost(DWORD) override { return Hear(QVTEXT("lost")); }
  void DeviceRemoved(const WCHAR* device_id, DWORD) override { Hear(device_id); }

  DWORD Hear(StringView what) {
    EXPECT_NE(GetCurrentThreadId(), test_thread);
    heard.push_back(ToUtf8(what));
    return 0;
  }

  const DWORD test_thread = GetCurrentThreadId();
  std::optional<DWORD> cancel_at;
  std::vector<std::string> heard;
};

TEST_F(PhoneFileSystemTest, ListsATree) {
  PutPhoneFile(R"(C:\Data\Music\a.mp3)", "abc");
  PhoneListing listing;
  ASSERT_EQ(files_.List(VEXU_LIST_TREE_WITH_FILES, QVTEXT("c:\\data"), listing), QV_OK);
  const VEXUAPI_FOLDER_CONTENT& data = listing.root();
  EXPECT_EQ(Utf8(data.path), R"(\\C:\Data\)");
  EXPECT_EQ(DetailsOf(data).tree_file_count, 1u);
  EXPECT_EQ(DetailsOf(data).tree_bytes, 3u);
  ASSERT_EQ(SubFoldersOf(data).size(), 1u);

  const VEXUAPI_FOLDER_CONTENT& music = SubFoldersOf(data)[0];
  EXPECT_EQ(Utf8(music.path), R"(\\C:\Data\Music\)");
  EXPECT_EQ(Utf8(DetailsOf(music).name), "Music");
  EXPECT_EQ(Utf8(DetailsOf(music).location), R"(\\C:\Data\)");
  EXPECT_EQ(ToUtf8(MemoryTypeOf(music)), "DEV");
  EXPECT_EQ(music.parent, &data);
  ASSERT_EQ(FilesOf(music).size(), 1u);
  EXPECT_EQ(FilesOf(music)[0].attributes, VEXU_ATTRIBUTES_DEFAULT);
}

TEST_F(PhoneFileSystemTest, ListsOneLevel) {
  PutPhoneFile(R"(E:\a)", "1");
  PutPhoneFile(R"(E:\sub\b)", "22");
  PhoneListing listing;
  ASSERT_EQ(files_.List(VEXU_LIST_SUB_FOLDERS, {}, listing), QV_OK);
  ASSERT_EQ(SubFoldersOf(listing.root()).size(), 2u);
  const VEXUAPI_FOLDER_CONTENT& card = SubFoldersOf(listing.root())[1];
  EXPECT_EQ(Utf8(card.path), R"(\\E:\)");
  EXPECT_EQ(DetailsOf(card).tree_bytes, 3u);
  EXPECT_EQ(card.file_count + card.sub_folder_count, 0u);

  ASSERT_EQ(files_.List(VEXU_LIST_FILES, QVTEXT("E:"), listing), QV_OK);
  EXPECT_EQ(listing.root().file_count, 1u);
  EXPECT_EQ(listing.root().sub_folder_count, 0u);
  EXPECT_EQ(files_.List(VEXU_LIST_TREE, QVTEXT("E:\\none"), listing), QV_ERR_PATH_NOT_FOUND);
  EXPECT_FALSE(listing);
}

TEST_F(PhoneFileSystemTest, FindsFilesAndFoldersApart) {
  PutPhoneFile(R"(E:\B)", "");
  PutPhoneFile(R"(E:\a)", "");
  PutPhoneFile(R"(E:\z)", "", {.rank = -1});
  PutPhoneFile(R"(E:\sub\c)", "");
  PhoneFind find;
  ASSERT_EQ(files_.Find(QVTEXT("E:"), find), QV_OK);
  PhoneFolderInfo folder;
  ASSERT_EQ(find.NextFolder(folder), QV_OK);
  EXPECT_EQ(ToUtf8(folder.name + folder.memory_type), "subMMC");
  EXPECT_EQ(find.NextFolder(folder), QV_ERR_NO_MORE_ITEMS);
  String names;
  for (PhoneFileInfo file; find.NextFile(file) == QV_OK;) names += file.name;
  EXPECT_EQ(ToUtf8(names), "zaB");
}

TEST_F(PhoneFileSystemTest, AcceptsEveryFormOfPathAndStaysOnThePhone) {
  PutPhoneFile(R"(C:\Data\Sub\Ä.txt)", "x");
  ASSERT_EQ(files_.SetCurrentFolder(QVTEXT("c:\\\\DATA")), QV_OK);
  String current;
  ASSERT_EQ(files_.GetCurrentFolder(current), QV_OK);
  EXPECT_EQ(ToUtf8(current), R"(\\C:\Data\)");
  const char* const cases[][3] = {
      {"ä.TXT", R"(\\c:\data\\sub\)", "x"},
      {R"(Sub\Ä.txt)", "", "x"},
      {R"(\\C:\Data\Sub\Ä.txt)", "", "x"},  // A whole path, given without a folder.
      {R"(C:\Data\Sub\Ä.txt)", "", "x"},
      {R"(\\C:\Data\Sub\Ä.txt)", "E:", "80400001"},  // Within a folder, no name.
      {R"(C:\Data\Sub\Ä.txt)", "C:\\Data", "80400001"},
      {R"(Sub\C:\Data\Sub\Ä.txt)", "", "80500005"},
      {"none", "C:", "80400004"},
      {"Sub", "", "80400004"},
      {"Ä.txt", R"(C:\none)", "80500005"},
      {R"(..\..\profile.txt)", "C:", "80500005"},
      {"../../profile.txt", "C:", "80400004"},
  };
  for (const auto& [name, folder, expected] : cases) {
    EXPECT_EQ(Read(FromUtf8(name), FromUtf8(folder)), expected) << name;
  }
  EXPECT_EQ(Write(QVTEXT("../x"), "x"), QV_ERR_BAD_FILE_NAME);
  EXPECT_EQ(Write(QVTEXT("x"), "x", kPhoneRoot), QV_ERR_ACCESS_DENIED);
  EXPECT_EQ(files_.CreateFolder(QVTEXT(".."), kData), QV_ERR_BAD_FILE_NAME);
}

TEST_F(PhoneFileSystemTest, ChangesFolders) {
  EXPECT_EQ(files_.CreateFolder(QVTEXT("a\\b"), kData), QV_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(files_.CreateFolder(QVTEXT("a"), kData), QV_OK);
  EXPECT_EQ(files_.CreateFolder(QVTEXT("A"), kData), QV_ERR_FOLDER_EXISTS);
  PutPhoneFile(R"(C:\Data\a\b\file)", "x", {.attributes = VEXU_ATTRIBUTE_READ});
  EXPECT_EQ(files_.RenameFolder(QVTEXT("Data"), QVTEXT("system"), QVTEXT("C:")),
            QV_ERR_FOLDER_EXISTS);
  EXPECT_EQ(files_.RenameFolder(QVTEXT("a"), QVTEXT("c"), kData), QV_OK);
  EXPECT_EQ(phone_files().File(QVTEXT("C:\\Data\\c\\b\\file")).attributes, VEXU_ATTRIBUTE_READ);

  EXPECT_EQ(files_.DeleteFolder(QVTEXT("c"), kData), QV_ERR_FOLDER_REFUSED);
  EXPECT_EQ(files_.DeleteFolder(QVTEXT("c\\b"), kData), QV_ERR_ACCESS_DENIED);
  phone_files().SetDetails(QVTEXT("C:\\Data\\c\\b\\file"), {.attributes = VEXU_ATTRIBUTES_DEFAULT});
  EXPECT_EQ(files_.DeleteFolder(QVTEXT("c\\b"), kData), QV_OK);
  EXPECT_EQ(files_.DeleteFolder(QVTEXT("c"), kData), QV_OK);
  EXPECT_EQ(files_.DeleteFolder(QVTEXT("E:"), kPhoneRoot), QV_ERR_FOLDER_PROTECTED);
  EXPECT_THAT(phone_files().List(kData), IsEmpty());
}

TEST_F(PhoneFileSystemTest, WritesKeepTheNameAndMoveTheTimeOn) {
  const FILETIME future = UtcTime(2090, 1, 1);
  constexpr DWORD kUndeletable = VEXU_ATTRIBUTE_READ | VEXU_ATTRIBUTE_WRITE;
  PhoneFileInfo info{QVTEXT("Name"), kUndeletable, {}, 0, QVTEXT("text/plain")};
  ASSERT_TRUE(FileTimeToLocalFileTime(&future, &info.modified));
  ASSERT_EQ(files_.Write(info, kData, {}), QV_OK);

  PhoneFileInfo read{.name = QVTEXT("NAME")};
  PhoneBuffer buffer;
  ASSERT_EQ(files_.Read(read, kData, buffer), QV_OK);
  EXPECT_NE(buffer.bytes().data(), nullptr);
  EXPECT_EQ(ToUtf8(read.name + read.mime_type), "NAMEtext/plain");
  EXPECT_EQ(read.attributes, kUndeletable);
  EXPECT_EQ(read.modified, future);

  ASSERT_EQ(Write(QVTEXT("name"), "new"), QV_OK);
  ASSERT_EQ(files_.GetFileInfo(QVTEXT("name"), kData, read), QV_OK);
  EXPECT_EQ(ToUtf8(read.name + read.mime_type), "Name");
  EXPECT_EQ(read.modified, UtcTime(2090, 1, 1, 0, 0, 1));
}

TEST_F(PhoneFileSystemTest, FreeBytesFollowWritesAndDeletions) {
  std::vector<String> types;
  ASSERT_EQ(files_.GetMemoryTypes(types), QV_OK);
  EXPECT_THAT(types, ElementsAre(QVTEXT("DEV"), QVTEXT("MMC")));
  phone_files().SetFreeBytes(QVTEXT("DEV"), 5);
  EXPECT_EQ(Write(QVTEXT("a"), "123"), QV_OK);
  EXPECT_EQ(Write(QVTEXT("b"), "123"), QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(Write(QVTEXT("a"), "12345"), QV_OK);
  EXPECT_EQ(files_.Delete(QVTEXT("a"), kData), QV_OK);
  EXPECT_EQ(Write(QVTEXT("b"), "123"), QV_OK);
  MemoryValues values;
  ASSERT_EQ(files_.GetMemoryValues({}, values), QV_OK);
  EXPECT_THAT(values, testing::FieldsAre(2, 5, 3));
}

TEST_F(PhoneFileSystemTest, CopiesKeepBytesAndTime) {
  const FILETIME time = UtcTime(2008, 7, 1, 12, 30, 15);
  PutPhoneFile(R"(C:\Data\Music\a.mp3)", "abc", {.modified = time});
  const StringView name = QVTEXT("a.mp3");
  const StringView music = QVTEXT("C:\\Data\\Music");
  const String pc = MakePcFolder("pc");
  ASSERT_EQ(files_.CopyToPc(name, music, pc, 0), QV_OK);
  EXPECT_EQ(files_.CopyToPc(name, music, pc, 0), QV_ERR_ALREADY_EXISTS);
  EXPECT_EQ(files_.CopyToPc(name, music, PcPath("pc/b"), VEXU_COPY_PC_PATH_IS_FILE), QV_OK);
  EXPECT_EQ(files_.CopyToPc(name, music, PcPath("none/"), 0), QV_ERR_PATH_NOT_FOUND);
  EXPECT_THAT(PcTree("pc"), ElementsAre(Pair("a.mp3", "abc"), Pair("b", "abc")));
  EXPECT_EQ(PcFileTime("pc/a.mp3"), time);

  ASSERT_EQ(files_.CopyToPhone(name, pc, QVTEXT("E:"), 0), QV_OK);
  EXPECT_EQ(files_.CopyToPhone(name, pc, QVTEXT("E:"), 0), QV_ERR_ALREADY_EXISTS);
  EXPECT_EQ(PhoneFile(R"(E:\a.mp3)"), "abc");
  // The card keeps its times in steps of two seconds.
  EXPECT_EQ(phone_files().File(QVTEXT("E:\\a.mp3")).modified, UtcTime(2008, 7, 1, 12, 30, 14));
}

TEST_F(PhoneFileSystemTest, AListenerCancelsACopyAndTheOldTargetStays) {
  phone().Set({{"progress.percentages", "0, 50, 257"}});
  PutPhoneFile(R"(C:\Data\a)", "phone");
  PutPcFile("pc/a", "pc");
  Recorder recorder;
  recorder.cancel_at = 50;
  const ProgressListening listening(files_, &recorder);
  const StringView name = QVTEXT("a");
  EXPECT_EQ(files_.CopyToPc(name, kData, PcPath("pc"), VEXU_COPY_OVERWRITE), QV_ERR_CANCELLED);
  EXPECT_EQ(files_.CopyToPhone(name, PcPath("pc"), kData, VEXU_COPY_OVERWRITE), QV_ERR_CANCELLED);
  EXPECT_THAT(recorder.heard, ElementsAre("200 0", "200 50", "200 0", "200 50"));
  EXPECT_THAT(PcTree("pc"), ElementsAre(Pair("a", "pc")));
  EXPECT_EQ(PhoneFile(R"(C:\Data\a)"), "phone");
}

TEST_F(PhoneFileSystemTest, CancelEndsOnlyTheRunningCall) {
  EXPECT_EQ(files_.Cancel(), QV_OK);
  EXPECT_EQ(Write(QVTEXT("a"), "old"), QV_OK);

  const qvsim::Gate gate = qvsim::On("VEXUWriteFile").Hold();
  auto write = std::async(std::launch::async, [&] { return Write(QVTEXT("a"), "new"); });
  gate.AwaitArrival();
  EXPECT_EQ(files_.Cancel(), QV_OK);
  EXPECT_EQ(write.get(), QV_ERR_CANCELLED);
  EXPECT_EQ(Read(QVTEXT("a")), "old");
}

TEST_F(PhoneFileSystemTest, UnpluggingTellsTheListenersAndEndsTheSession) {
  MakePhone("kel-files", {}, kOtherDeviceId);
  Recorder session;
  Recorder devices;
  {
    const ProgressListening progress(files_, &session);
    const ConnectionListening connection(files_, &session);
    ASSERT_EQ(devices.CVEXUDeviceNotify::StartListening(), QV_OK);
    phone(kOtherDeviceId).Unplug();
    devices.CVEXUDeviceNotify::StopListening();
    phone().RaiseEvent(QV_ERR_CONNECTION_BROKEN);
    qvsim::On("VEXUWriteFile").Unplug();
    EXPECT_EQ(Write(QVTEXT("a"), "x"), QV_ERR_DEVICE_DISCONNECTED);
  }
  EXPECT_THAT(devices.heard, ElementsAre(Utf8(kOtherDeviceId)));
  EXPECT_THAT(session.heard, ElementsAre("80200007", "lost", "80200006"));

  PhoneFileSystem second;
  EXPECT_EQ(second.Open(kDeviceId), QV_ERR_DEVICE_NOT_FOUND);
  phone().Plug();
  EXPECT_EQ(second.Open(kDeviceId), QV_OK);
  EXPECT_EQ(files_.Refresh(), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(files_.Close(), QV_OK);
}

int callbacks;

// The callback is stdcall, which no lambda converts to on 32-bit Windows.
DWORD QVCALL CountCallback(DWORD, DWORD, DWORD, DWORD) {
  ++callbacks;
  return 0;
}

TEST_F(PhoneFileSystemTest, RequestsReachTheirServiceAndNotTheFiles) {
  const String mime = QVTEXT("application/x-mirror");
  const qvsim::RequestChannel mirror(mime, [](qvsim::Phone&, const qvsim::ChannelRequest& request) {
    return Bytes(request.data.rbegin(), request.data.rend());
  });
  callbacks = 0;
  const CallbackListening listening(files_, CountCallback);
  PhoneBuffer reply;
  ASSERT_EQ(files_.Exchange(mime, AsBytes("abc"), reply), QV_OK);
  EXPECT_EQ(AsChars(reply.bytes()), "cba");
  EXPECT_EQ(files_.Write({.attributes = 52, .mime_type = mime}, {}, {}), QV_OK);
  EXPECT_EQ(qvsim::Journal("VEXUWriteFile").at(0).Number("attributes"), 52u);
  EXPECT_EQ(callbacks, 2);

  qvsim::On("VEXUReadFile").Fail(QV_ERR_BUSY);
  EXPECT_EQ(files_.Exchange(mime, AsBytes("abc"), reply), QV_ERR_BUSY);
  EXPECT_THAT(reply.bytes(), IsEmpty());
}

// The card is a FAT, and the phone memory is not, unless the profile says otherwise.
TEST_F(PhoneFileSystemTest, EachMemoryRefusesTheNamesThatItsFileSystemForbids) {
  const struct {
    const char* name;
    bool on_phone, on_card;
  } kCases[] = {
      {"a:b", false, false},    {"a*b", false, false},     {"a?b", false, false},
      {"a\x01b", false, false}, {"end.", true, false},     {"end ", true, false},
      {"CON", true, false},     {"aux.txt", true, false},  {"Nul .a", true, false},
      {"com1", true, false},    {"LPT9.log", true, false}, {"com0", true, true},
      {"console", true, true},  {"a.b c", true, true},
  };
  PutPhoneFile(R"(C:\Data\Folders\x)", "x");
  PutPhoneFile(R"(E:\Folders\x)", "x");
  for (const auto& [name, on_phone, on_card] : kCases) {
    for (const auto& [drive, taken] : {std::pair("C:\\Data", on_phone), std::pair("E:", on_card)}) {
#ifdef _WIN32
      // A Windows host keeps no file under a name that its own file system refuses.
      if (std::string_view(drive) == "C:\\Data" && on_phone && !on_card) continue;
#endif
      const QVRESULT expected = taken ? QV_OK : QV_ERR_BAD_FILE_NAME;
      const String folder = FromUtf8(drive);
      EXPECT_EQ(Write(FromUtf8(name), "x", folder), expected) << name << drive;
      EXPECT_EQ(files_.CreateFolder(FromUtf8(name), folder + QVTEXT("\\Folders")), expected)
          << name << drive;
    }
  }
  phone().Set({{"memory.C.file_system", "fat"}});
  EXPECT_EQ(Write(QVTEXT("PRN"), "x"), QV_ERR_BAD_FILE_NAME);
  EXPECT_EQ(files_.RenameFolder(QVTEXT("Folders"), QVTEXT("end."), kData), QV_ERR_BAD_FILE_NAME);
}

TEST_F(PhoneFileSystemTest, AttributeBitsAreObeyedAndACardKeepsOnlyReadOnly) {
  PutPhoneFile(R"(C:\Data\read-only)", "r", {.attributes = VEXU_ATTRIBUTE_READ});
  PutPhoneFile(R"(C:\Data\unreadable)", "u", {.attributes = VEXU_ATTRIBUTE_DELETE});
  const String pc = MakePcFolder("pc");
  PutPcFile("pc/read-only", "new");
  EXPECT_EQ(Write(QVTEXT("read-only"), "new"), QV_ERR_ACCESS_DENIED);
  EXPECT_EQ(files_.CopyToPhone(QVTEXT("read-only"), pc, kData, VEXU_COPY_OVERWRITE),
            QV_ERR_ACCESS_DENIED);
  EXPECT_EQ(files_.Delete(QVTEXT("read-only"), kData), QV_ERR_ACCESS_DENIED);
  EXPECT_EQ(Read(QVTEXT("read-only")), "r");
  EXPECT_EQ(Read(QVTEXT("unreadable")), "80400006");
  EXPECT_EQ(files_.CopyToPc(QVTEXT("unreadable"), kData, pc, 0), QV_ERR_FILE_PROTECTED);
  EXPECT_EQ(files_.Delete(QVTEXT("unreadable"), kData), QV_OK);
  EXPECT_EQ(PhoneFile(R"(C:\Data\read-only)"), "r");

  const struct {
    DWORD written, kept;
  } kCard[] = {
      {VEXU_ATTRIBUTES_DEFAULT, VEXU_ATTRIBUTES_DEFAULT},
      {VEXU_ATTRIBUTE_READ | VEXU_ATTRIBUTE_WRITE, VEXU_ATTRIBUTE_READ},
      {VEXU_ATTRIBUTE_DELETE, VEXU_ATTRIBUTE_READ},
  };
  for (const auto& [written, kept] : kCard) {
    const String name = ToHex(written);
    ASSERT_EQ(files_.Write({.name = name, .attributes = written}, QVTEXT("E:"), AsBytes("x")),
              QV_OK);
    PhoneFileInfo info;
    ASSERT_EQ(files_.GetFileInfo(name, QVTEXT("E:"), info), QV_OK);
    EXPECT_EQ(info.attributes, kept) << ToUtf8(name);
    EXPECT_EQ(Read(name, QVTEXT("E:")), "x");
    EXPECT_EQ(files_.Delete(name, QVTEXT("E:")),
              kept == VEXU_ATTRIBUTE_READ ? QV_ERR_ACCESS_DENIED : QV_OK);
  }
}

TEST_F(PhoneFileSystemTest, ThePhoneCanLie) {
  PutPhoneFile(R"(E:\a)", "plain");
  PutPhoneFile(R"(E:\twin)", "twin", {.reported_name = QVTEXT("A"), .reported_size = 0x80000000});
  PutPhoneFile(R"(E:\folder\x)", "hostile", {.reported_name = QVTEXT("..\\x")});
  phone_files().SetDetails(QVTEXT("E:\\folder"),
                           {.reported_name = QVTEXT(".."), .reported_file_count = 7});
  PhoneListing listing;
  ASSERT_EQ(files_.List(VEXU_LIST_TREE, QVTEXT("E:"), listing), QV_OK);
  ASSERT_EQ(FilesOf(listing.root()).size(), 2u);
  EXPECT_EQ(FilesOf(listing.root())[0].size, 0x80000000);
  EXPECT_EQ(Read(QVTEXT("A"), QVTEXT("E:")), "twin");
  EXPECT_EQ(Read(QVTEXT("a"), QVTEXT("E:")), "plain");

  const VEXUAPI_FOLDER_CONTENT& folder = SubFoldersOf(listing.root())[0];
  EXPECT_EQ(Utf8(folder.path), R"(\\E:\..\)");
  EXPECT_EQ(DetailsOf(folder).tree_file_count, 7u);
  EXPECT_EQ(Read(FilesOf(folder)[0].name, folder.path), "hostile");
}

}  // namespace
}  // namespace qvtest
