// Failures of the PC's disk during backups by content type and conversions of older files.
#include <qvapi/content.h>

#include "platform/posix/testing.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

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
  EXPECT_THAT(log_.failures(), ElementsAre(Notice{0x604, 0, QV_ERR_REQUEST_FAILED}));
  EXPECT_EQ(CheckFile(), QV_OK);
  EXPECT_EQ(StoredContacts(), 0u);
}

}  // namespace
}  // namespace qvtest
