// Failures of the PC's disk during backups by content type and conversions of older files.
#include <qvapi/content.h>

#include "platform/posix/testing.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

class ContentTypeFaultTest : public BackupTest {
 protected:
  ContentTypeFaultTest() {
    OpenNewPhone("mav-secure");
    ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
    for (const char* name : {"Ann", "Bob", "Cy"}) {
      EXPECT_EQ(client.WriteContact({{CA_FIELD_SUB_TYPE_FN, name}}), QV_OK);
    }
    EXPECT_EQ(client.Commit().result, QV_OK);
  }
  ~ContentTypeFaultTest() override { qvapi::posix::ClearFaults(); }

  QVRESULT BackUpContacts() {
    log_.Clear();
    const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                    .ct_content = DE_CONTENT_CONTACTS};
    return DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str());
  }

  DWORD StoredContacts() {
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    if (DEItemFindBegin(path_.c_str(), DE_CONTENT_CONTACTS, nullptr, &count, &find) == QV_OK) {
      DEItemFindEnd(find);
    }
    return count;
  }
};

TEST_F(ContentTypeFaultTest, AFullDiskEndsTheBackup) {
  for (const uint64_t room : {200u, 300u, 400u}) {
    qvapi::posix::FillDiskAfter(room);
    EXPECT_EQ(BackUpContacts(), QV_ERR_OUT_OF_MEMORY) << room;
    qvapi::posix::ClearFaults();
    DeleteFileW(path_.c_str());
  }
}

TEST_F(ContentTypeFaultTest, AFailedWriteDropsTheWholeSection) {
  qvapi::posix::FailFileCall(qvapi::posix::Call::kWriteFile, u"Phone.qvk", ERROR_WRITE_FAULT,
                             {.after = 1, .times = 1});
  EXPECT_EQ(BackUpContacts(), QV_OK);
  EXPECT_THAT(log_.failures(),
              ElementsAre(Notice{kContentBackupFailure, 0, QV_ERR_REQUEST_FAILED}));
  EXPECT_EQ(CheckFile(), QV_OK);
  EXPECT_EQ(StoredContacts(), 0u);
}

TEST_F(ContentTypeFaultTest, AConversionThatCannotBeWrittenLeavesTheSourceAlone) {
  std::string source = std::string("\3\0\0\0", 4) + std::string("\1\0\0\0a\0", 6) +
                       std::string("\1\0\0\0b\0", 6) + std::string("\2\0\0\0", 4);
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Dee\r\nEND:VCARD\r\n";
  source += std::string("\2\0\0\0\3\0\0\0f\0o\0o\0", 14);  // A folder "foo".
  source += std::string(
      "\1\0\0\0\3\0\0\0"
      "1\0.\0v\0",
      14);
  source += std::string(1, static_cast<char>(card.size())) + std::string(3, '\0') + card;
  source += std::string(4, '\0');
  ASSERT_GE(source.size(), 100u);  // Shorter files are not recognised.
  PutPcFile("phone.kpx", source);
  qvapi::posix::FillDiskAfter(150);
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_CONTACTS};
  EXPECT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, PcPath("phone.kpx").c_str()),
            QV_ERR_BAD_FILE_FORMAT);
  qvapi::posix::ClearFaults();
  EXPECT_EQ(PcFile("phone.kpx"), source);
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(qvapi::ToUtf8(PcPath("")))) {
    if (entry.path().filename().string().starts_with("phone.")) {
      beside.push_back(entry.path().filename().string());
    }
  }
  EXPECT_THAT(beside, ElementsAre("phone.kpx"));

  EXPECT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, PcPath("phone.kpx").c_str()), QV_OK);
  EXPECT_TRUE(PcFile("phone.qvk"));
}

}  // namespace
}  // namespace qvtest
