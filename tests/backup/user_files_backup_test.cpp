#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

class UserFilesBackupTest : public BackupTest {
 protected:
  QVRESULT BackUpByExtension(const WCHAR* chosen, const WCHAR* excluded = nullptr,
                             DWORD memories = kPhoneAndCard) {
    log_.Clear();
    DeleteFileW(path_.c_str());
    const DE_BACKUP_OPTIONS what = UserFiles(memories);
    return DEBackupUFByExt(session_, DE_CONTENT_BACKUP, &what, path_.c_str(), chosen, excluded,
                           nullptr);
  }

  // What the file holds, as it comes out on the PC when restored to a phone without room.
  FileTree Stored() {
    const String id = qvapi::ToDecimal(++phones_);
    std::filesystem::remove_all(sandbox_.root() / "Phone");
    OpenNewPhone("mav-secure", {{"memories", "C"}, {"memory.C.type", "ROM"}}, id.c_str());
    EXPECT_EQ(Restore(DE_MEMORY_ALL_PHONE | DE_MEMORY_CARD | DE_MEMORY_MASS), QV_OK);
    Open();
    return PcTree("Phone");
  }

 private:
  int phones_ = 0;
};

TEST_F(UserFilesBackupTest, WritesTheStoredFormatAndTellsEachStep) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\Images\a.jpg)", "hello", {.modified = SampleTime()});
  ASSERT_EQ(BackUp(), QV_OK);
  EXPECT_EQ(log_.Get(),
            (Notices{{DE_NOTIFY_START | DE_CONTENT_BACKUP, 0, 1},
                     {DE_NOTIFY_OPENING | DE_CONTENT_BACKUP},
                     {DE_NOTIFY_OPENED | DE_CONTENT_BACKUP},
                     {DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP, 0, 1},
                     {DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP, DE_MEMORY_CARD},
                     {DE_NOTIFY_BEGIN | DE_CONTENT_BACKUP, DE_MEMORY_CARD | DE_VALUE_FILE},
                     {DE_NOTIFY_END | DE_CONTENT_BACKUP, DE_MEMORY_CARD | DE_VALUE_FILE},
                     {DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_MEMORY_CARD, 100},
                     {DE_NOTIFY_END | DE_CONTENT_BACKUP, DE_MEMORY_CARD},
                     {DE_NOTIFY_END | DE_CONTENT_BACKUP}}));
  EXPECT_EQ(CheckFile(), QV_OK);

  // Only the time of the backup differs from the sample, and with it the checksum.
  const auto timeless = [](std::string file) { return file.erase(file.size() - 4).erase(267, 8); };
  EXPECT_EQ(timeless(*PcFile(kFile)), timeless(SampleBackup()));
}

TEST_F(UserFilesBackupTest, FilesOfEverySizeComeBackWithTheirTimes) {
  OpenNewPhone();
  FileTree expected;
  for (const size_t size : {0, 3, 4'999'999, 5'000'000, 8'000'001}) {
    const std::string name = std::to_string(size) + ".bin";
    PutPhoneFile("E:\\Images\\" + name, expected["Images/" + name] = Pattern(size),
                 {.modified = SampleTime()});
  }
  PutPhoneFile(R"(E:\Private\secret.txt)", "not the user's");
  ASSERT_EQ(BackUp(DE_MEMORY_CARD | DE_MEMORY_MASS), QV_OK);
  EXPECT_EQ(log_.failures(),
            (Notices{{kContentBackupFailure, 0x400000, QV_ERR_DEVICE_NOT_SUPPORTED}}));
  EXPECT_EQ(StoredSections(), (Sections{{DE_MEMORY_CARD, 5}}));
  EXPECT_EQ(qvsim::Journal("VEXUCopyFile").size(), 2u);

  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  ASSERT_EQ(Restore(), QV_OK);
  EXPECT_EQ(log_.failures(), Notices());
  EXPECT_TRUE(PhoneTree("E:", kOtherDeviceId) == expected);
  for (const auto& file : phone_files(kOtherDeviceId).List(QVTEXT("E:\\Images"))) {
    EXPECT_EQ(file.modified, SampleTime());
  }
  EXPECT_TRUE(PcTree("temp").empty());
}

TEST_F(UserFilesBackupTest, TheClientVersionDecidesTheMemoryBits) {
  OpenNewPhone("mav-secure", {{"memories", "C, D, F"},
                              {"memory.D.type", "DEV2"},
                              {"memory.D.size", 1000},
                              {"memory.F.type", "HDD"},
                              {"memory.F.size", 1000}});
  for (const char* path : {R"(C:\Data\c)", R"(C:\outside)", R"(D:\d)", R"(F:\f)"}) {
    PutPhoneFile(path, "");
  }
  ASSERT_EQ(BackUp(DE_MEMORY_ALL_PHONE | DE_MEMORY_MASS), QV_OK);
  EXPECT_EQ(log_.Get(DE_NOTIFY_PROGRESS),
            (Notices{{DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_MEMORY_PHONE, 50},
                     {DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_MEMORY_SECOND_PHONE, 50},
                     {DE_NOTIFY_PROGRESS | DE_CONTENT_BACKUP, DE_MEMORY_MASS, 50}}));
  EXPECT_EQ(StoredSections(), (Sections{{0x800000, 1}, {0x1000000, 1}, {0x400000, 1}}));
  Open(kDeviceId, 40);
  ASSERT_EQ(BackUp(DE_MEMORY_PHONE), QV_OK);
  EXPECT_EQ(StoredSections(), (Sections{{0x100000, 1}, {0x100000, 1}}));
}

TEST_F(UserFilesBackupTest, TheItemFindListsEachFileWithItsMemory) {
  OpenNewPhone();
  PutPhoneFile(R"(C:\Data\Notes\a.txt)", "phone");
  PutPhoneFile(R"(E:\Images\b.jpg)", "card!", {.modified = SampleTime()});
  ASSERT_EQ(BackUp(kPhoneAndCard), QV_OK);

  // Name, folder, memory, data and part.
  using Listed = std::tuple<std::string, std::string, std::string, std::string, DWORD>;
  DWORD count = 0;
  DEFINDHANDLE find = nullptr;
  ASSERT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_USER_FILES, nullptr, &count, &find), QV_OK);
  std::vector<Listed> listed;
  for (DWORD i = 0; i < count; ++i) {
    DE_ITEM_INFO info{DE_ITEM_INFO_SIZE};
    ASSERT_EQ(DEItemFindGetInfo(find, i, &info), QV_OK);
    DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
    ASSERT_EQ(DEItemFindGetItem(find, i, &data), QV_OK);
    listed.push_back(
        {qvapi::ToUtf8(qvapi::ViewOf(info.name)), qvapi::ToUtf8(qvapi::ViewOf(info.location)),
         qvapi::ToUtf8(qvapi::ViewOf(info.memory_name)),
         std::string(reinterpret_cast<const char*>(data.data), data.length), info.sub});
    EXPECT_EQ(info.length, data.length);
    if (std::get<2>(listed.back()) == "MMC") {
      EXPECT_EQ(info.time.dwLowDateTime, SampleTime().dwLowDateTime);
      EXPECT_EQ(info.time.dwHighDateTime, SampleTime().dwHighDateTime);
    }
    DEFreeItemDataStructure(&data);
    DEFreeItemInfoStructure(&info);
  }
  EXPECT_EQ(DEItemFindEnd(find), QV_OK);
  EXPECT_EQ(listed, (std::vector<Listed>{
                        {"a.txt", R"(\\C:\Data\Notes\)", "DEV", "phone", DE_MEMORY_ALL_PHONE},
                        {"b.jpg", R"(\\E:\Images\)", "MMC", "card!", DE_MEMORY_CARD}}));
}

// The size that an index entry claims is the file's word: no more is allocated than the section
// can hold.
TEST_F(UserFilesBackupTest, TheItemFindRefusesASizeBeyondItsSection) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\Images\b.jpg)", "card!");
  ASSERT_EQ(BackUp(DE_MEMORY_CARD), QV_OK);
  const std::string stored = *PcFile(kFile);
  // The entry's name, then its attributes and its size.
  const std::string name("b\0.\0j\0p\0g\0", 10);
  const size_t size_at = stored.find(name) + name.size() + 4;
  ASSERT_EQ(stored.substr(size_at, 4), std::string("\5\0\0\0", 4));

  for (const uint32_t claimed : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::string damaged = stored;
    for (size_t i = 0; i < 4; ++i) damaged[size_at + i] = static_cast<char>(claimed >> (8 * i));
    PutPcFile(kFile, damaged);
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    ASSERT_EQ(DEItemFindBegin(path_.c_str(), DE_CONTENT_USER_FILES, nullptr, &count, &find), QV_OK);
    DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
    EXPECT_EQ(DEItemFindGetItem(find, 0, &data), QV_ERR_FILE_CORRUPT) << claimed;
    EXPECT_EQ(data.data, nullptr);
    EXPECT_EQ(DEItemFindEnd(find), QV_OK);
  }
}

TEST_F(UserFilesBackupTest, ReportsAFileThatFailsAndGoesOn) {
  OpenNewPhone();
  PutPhoneFile(R"(E:\busy)", "1");
  PutPhoneFile(R"(E:\denied)", "2");
  // Only the phone memory keeps a file that cannot be read; a card's are all readable.
  phone().Set({{"memory.E.file_system", "phone"}});
  PutPhoneFile(R"(E:\protected)", "3", {.attributes = VEXU_ATTRIBUTE_DELETE});
  PutPhoneFile(R"(E:\shrunk)", "45678", {.reported_size = 6'000'000});
  PutPhoneFile(R"(E:\Qelvo_Ryx_Tools_installer_ALL.exe)", "", {.reported_size = 50'000'001});
  On("VEXUReadFile").Path(QVTEXT("busy")).Fail(QV_ERR_FILE_BUSY);
  On("VEXUReadFile").Path(QVTEXT("denied")).Fail(QV_ERR_ACCESS_DENIED);
  ASSERT_EQ(BackUp(), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kContentBackupFailure, 0x200004, QV_ERR_ACCESS_DENIED},
                                      {kContentBackupFailure, 0x200004, QV_ERR_FILE_PROTECTED}}));
  EXPECT_EQ(Stored(), (FileTree{{"MMC/busy", "1"}, {"MMC/shrunk", "45678"}}));
}

TEST_F(UserFilesBackupTest, ALostPhoneLeavesTheFinishedSections) {
  OpenNewPhone();
  for (const char* path : {R"(C:\Data\a)", R"(E:\b)", R"(E:\c)"}) PutPhoneFile(path, "x");
  On("VEXUReadFile").Nth(3).Unplug();
  EXPECT_EQ(BackUp(kPhoneAndCard), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(StoredSections(), (Sections{{DE_MEMORY_PHONE, 1}}));
  EXPECT_EQ(CheckFile(), QV_OK);
}

TEST_F(UserFilesBackupTest, ALegacySmartphoneHasItsMemoriesAtTheTop) {
  OpenNewPhone("mav-list", qvsim::WithoutDriveLetters() + qvsim::Settings{{"platform_value", 17}});
  PutPhoneFile(R"(Data\a.jpg)", "a");
  PutPhoneFile(R"(Sounds\Old\b.mp3)", "b");
  PutPhoneFile(R"(Memory card\Images\c.jpg)", "c");
  PutPhoneFile(R"(Memory card\System\d.jpg)", "d");
  FileTree expected = {{"DEV/Data/a.jpg", "a"},
                       {"DEV/Sounds/Old/b.mp3", "b"},
                       {"MMC/Memory card/Images/c.jpg", "c"}};
  ASSERT_EQ(BackUp(kPhoneAndCard), QV_OK);
  EXPECT_EQ(Stored(), expected);

  ASSERT_EQ(Restore(DE_MEMORY_PHONE), QV_OK);
  EXPECT_EQ(PhoneFile(R"(Data\DEV\Sounds\Old\b.mp3)"), "b");
  phone_files().Delete(QVTEXT("Data\\DEV\\Data\\a.jpg"));

  ASSERT_EQ(BackUpByExtension(QVTEXT("jpg")), QV_OK);
  expected.erase("DEV/Sounds/Old/b.mp3");
  EXPECT_EQ(Stored(), expected);

  // Such a phone goes file by file even when no memory is chosen, and nothing can be taken.
  EXPECT_EQ(BackUpByExtension(QVTEXT("jpg"), nullptr, 0), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kContentBackupFailure, 0, QV_ERR_INVALID_PARAMETER}}));
  EXPECT_FALSE(PcFile(kFile));
}

TEST_F(UserFilesBackupTest, ChoosesFilesByExtension) {
  OpenNewPhone();
  for (const char* path : {R"(C:\Data\a.jpg)", R"(C:\Data\b.TXT)", R"(C:\Data\c.mp3)",
                           R"(C:\Other\e.jpg)", R"(E:\Private\d.jpg)"}) {
    PutPhoneFile(path, "x");
  }
  PutPhoneFile(R"(C:\Data\Qelvo_Ryx_Tools_installer_ALL.exe)", "", {.reported_size = 50'000'001});
  On("VEXUReadFile").Fail(QV_ERR_BUSY);  // It is tried again.
  ASSERT_EQ(BackUpByExtension(QVTEXT("JPG;;txt;")), QV_OK);
  EXPECT_EQ(Stored(), (FileTree{{"DEV/Data/a.jpg", "x"}, {"DEV/Data/b.TXT", "x"}}));
  ASSERT_EQ(BackUpByExtension(QVTEXT("*"), QVTEXT("jpg")), QV_OK);
  EXPECT_EQ(Stored(), (FileTree{{"DEV/Data/b.TXT", "x"}, {"DEV/Data/c.mp3", "x"}}));
  ASSERT_EQ(BackUpByExtension(QVTEXT("*")), QV_OK);
  EXPECT_EQ(Stored().size(), 3u);

  // No file fits, or no extension is named at all.
  const std::pair<const WCHAR*, QVRESULT> unfit[] = {{QVTEXT("png"), QV_ERR_NOT_FOUND},
                                                     {QVTEXT(";"), QV_ERR_INVALID_PARAMETER}};
  for (const auto& [chosen, result] : unfit) {
    EXPECT_EQ(BackUpByExtension(chosen), QV_OK);
    EXPECT_EQ(log_.failures(), (Notices{{kContentBackupFailure, 0, result}}));
    EXPECT_EQ(log_.Contents(DE_NOTIFY_FAILURE), (std::vector<DWORD>{DE_CONTENT_USER_FILES}));
    EXPECT_FALSE(PcFile(kFile));
  }
  EXPECT_EQ(BackUpByExtension(nullptr), QV_OK);
  EXPECT_FALSE(PcFile(kFile));

  On("VEXUGetFolderListing").Nth(2).Unplug();
  EXPECT_EQ(BackUpByExtension(QVTEXT("jpg")), QV_ERR_DEVICE_DISCONNECTED);
}

}  // namespace
}  // namespace qvtest
