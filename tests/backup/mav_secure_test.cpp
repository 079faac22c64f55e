#include "tests/backup/mav_secure_fixture.h"

namespace qvtest {
namespace {

using namespace std::string_literals;
using testing::Contains;
using testing::Key;
using testing::Not;

const qvsim::Settings kOnlyContacts = {{"owners", "10003a73"}, {"owner.10003a73.type", 2}};

TEST_F(MavSecureTest, EveryByteComesBack) {
  OpenSecurePhone();
  PutData(kContactsOwner, 6, "active");
  PutData(kContactsOwner, 3, "passive");
  PutData(kMessagesOwner, 3, Pattern(2'500'000));
  PutData(kApplication, 8, "program");
  PutPhoneFile(R"(C:\App\Files\Résumé 写真.txt)", "text", {.modified = SampleTime()});
  PutPhoneFile(R"(C:\App\Files\empty)", "");
  PutPhoneFile(R"(C:\App\Files\large)", Pattern(5'000'001));
  phone_files().CreateFolders(QVTEXT("C:\\App\\Files\\folder"));
  ForOwner("RequestData", kMessagesOwner).Fail(202);

  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_EQ(StoredPlatformContents(), 0x100000Du);
  EXPECT_THAT(Modes(), ElementsAre("2/100", "1/0"));
  EXPECT_THAT(Sent("RequestData", "data_type"), ElementsAre("8", "6", "3", "3"));
  EXPECT_EQ(Journal("RequestData").size(), 6u);
  EXPECT_EQ(Journal("TaskStatus").size(), 1u);

  OpenEmptyPhone();
  ForOwner("SupplyData", kMessagesOwner).Nth(2).Fail(202);
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  EXPECT_THAT(log_.Get(), Contains(Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE}));
  EXPECT_THAT(Modes(), ElementsAre("4/100", "1/0"));
  EXPECT_THAT(Sent("SupplyData", "data_type"), ElementsAre("8", "3", "3", "6"));
  EXPECT_EQ(RestoredData(kContactsOwner, 6), "active");
  EXPECT_EQ(RestoredData(kContactsOwner, 3), "passive");
  EXPECT_TRUE(RestoredData(kMessagesOwner, 3) == Pattern(2'500'000));
  EXPECT_EQ(RestoredData(kApplication, 8), "program");
  EXPECT_TRUE(RestoredFiles() == PhoneTree(R"(C:\App\Files)"));

  // What the phone has already is not written again.
  qvsim::ClearJournal();
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_THAT(Journal("VEXUWriteFile"), IsEmpty());
  EXPECT_THAT(Journal("VEXUCopyFile"), IsEmpty());
}

TEST_F(MavSecureTest, TheSectionAndTheNotificationsOfOneOwner) {
  OpenSecurePhone(kOnlyContacts);
  PutData(kContactsOwner, 3, "abc");
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  const std::string uid = "\x08\0001\0000\0000\0000\0003\0a\0007\0003\0"s;
  const std::string section = "\2\0\3\0002\0.\0000\0"s + "\x01\x10\0\0\1\0\0\0"s + uid +
                              "\2\0\0\0\3\0\0\0\0\0\0\0\0\0\1\0\0\0\1\0C\0\0\0\0\0\0"s +
                              "\x02\x10\0\0\xFF\xFF"s + "\x04\x10\0\0\xFF\xFF"s +
                              "\x06\x10\0\0\0\0"s + uid +
                              "\1\0002\0\1\0003\0\1\0C\0\3\0\0\0\0\0\0\0abc\xFF\xFF"s;
  EXPECT_EQ(PcFile(kFile)->substr(116 + 44, section.size()), section);
  constexpr DWORD kPass = DE_PLATFORM_BACKUP;
  const Notices expected = {{DE_NOTIFY_START | kPass, 0, 1},
                            {DE_NOTIFY_OPENING | kPass},
                            {DE_NOTIFY_OPENED | kPass},
                            {DE_NOTIFY_BEGIN | kPass},
                            {DE_NOTIFY_PROGRESS | kPass, 0, 0},
                            {DE_NOTIFY_PROGRESS | kPass, 0, 4},
                            {DE_NOTIFY_PROGRESS | kPass, 0, 8},
                            {DE_NOTIFY_PROGRESS | kPass, 0, 12},
                            {DE_NOTIFY_PROGRESS | kPass, 0, 16},
                            {DE_NOTIFY_PROGRESS | kPass, 0, 100},
                            {DE_NOTIFY_END | kPass}};
  EXPECT_EQ(log_.Get(), expected);
  EXPECT_THAT(Sent("RequestData", "text"),
              ElementsAre("<RequestData><SID><Type>2</Type><UID>10003a73</UID><Drives><Drive><Name>"
                          "C</Name></Drive></Drives><TransferDataType>3</TransferDataType></SID>"
                          "</RequestData>"));
}

TEST_F(MavSecureTest, DataLargerThanTheBufferIsSuppliedInPieces) {
  const std::string data = Pattern(0x1000000 + 5);
  OpenSecurePhone(kOnlyContacts);
  PutData(kContactsOwner, 3, data);
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  OpenEmptyPhone(kOnlyContacts + qvsim::Settings{{"dubrex.max_object_size", 0x2000000}});
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(Journal("SupplyData").at(0).Number("size"), 0xFFFF00u);
  EXPECT_TRUE(RestoredData(kContactsOwner, 3) == data);
}

TEST_F(MavSecureTest, ARefusedOwnerKeepsItsContentOutOfTheFile) {
  OpenSecurePhone(
      {{"owners", "10003a73, 101f4cce, 10005901, 1000484b"}, {"owner.10003a73.type", 2}});
  const std::pair<DWORD, QVRESULT> refusals[] = {
      {409, QV_ERR_UNKNOWN}, {1004, QV_ERR_DEVICE_MEMORY_LOW}, {500, QV_ERR_FAILED}};
  for (const auto& [status, result] : refusals) {
    ForOwner("RequestData", kContactsOwner).Fail(status);
    EXPECT_EQ(BackUpPlatform(3), QV_OK);
    EXPECT_EQ(log_.failures(), (Notices{{kPlatformBackupFailure, DE_SUB_CONTACTS, result}}));
    EXPECT_EQ(StoredPlatformContents(), 0x1000002u);
  }
  EXPECT_THAT(Sent("RequestData", "uid"), Not(Contains("1000484b")));

  ForOwner("RequestData", kContactsOwner).Fail(1000);
  EXPECT_EQ(BackUpPlatform(3), QV_OK);
  EXPECT_EQ(StoredPlatformContents(), 0x1000003u);
}

TEST_F(MavSecureTest, AnOwnerThatNeverGetsReadyIsReported) {
  OpenSecurePhone({{"owner.10003a73.status", 3}});
  PutData(kContactsOwner, 6, "active");
  PutData(kContactsOwner, 3, "passive");
  EXPECT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(),
            (Notices{{kPlatformBackupFailure, DE_SUB_CONTACTS, QV_ERR_FILE_BUSY}}));
  EXPECT_EQ(Journal("GetDataOwnerStatus").size(), 1u + 50);
  EXPECT_EQ(StoredPlatformContents(), 0x100000Cu);

  phone().Set({{"owner.10003a73.status", 2}});
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  OpenEmptyPhone({{"owner.10003a73.status", 3}});
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(),
            (Notices{{kPlatformRestoreFailure, DE_SUB_CONTACTS, QV_ERR_FILE_BUSY}}));
  EXPECT_EQ(Journal("GetDataOwnerStatus").size(), 1u + 50);
  EXPECT_THAT(Sent("SupplyData", "data_type"), ElementsAre("3"));
}

TEST_F(MavSecureTest, ACancelStopsAWaitingTaskAndNothingFollows) {
  OpenSecurePhone();
  CancelWhileWaiting("RequestData");
  EXPECT_EQ(BackUpPlatform(kAll), QV_ERR_CANCELLED);
  EXPECT_EQ(Journal("Cancel").size(), 1u);
  EXPECT_THAT(Modes(), ElementsAre("2/100"));
  EXPECT_THAT(StoredSections(), IsEmpty());
}

TEST_F(MavSecureTest, AFailedBackupLeavesNoSectionAndEndsTheMode) {
  OpenSecurePhone();
  struct Case {
    const char* task;
    std::function<void(const qvsim::Call&)> mishap;
    QVRESULT result;
    std::vector<std::string> modes;
  };
  const auto lose = [](auto&) { qvsim::Refuse(QV_ERR_DEVICE_DISCONNECTED); };
  const auto cancel = [&](auto&) { DECancel(session_); };
  const std::vector<std::string> on_and_off = {"2/100", "1/0"};
  const Case cases[] = {
      {"ListDataOwners", lose, QV_ERR_DEVICE_DISCONNECTED, {}},
      {"ListDataOwners", [](auto&) { qvsim::Refuse(403); }, QV_OK, {}},
      {"GetDataSize", lose, QV_ERR_DEVICE_DISCONNECTED, on_and_off},
      {"ListPublicFiles", lose, QV_ERR_DEVICE_DISCONNECTED, on_and_off},
      {"RequestData", lose, QV_ERR_DEVICE_DISCONNECTED, on_and_off},
      {"RequestData", cancel, QV_ERR_CANCELLED, on_and_off},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.task);
    qvsim::ClearJournal();
    On(each.task).Run(each.mishap);
    EXPECT_EQ(BackUpPlatform(kAll), each.result);
    EXPECT_EQ(log_.failures().size(), 1u);
    EXPECT_EQ(Modes(), each.modes);
    EXPECT_THAT(StoredSections(), IsEmpty());
  }
}

TEST_F(MavSecureTest, UnreadablePublicFilesAndListsAreReportedOnce) {
  OpenSecurePhone({{"owner.1000484b.has_files", 1}});
  PutPhoneFile(R"(C:\App\Files\a.jpg)", "a");
  PutPhoneFile(R"(C:\App\Files\a.jpg.bak)", "old");
  PutPhoneFile(R"(C:\App\Files\locked)", "b");
  PutPhoneFile(R"(C:\App\Files\large)", Pattern(5'000'001));
  PutPhoneFile(R"(C:\App\Files\shrinks)", Pattern(5'000'001));
  On("ListPublicFiles").Fail(QV_ERR_BUSY);
  On("VEXUReadFile").Path(QVTEXT("a.jpg")).Times(3).Fail(QV_ERR_BUSY);
  On("VEXUReadFile").Path(QVTEXT("locked")).Fail(QV_ERR_ACCESS_DENIED);
  On("VEXUCopyFile").Path(QVTEXT("large")).Fail(QV_ERR_FILE_BUSY);
  On("VEXUCopyFile").Path(QVTEXT("shrinks")).Run([&](auto&) {
    PutPhoneFile(R"(C:\App\Files\shrinks)", "small");
  });
  EXPECT_EQ(BackUpPlatform(kAll, DE_MEMORY_CARD), QV_OK);
  EXPECT_THAT(
      log_.failures(),
      testing::UnorderedElementsAre(
          Notice{kPlatformBackupFailure, 0, QV_ERR_BUSY},
          Notice{kPlatformBackupFailure, DE_MEMORY_CARD | DE_VALUE_FILE, QV_ERR_FILE_BUSY},
          Notice{kPlatformBackupFailure, DE_MEMORY_CARD | DE_VALUE_FILE, QV_ERR_ACCESS_DENIED}));
  OpenEmptyPhone();
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(RestoredFiles(),
            (FileTree{{"a.jpg", "a"}, {"a.jpg.bak", "old"}, {"shrinks", "small"}}));
}

// The last listing is reported as any other, and what the backup holds is kept.
TEST_F(MavSecureTest, AFailedLastListingOfPublicFilesKeepsTheBackup) {
  OpenSecurePhone();
  PutData(kContactsOwner, 3, "passive");
  PutPhoneFile(R"(C:\App\Files\a.txt)", "a");
  ForOwner("ListPublicFiles", kApplication).Fail(QV_ERR_BUSY);
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformBackupFailure, 0, QV_ERR_BUSY}}));
  EXPECT_EQ(StoredPlatformContents(), 0x100000Du);
  OpenEmptyPhone();
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(RestoredData(kContactsOwner, 3), "passive");
  EXPECT_FALSE(PhoneFile(R"(C:\App\Files\a.txt)", kOtherDeviceId));
}

TEST_F(MavSecureTest, APublicFileAmongTheUserFilesIsStoredOnceAndStillRestored) {
  const qvsim::Settings on_card = {{"owner.2000aaaa.drives", "C, E"}};
  OpenSecurePhone(on_card);
  PutPhoneFile(R"(E:\App\song.mp3)", "la la la");
  ASSERT_EQ(BackUpPlatform(kAll | DE_CONTENT_USER_FILES, DE_MEMORY_CARD), QV_OK);
  EXPECT_THAT(*PcFile(kFile), Not(HasSubstr("\x08\x10\0\0"s)));
  OpenEmptyPhone(on_card);
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(RestoredFiles(R"(E:\App)"), (FileTree{{"song.mp3", "la la la"}}));
}

TEST_F(MavSecureTest, FilesOnMassMemoryNeedItsBit) {
  const qvsim::Settings mass = {{"memory.E.type", "DEV2"}, {"owner.2000aaaa.drives", "e"}};
  OpenSecurePhone(mass);
  PutPhoneFile(R"(E:\App\map)", "roads");
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  OpenEmptyPhone(mass);
  ASSERT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_FALSE(PhoneFile(R"(E:\App\map)", kOtherDeviceId));
  ASSERT_EQ(RestorePlatform(kAll, DE_MEMORY_ALL_PHONE), QV_OK);
  EXPECT_EQ(PhoneFile(R"(E:\App\map)", kOtherDeviceId), "roads");
}

TEST_F(MavSecureTest, AFileThatCannotBeWrittenBackSparesTheOthers) {
  OpenSecurePhone();
  for (const char* name : {"1", "2", "3"}) PutPhoneFile(R"(C:\App\Files\)"s + name, name);
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  OpenEmptyPhone();
  On("VEXUCreateFolder").Fail(QV_ERR_FOLDER_PROTECTED);
  On("VEXUWriteFile").Nth(2).Fail(QV_ERR_CONNECTION_FAILED);
  EXPECT_EQ(RestorePlatform(kAll), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_THAT(RestoredFiles(), ElementsAre(Key("2")));
  EXPECT_EQ(log_.failures().at(0), (Notice{kPlatformRestoreFailure, 4, QV_ERR_FOLDER_PROTECTED}));
  EXPECT_THAT(log_.Get(), Contains(Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE}));
  EXPECT_THAT(Modes(), ElementsAre("4/100"));
}

TEST_F(MavSecureTest, AStoredPathThatClimbsIsNotFollowed) {
  OpenSecurePhone({{"owner.2000aaaa.public_folders", R"(C:\App\zz, C:\App\Files)"}});
  PutPhoneFile(R"(C:\App\zz\stray)", "stray");
  PutPhoneFile(R"(C:\App\Files\a)", "a");
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  std::string file = *PcFile(kFile);
  for (size_t at; (at = file.find("z\0z\0"s)) != std::string::npos;) file.replace(at, 4, ".\0.\0"s);
  PutPcFile(kFile, Sealed(file));
  OpenEmptyPhone();
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformRestoreFailure, 4, QV_ERR_BAD_FILE_NAME}}));
  EXPECT_EQ(Journal("VEXUCreateFolder").size(), 2u);
  EXPECT_EQ(RestoredFiles(), (FileTree{{"a", "a"}}));
}

TEST_F(MavSecureTest, AnOwnerThatThePhoneLacksIsSuppliedInBothTypesOnAnActiveDrive) {
  OpenSecurePhone();
  PutData(kContactsOwner, 6, "active");
  PutData(kContactsOwner, 3, "passive");
  ASSERT_EQ(BackUpPlatform(DE_CONTENT_CONTACTS), QV_OK);
  OpenEmptyPhone({{"owners", "1000484b"}, {"owner.1000484b.drives", "E"}, {"memory.C.name", "c:"}});
  EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_EQ(log_.failures(),
            Notices(2, {kPlatformRestoreFailure, DE_SUB_CONTACTS, QV_ERR_INVALID_PARAMETER}));

  phone(kOtherDeviceId).Set({{"owner.1000484b.drives", "C"}});
  EXPECT_EQ(RestorePlatform(DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_EQ(RestoredData(kContactsOwner, 6), "active");
  EXPECT_EQ(RestoredData(kContactsOwner, 3), "passive");
}

TEST_F(MavSecureTest, SomeOwnersAreTreatedApart) {
  OpenSecurePhone({{"platform_value", 319},
                   {"owners", "101f99f6, 101f8599, 101F84EB, 20001F63"},
                   {"owner.101F84EB.has_files", 1},
                   {"owner.20001F63.has_files", 1}});
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_THAT(Sent("RequestData", "uid"), ElementsAre("101F84EB", "20001F63"));
  EXPECT_THAT(Sent("ListPublicFiles", "uid"), ElementsAre("20001F63"));
  EXPECT_THAT(Sent("GetDataSize", "text"), ElementsAre(Not(HasSubstr("20001F63"))));

  OpenEmptyPhone({{"platform_value", 320}, {"owners", "101f99f6"}});
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  EXPECT_THAT(Sent("RequestData", "uid"), ElementsAre("101f99f6"));
}

TEST_F(MavSecureTest, ASupplyThatMakesNoProgressEnds) {
  OpenSecurePhone();
  PutData(kContactsOwner, 3, "abc");
  PutData(kMessagesOwner, 3, "def");
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  OpenEmptyPhone();
  On("UpdateDeviceInfo").Always().Fail(404);
  ForOwner("SupplyData", kContactsOwner).Fail(206);
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(),
            (Notices{{kPlatformRestoreFailure, DE_SUB_CONTACTS, QV_ERR_REQUEST_FAILED}}));
  EXPECT_EQ(RestoredData(kMessagesOwner, 3), "def");
}

TEST_F(MavSecureTest, ACancelStopsOnlyALongSupplyAndFailsItsOwner) {
  OpenSecurePhone();
  PutData(kContactsOwner, 3, "abc");
  PutData(kMessagesOwner, 3, "def");
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  OpenEmptyPhone();
  CancelWhileWaiting("SupplyData");
  EXPECT_EQ(RestorePlatform(kAll), QV_ERR_CANCELLED);
  EXPECT_EQ(Journal("TaskStatus").size(), 199u);
  EXPECT_EQ(Journal("Cancel").size(), 1u);
  EXPECT_THAT(Sent("SupplyData", "uid"), ElementsAre("10003a73"));
  EXPECT_THAT(Modes(), ElementsAre("4/100"));
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformRestoreFailure, DE_SUB_CONTACTS, QV_ERR_CANCELLED},
                                      {kPlatformRestoreFailure, 0, QV_ERR_CANCELLED}}));
  EXPECT_THAT(log_.Get(), Contains(Notice{DE_NOTIFY_RESTORE_NOTICE | DE_PLATFORM_RESTORE}));
}

TEST_F(MavSecureTest, ARecordThatLeavesTheSectionIsNotUsed) {
  OpenSecurePhone();
  PutData(kContactsOwner, 6, "active");
  PutData(kMessagesOwner, 3, "last record");
  ASSERT_EQ(BackUpPlatform(kAll), QV_OK);
  std::string file = *PcFile(kFile);
  file[file.find("last record") - 8] += 3;
  PutPcFile(kFile, Sealed(file));
  OpenEmptyPhone();
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformRestoreFailure, 0, QV_ERR_FILE_CORRUPT}}));
  EXPECT_THAT(Sent("SupplyData", "data_type"), ElementsAre("6"));

  // Among the owners, that ends the restore before it has begun.
  file[file.find("\x01\x10\0\0\3\0\0\0"s) + 9] = 0x7F;
  PutPcFile(kFile, Sealed(file));
  qvsim::ClearJournal();
  EXPECT_EQ(RestorePlatform(kAll), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kPlatformRestoreFailure, 0, QV_ERR_FILE_CORRUPT}}));
  EXPECT_THAT(Modes(), IsEmpty());
}

}  // namespace
}  // namespace qvtest
