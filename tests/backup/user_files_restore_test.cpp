#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

class UserFilesRestoreTest : public BackupTest {
 protected:
  // Backs up a phone that holds these files, and opens an empty one in its place.
  void BackUpAndChangePhones(const FileTree& files, const qvsim::Settings& overrides = {},
                             std::string_view profile = "mav-secure") {
    OpenNewPhone(profile, {}, kOtherDeviceId);
    for (const auto& [path, contents] : files) {
      phone_files(kOtherDeviceId)
          .Put(qvapi::FromUtf8(path), qvsim::Bytes(contents.begin(), contents.end()),
               {.modified = SampleTime()});
    }
    ASSERT_EQ(BackUp(kPhoneAndCard), QV_OK);
    OpenNewPhone(profile, overrides);
  }

  const std::string photo_ = Pattern(2000);
};

TEST_F(UserFilesRestoreTest, OnlyAPlatformRestoreOverwritesAChangedFile) {
  BackUpAndChangePhones({{R"(E:\photo.jpg)", photo_}, {R"(E:\small.txt)", "old"}});
  PutPhoneFile(R"(E:\photo.jpg)", "changed");
  PutPhoneFile(R"(E:\photo_(1).jpg)", "another");
  PutPhoneFile(R"(E:\small.txt)", "new");
  const FileTree expected = {{"photo.jpg", "changed"},
                             {"photo_(1).jpg", "another"},
                             {"photo_(2).jpg", photo_},
                             {"small.txt", "old"}};
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Restore(), QV_OK);
    EXPECT_EQ(PhoneTree("E:"), expected);
  }
  EXPECT_EQ(qvsim::Journal("VEXUWriteFile").size(), 3u);

  ASSERT_EQ(Restore(DE_MEMORY_CARD, DE_PLATFORM_RESTORE), QV_OK);
  EXPECT_EQ(PhoneFile(R"(E:\photo.jpg)"), photo_);
  phone().Set({{"type_code", "qm-90"}});
  Open();
  EXPECT_EQ(Restore(DE_MEMORY_CARD, DE_PLATFORM_RESTORE), QV_ERR_DEVICE_NOT_SUPPORTED);
}

TEST_F(UserFilesRestoreTest, AFileThatThePhoneDoesNotDescribeIsNotOverwritten) {
  BackUpAndChangePhones({{R"(E:\a.jpg)", photo_}, {R"(E:\b.jpg)", photo_}});
  PutPhoneFile(R"(E:\a.jpg)", "newer");
  PutPhoneFile(R"(E:\b.jpg)", "newer");
  On("VEXUGetFileInfo").Path(QVTEXT("a.jpg")).Always().Fail(QV_ERR_FILE_BUSY);
  On("VEXUGetFileInfo").Path(QVTEXT("b.jpg")).Fail(QV_ERR_BUSY);  // It is asked again.
  ASSERT_EQ(Restore(), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kContentRestoreFailure, 0x200004, QV_ERR_FILE_BUSY}}));
  EXPECT_EQ(PhoneTree("E:"),
            (FileTree{{"a.jpg", "newer"}, {"b.jpg", "newer"}, {"b_(1).jpg", photo_}}));
}

TEST_F(UserFilesRestoreTest, ALostPhoneIsNotTakenForAFullOne) {
  BackUpAndChangePhones({{R"(E:\Trips\a.jpg)", "a"}});
  On("VEXUSetCurrentFolder").Always().Fail(QV_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(Restore(), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_FALSE(PcFile("Phone/MMC/Trips/a.jpg"));
}

TEST_F(UserFilesRestoreTest, AFailureAfterARestoredSectionIsAtLeastReported) {
  BackUpAndChangePhones({{R"(C:\Data\a)", "a"}, {R"(E:\b)", "b"}});
  On("VEXURefreshFileSystem").Nth(2).Fail(QV_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(Restore(kPhoneAndCard), QV_OK);
  EXPECT_EQ(log_.failures(),
            (Notices{{kContentRestoreFailure, DE_MEMORY_CARD, QV_ERR_OUT_OF_MEMORY}}));
}

TEST_F(UserFilesRestoreTest, ACancelComesBeforeTheFailureOfThePass) {
  BackUpAndChangePhones({{R"(E:\a.jpg)", "a"}});
  const auto cancel = [&](const qvsim::Call&) { EXPECT_EQ(DECancel(session_), QV_OK); };
  On("VEXUWriteFile").Unplug();
  On("VEXUCloseFileSystem").Run(cancel);
  EXPECT_EQ(Restore(), QV_ERR_CANCELLED);
}

TEST_F(UserFilesRestoreTest, WhatThePhoneCannotTakeGoesBesideTheFile) {
  BackUpAndChangePhones(
      {{R"(E:\.hidden)", "1"}, {R"(E:\a\x.jpg)", "22"}, {R"(E:\b\x.jpg)", "333"}});
  phone_files().SetFreeBytes(QVTEXT("MMC"), 0);
  ASSERT_EQ(Restore(), QV_OK);
  EXPECT_EQ(PcTree("Phone"), (FileTree{{"MMC/a/x.jpg", "22"}, {"MMC/b/x.jpg", "333"}}));
  EXPECT_EQ(log_.failures(), (Notices{{kContentRestoreFailure, DE_MEMORY_CARD | DE_VALUE_FILE_TO_PC,
                                       QV_ERR_INVALID_PARAMETER}}));
  EXPECT_EQ(log_.Get(DE_NOTIFY_PROGRESS), Notices(2, {DE_NOTIFY_PROGRESS | DE_CONTENT_RESTORE,
                                                      DE_MEMORY_CARD | DE_VALUE_FILE_TO_PC, 100}));
}

TEST_F(UserFilesRestoreTest, ThePhonesOwnMemoryKeepsAReserve) {
  BackUpAndChangePhones({{R"(C:\Data\Images\a.jpg)", photo_}}, qvsim::WithoutCard());
  phone_files().SetFreeBytes(QVTEXT("DEV"), 5'001'999);
  ASSERT_EQ(Restore(DE_MEMORY_PHONE), QV_OK);
  EXPECT_EQ(PcTree("Phone"), (FileTree{{"DEV/Data/Images/a.jpg", photo_}}));
  EXPECT_EQ(PhoneTree(R"(C:\Data)"), FileTree());

  phone_files().SetFreeBytes(QVTEXT("DEV"), 5'002'000);
  ASSERT_EQ(Restore(DE_MEMORY_PHONE), QV_OK);
  EXPECT_EQ(PhoneTree(R"(C:\Data)"), (FileTree{{"Images/a.jpg", photo_}}));
}

TEST_F(UserFilesRestoreTest, PhoneMemoryFilesPreferTheCard) {
  BackUpAndChangePhones({{R"(C:\Data\a.jpg)", "a"}, {R"(C:\Data\Cities\map)", "skipped"}});
  ASSERT_EQ(Restore(DE_MEMORY_ALL_PHONE), QV_OK);
  EXPECT_EQ(PhoneTree("E:"), (FileTree{{"DEV/Data/a.jpg", "a"}}));
}

TEST_F(UserFilesRestoreTest, AFeaturePhoneOfAnotherLanguageKeepsTheFilesApart) {
  BackUpAndChangePhones({{R"(C:\predefgallery\a.jpg)", "a"}}, {{"language", "fi"}}, "kel-files");
  ASSERT_EQ(Restore(DE_MEMORY_PHONE, DE_PLATFORM_RESTORE), QV_OK);
  EXPECT_EQ(PhoneTree(R"(C:\predefgallery)"), (FileTree{{"Qelvo K530/predefgallery/a.jpg", "a"}}));
}

TEST_F(UserFilesRestoreTest, EachFailedWriteIsReportedOrGoesToThePc) {
  BackUpAndChangePhones({{"E:\\a", "a"}, {"E:\\b", "b"}, {"E:\\c", "c"}, {"E:\\d", "d"}});
  On("VEXUWriteFile").Path(QVTEXT("a")).Always().Fail(QV_ERR_ACCESS_DENIED);
  On("VEXUWriteFile").Path(QVTEXT("b")).Fail(QV_ERR_BUSY);
  On("VEXUWriteFile").Path(QVTEXT("c")).Always().Fail(QV_ERR_FILE_TOO_BIG);
  ASSERT_EQ(Restore(), QV_OK);
  EXPECT_EQ(log_.failures(), (Notices{{kContentRestoreFailure, 0x200004, QV_ERR_ACCESS_DENIED}}));
  EXPECT_EQ(PhoneTree("E:"), (FileTree{{"b", "b"}, {"d", "d"}}));
  EXPECT_EQ(PcTree("Phone"), (FileTree{{"MMC/c", "c"}}));

  On("VEXUGetMemoryValues").Fail(QV_ERR_FAILED);
  EXPECT_EQ(Restore(), QV_OK);
  EXPECT_EQ(log_.failures(),
            Notices(4, {kContentRestoreFailure, 0x200004, QV_ERR_DEVICE_MEMORY_LOW}));

  On("VEXUWriteFile").Path(QVTEXT("d")).Unplug();
  EXPECT_EQ(Restore(), QV_ERR_DEVICE_DISCONNECTED);
}

TEST_F(UserFilesRestoreTest, OfManyFilesThosePresentAreSkippedSilently) {
  FileTree files;
  for (int i = 0; i < 31; ++i) files["E:\\Notes\\" + std::to_string(i)] = "note";
  BackUpAndChangePhones(files);
  ASSERT_EQ(Restore(), QV_OK);
  phone_files().Delete(QVTEXT("E:\\Notes\\7"));
  ASSERT_EQ(Restore(), QV_OK);
  EXPECT_EQ(log_.Get(DE_NOTIFY_PROGRESS).size(), 1u);
  EXPECT_EQ(PhoneTree("E:").size(), 31u);
}

TEST_F(UserFilesRestoreTest, RestoresByExtensionAndForgetsTheFilter) {
  BackUpAndChangePhones({{"E:\\a.JPG", "a"}, {"E:\\b.txt", "b"}, {"E:\\c", "c"}});
  const DE_BACKUP_OPTIONS what = UserFiles();
  const auto restore = [&](const String& path, const WCHAR* chosen, const WCHAR* excluded) {
    return DERestoreUFByExt(session_, DE_CONTENT_RESTORE, &what, path.c_str(), chosen, excluded);
  };
  EXPECT_EQ(restore(PcPath("missing.qvk"), QVTEXT("jpg"), nullptr), QV_ERR_FILE_NOT_FOUND);
  ASSERT_EQ(restore(path_, QVTEXT("jpg"), nullptr), QV_OK);
  EXPECT_EQ(PhoneTree("E:"), (FileTree{{"a.JPG", "a"}}));
  ASSERT_EQ(restore(path_, QVTEXT("*"), QVTEXT("txt")), QV_OK);
  EXPECT_EQ(PhoneTree("E:"), (FileTree{{"a.JPG", "a"}, {"c", "c"}}));
  ASSERT_EQ(Restore(), QV_OK);
  EXPECT_EQ(PhoneTree("E:").size(), 3u);
  EXPECT_EQ(log_.Get(DE_NOTIFY_START), (Notices{{DE_NOTIFY_START | DE_CONTENT_RESTORE, 0, 1}}));
}

TEST_F(UserFilesRestoreTest, AHostileEntryIsReportedAndWritesNothing) {
  const auto wide = [](std::string_view text) {
    std::string units;
    for (const char each : text) units += {each, '\0'};
    return units;
  };
  const struct {
    size_t offset;
    std::string bytes;
    DWORD value1;
    QVRESULT reported;
  } cases[] = {
      {217, wide(R"(..\x\)"), 0x200004, QV_ERR_BAD_FILE_NAME},   // The name.
      {201, wide(R"(../../)"), 0x200004, QV_ERR_BAD_FILE_NAME},  // The folder.
      {164, "J", 0x200004, QV_ERR_FILE_CORRUPT},                 // The data's head.
      {181, "\x10", 0x200004, QV_ERR_FILE_CORRUPT},              // The offset.
      {231, "\xFF\xFF\xFF\xFF", 0x200004, QV_ERR_FILE_CORRUPT},  // The size.
      {177, "\xFF\xFF\xFF\xFF", 0x200000, QV_ERR_FILE_CORRUPT},  // The count.
      {173, "\2", 0x200000, QV_ERR_BAD_FILE_FORMAT},             // The index's version.
  };
  OpenNewPhone();
  for (const uint64_t room : {1000, 0}) {
    phone_files().SetFreeBytes(QVTEXT("MMC"), room);
    for (const auto& each : cases) {
      PutPcFile(kFile, Sealed(SampleBackup().replace(each.offset, each.bytes.size(), each.bytes)));
      EXPECT_EQ(Restore(), QV_OK);
      EXPECT_EQ(log_.failures(), (Notices{{kContentRestoreFailure, each.value1, each.reported}}))
          << each.offset;
    }
  }
  EXPECT_TRUE(qvsim::Journal("VEXUWriteFile").empty());
  EXPECT_FALSE(std::filesystem::exists(sandbox_.root() / "Phone"));
}

// Item 9 of issue 30: a phone-file call that answers a positive status has not done its work, and
// no restore takes it for success.
TEST_F(UserFilesRestoreTest, APositiveStatusOfAFileCallIsNoSuccess) {
  BackUpAndChangePhones({{R"(E:\a.jpg)", "a"},
                         {R"(E:\b.jpg)", "b"},
                         {R"(E:\Trips\c.jpg)", "c"},
                         {R"(E:\d.jpg)", "d"}});
  On("VEXUWriteFile").Always().Fail(1);
  On("VEXUCopyFile").Always().Fail(1);
  const QVRESULT restored = Restore();
  const FileTree on_phone = PhoneTree("E:");
  EXPECT_TRUE(QV_FAILED(restored) || !log_.failures().empty())
      << on_phone.size() << " files on the phone after a restore that told nothing";
}

}  // namespace
}  // namespace qvtest
