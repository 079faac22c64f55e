// A restore from a backup file that is not whole changes nothing on the phone.
#include <qvapi/content.h>

#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

// The data of the first section begin after the file's header and the section's own.
constexpr size_t kFirstSectionData = 116 + 44;

class DamagedFileTest : public BackupTest {
 protected:
  size_t ContactCount() {
    ContentClient client(device_id_.c_str(), CA_CONTENT_CONTACTS);
    return client.List().items.size();
  }

  QVRESULT Run(DWORD options, DWORD clear_first) {
    log_.Clear();
    const bool platform = options & (DE_PLATFORM_BACKUP | DE_PLATFORM_RESTORE);
    DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE, .clear_first = clear_first};
    (platform ? what.platform_content : what.ct_content) = DE_CONTENT_CONTACTS;
    return (options & (DE_PLATFORM_BACKUP | DE_CONTENT_BACKUP))
               ? DEBackup(session_, options, &what, path_.c_str())
               : DERestore(session_, options, &what, path_.c_str());
  }

  String device_id_;
};

// One changed byte in a section, a count or the inside of a record, may still read as a sound
// shorter section; the restore must refuse it before it clears what the phone holds.
TEST_F(DamagedFileTest, IsRefusedBeforeThePhoneChanges) {
  const struct {
    const char* profile;
    DWORD backup, restore;
    size_t offset;  // Into the contacts section's data.
  } cases[] = {
      {"kel-messages", DE_PLATFORM_BACKUP, DE_PLATFORM_RESTORE, 5},  // The entry count.
      {"kel-files", DE_PLATFORM_BACKUP, DE_PLATFORM_RESTORE, 12},
      {"mav-list", DE_PLATFORM_BACKUP, DE_PLATFORM_RESTORE, 40},
      {"kel-files", DE_CONTENT_BACKUP, DE_CONTENT_RESTORE, 1},    // The number listed.
      {"mav-secure", DE_CONTENT_BACKUP, DE_CONTENT_RESTORE, 30},  // Inside a vCard.
  };
  int phones = 0;
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.profile << " " << test.restore);
    device_id_ = qvapi::FromUtf8("phone-" + std::to_string(++phones));
    qvsim::AddSamples(MakePhone(test.profile, {}, device_id_.c_str()), 3, "contacts");
    Open(device_id_.c_str());
    ASSERT_EQ(Run(test.backup, 0), QV_OK);
    ASSERT_EQ(ContactCount(), 3u);
    std::string file = *PcFile(kFile);
    file[kFirstSectionData + test.offset] ^= 0x01;
    PutPcFile(kFile, file);

    EXPECT_EQ(Run(test.restore, 0x10000), QV_ERR_FILE_CORRUPT);
    EXPECT_EQ(log_.failures(),
              (Notices{{DE_NOTIFY_FAILURE | test.restore, 0, QV_ERR_FILE_CORRUPT}}));
    EXPECT_EQ(log_.Contents(DE_NOTIFY_FAILURE), std::vector<DWORD>{DE_CONTENT_CONTACTS});
    EXPECT_EQ(ContactCount(), 3u);

    // The same file whole restores.
    file[kFirstSectionData + test.offset] ^= 0x01;
    PutPcFile(kFile, file);
    EXPECT_EQ(Run(test.restore, 0x10000), QV_OK);
    EXPECT_EQ(ContactCount(), 3u);
  }
}

}  // namespace
}  // namespace qvtest
