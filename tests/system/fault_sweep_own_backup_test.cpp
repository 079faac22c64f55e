// The fault sweep of the phones' own backups and restores: a feature phone's through its requests
// and files, a feature phone's backup server, and a smartphone's backup list.
#include "simulator/core/settings/phone_settings.h"
#include "simulator/core/sms/store.h"
#include "tests/backup/kel_fixture.h"
#include "tests/backup/mav_list_fixture.h"
#include "tests/system/fault_sweep.h"

namespace qvtest {
namespace {

using Kept = FaultSweepTest::FileTree;

// ---- What each phone's backup keeps, read from the simulator's stores ---------------------------

void KeepPhonebook(qvsim::Phone& phone, Kept& kept) {
  for (const BYTE memory : {RUQ_PB_MEMORY_PHONE, RUQ_PB_MEMORY_GROUPS}) {
    for (const auto& entry : qvsim::PhonebookOf(phone).All(memory)) {
      const auto* name = entry.Field(RUQ_PB_FIELD_NAME);
      kept["phonebook " + std::to_string(memory) + "/" + (name ? qvapi::ToUtf8(name->text) : "")] +=
          "+";
    }
  }
}

Kept KeptByRequests(FaultSweepTest& test, const WCHAR* device_id) {
  qvsim::Phone& phone = test.phone(device_id);
  Kept kept;
  KeepPhonebook(phone, kept);
  for (const BYTE store : {RUQ_CAL_STORE_ENTRIES, RUQ_CAL_STORE_TODOS, RUQ_CAL_STORE_NOTES}) {
    kept["calendar " + std::to_string(store)] =
        std::to_string(qvsim::CalendarOf(phone).Count(store));
  }
  kept["inbox"] = std::to_string(qvsim::SmsStoreOf(phone).Locations(RUQ_SMS_FOLDER_INBOX).size());
  const qvsim::PhoneSettings& settings = qvsim::SettingsOf(phone);
  kept["bookmarks"] = std::to_string(settings.bookmarks.size());
  kept["setting sets"] = std::to_string(settings.setting_sets.size());
  // The phone's own lists are not the user's, and stay out of backups.
  kept["user's item lists"] =
      std::to_string(std::count_if(settings.item_lists.begin(), settings.item_lists.end(),
                                   [](const qvsim::SimItemList& list) { return list.flag == 0; }));
  return kept;
}

Kept KeptByServer(FaultSweepTest& test, const WCHAR* device_id) {
  Kept kept;
  KeepPhonebook(test.phone(device_id), kept);
  for (const char* path :
       {R"(C:\predefomadm\profile.cfg)", R"(C:\predefjava\predefcollections\game.jar)"}) {
    kept[path] = test.PhoneFile(path, device_id).value_or("(missing)");
  }
  return kept;
}

Kept KeptByList(FaultSweepTest& test, const WCHAR* device_id) {
  Kept kept;
  for (const char* path : kStored)
    kept[path] = test.PhoneFile(path, device_id).value_or("(missing)");
  return kept;
}

// A phone whose own backup the sweep takes: how it is made and filled, how a phone to restore
// onto is made, and what its backup keeps.
struct OwnBackupPhone {
  const char* profile;
  const qvsim::Settings& settings;
  const qvsim::Settings& target;
  void (*fill)(qvsim::Phone&);
  Kept (*kept)(FaultSweepTest&, const WCHAR*);
};

const qvsim::Settings kNoSettings;
// A phone to restore onto, with the built-in folders that a new phone lacks.
const qvsim::Settings kWholeFeaturePhone =
    kPhonebook +
    qvsim::Settings{{"folders.built_in",
                     R"(C:\predefmenuapps\predefmolbaxen, C:\predefhiddenfolder\predefmenus, )"
                     R"(C:\predefhiddenfolder\usernote, C:\predefgallery\predefplaylist, )"
                     R"(C:\predefinfofolder, C:\predefdictionary, C:\predeffiledownload, )"
                     R"(C:\predefjava\predefgames, C:\predefjava\predefcollections, )"
                     R"(C:\predefmenuapps\predefemail)"}};

// The whole phone, with a file in each built-in folder that the backup takes (it tells of one
// that is missing or empty).
void FillWholeFeaturePhone(qvsim::Phone& phone) {
  FillWholePhone(phone);
  constexpr const WCHAR* kBuiltIn[] = {QVTEXT("predefmenuapps\\predefmolbaxen"),
                                       QVTEXT("predefhiddenfolder\\predefmenus"),
                                       QVTEXT("predefhiddenfolder\\usernote"),
                                       QVTEXT("predefgallery\\predefplaylist"),
                                       QVTEXT("predefinfofolder"),
                                       QVTEXT("predefdictionary"),
                                       QVTEXT("predeffiledownload"),
                                       QVTEXT("predefjava\\predefgames"),
                                       QVTEXT("predefjava\\predefcollections"),
                                       QVTEXT("predefmenuapps\\predefemail")};
  for (const WCHAR* folder : kBuiltIn) {
    phone.files().Put(String(QVTEXT("C:\\")) + folder + QVTEXT("\\a.txt"), qvsim::ToBytes("a"));
  }
}

const OwnBackupPhone kByRequests = {"kel-messages", kPhonebook, kWholeFeaturePhone,
                                    FillWholeFeaturePhone, KeptByRequests};
const OwnBackupPhone kByServer = {"kel-server", kNoSettings, kNoSettings, FillServerPhone,
                                  KeptByServer};
const OwnBackupPhone kByList = {"mav-list", kNoSettings, kListTarget, FillListPhone, KeptByList};

// ---- The rows
// ------------------------------------------------------------------------------------

Outcome OwnRestore(FaultSweepTest& test, const WCHAR* device_id) {
  return test.WithBackupSession(device_id, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, kAllPlatformContents, 0};
    return DERestore(session, DE_PLATFORM_RESTORE, &what, test.BackupPath().c_str());
  });
}

Outcome OwnBackUp(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, kAllPlatformContents, 0};
    return DEBackup(session, DE_PLATFORM_BACKUP, &what, test.BackupPath().c_str());
  });
}

Outcome RestoreOntoOther(FaultSweepTest& test) {
  return OwnRestore(test, FaultSweepTest::kOtherDeviceId);
}

template <const OwnBackupPhone& kPhone>
void PrepareOwnBackup(FaultSweepTest& test) {
  kPhone.fill(test.MakePhone(kPhone.profile, kPhone.settings));
  test.items_before_ = kPhone.kept(test, FaultSweepTest::kDeviceId);
}

template <const OwnBackupPhone& kPhone>
void CheckOwnBackup(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(kPhone.kept(test, FaultSweepTest::kDeviceId), test.items_before_)
      << "A backup changed what the phone holds.";
  FaultSweepTest::FileTree files = test.PhoneFiles();
  if (!outcome.clean()) {
    // A smartphone lays out its stores as files for the time of its backup, and only the end of
    // the backup, which a failure may keep from it, takes them away.
    std::erase_if(files, [&](const auto& file) {
      return !test.phone_before_.contains(file.first) &&
             (file.first.starts_with("C/System/Data/") || file.first.starts_with("C/System/Mail/"));
    });
  }
  EXPECT_EQ(Summary(files), Summary(test.phone_before_)) << "A backup changed the phone's files.";
  if (!outcome.clean()) return;
  EXPECT_EQ(DECheckFileIntegrity(test.BackupPath().c_str(), nullptr), QV_OK);
  DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
  ASSERT_EQ(DEGetFileInfo(nullptr, test.BackupPath().c_str(), &info), QV_OK);
  EXPECT_EQ(info.platform_content & kAllPlatformContents, kAllPlatformContents)
      << "A clean backup left contents out.";
  DEFreeFileInfoStructure(&info);
  const String spare = test.MakeSparePhone(kPhone.profile, kPhone.target);
  const Outcome restored = OwnRestore(test, spare.c_str());
  EXPECT_TRUE(restored.clean()) << "restoring the backup elsewhere: " << restored;
  EXPECT_EQ(kPhone.kept(test, spare.c_str()), test.items_before_)
      << "A clean backup left items out.";
}

template <const OwnBackupPhone& kPhone>
void PrepareOwnRestore(FaultSweepTest& test) {
  PrepareOwnBackup<kPhone>(test);
  test.BackUpOnce(std::string("own ") + kPhone.profile, OwnBackUp);
  test.MakePhone(kPhone.profile, kPhone.target, FaultSweepTest::kOtherDeviceId);
}

// A restore replaces what the phone holds of each content; whatever it tells, the backup and the
// phone it came from are as they were, and a clean one brings everything.
template <const OwnBackupPhone& kPhone>
void CheckOwnRestore(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_TRUE(test.PcFile(FaultSweepTest::kBackup) == test.backup_before_)
      << "A restore changed the backup.";
  EXPECT_EQ(kPhone.kept(test, FaultSweepTest::kDeviceId), test.items_before_);
  if (outcome.clean()) {
    EXPECT_EQ(kPhone.kept(test, FaultSweepTest::kOtherDeviceId), test.items_before_)
        << "A clean restore left items out.";
  }
}

// A feature phone's built-in folder, restored onto a phone that holds the same files and one more:
// the restore deletes what the backup did not hold, and never a file that it failed to write back.
constexpr char kMirrored[] = R"(C:\predefmenuapps\predefmolbaxen\)";

void PutMirroredFile(FaultSweepTest& test, const WCHAR* device_id, const char* name) {
  test.phone(device_id).files().Put(qvapi::FromUtf8(std::string(kMirrored) + name),
                                    qvsim::ToBytes(name));
}

void PutMirroredFiles(FaultSweepTest& test, const WCHAR* device_id) {
  for (const char* name : {"a.txt", "b.txt"}) PutMirroredFile(test, device_id, name);
}

Outcome FolderRestore(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kOtherDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, DE_CONTENT_SETTINGS, 0};
    return DERestore(session, DE_PLATFORM_RESTORE, &what, test.BackupPath().c_str());
  });
}

void PrepareFolderRestore(FaultSweepTest& test) {
  FillWholeFeaturePhone(test.MakePhone("kel-files", kWholeFeaturePhone));
  PutMirroredFiles(test, FaultSweepTest::kDeviceId);
  test.BackUpOnce("own kel-files settings", [](FaultSweepTest& test) {
    return test.WithBackupSession(FaultSweepTest::kDeviceId, [&](DEHANDLE session) {
      const DE_BACKUP_OPTIONS what = {DE_BACKUP_OPTIONS_SIZE, DE_CONTENT_SETTINGS, 0};
      return DEBackup(session, DE_PLATFORM_BACKUP, &what, test.BackupPath().c_str());
    });
  });
  test.MakePhone("kel-files", kWholeFeaturePhone, FaultSweepTest::kOtherDeviceId);
  PutMirroredFiles(test, FaultSweepTest::kOtherDeviceId);
  PutMirroredFile(test, FaultSweepTest::kOtherDeviceId, "new.txt");
}

void CheckFolderRestore(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_TRUE(test.PcFile(FaultSweepTest::kBackup) == test.backup_before_)
      << "A restore changed the backup.";
  for (const char* name : {"a.txt", "b.txt"}) {
    EXPECT_EQ(test.PhoneFile(std::string(kMirrored) + name, FaultSweepTest::kOtherDeviceId),
              std::optional<std::string>(name))
        << name << " is gone from the phone after " << outcome;
  }
}

constexpr Operation kOperations[] = {
    {"feature phone own backup", PrepareOwnBackup<kByRequests>, OwnBackUp,
     CheckOwnBackup<kByRequests>, true},
    {"feature phone own restore", PrepareOwnRestore<kByRequests>, RestoreOntoOther,
     CheckOwnRestore<kByRequests>, true},
    {"feature phone folder restore onto its files", PrepareFolderRestore, FolderRestore,
     CheckFolderRestore, true},
    {"backup server backup", PrepareOwnBackup<kByServer>, OwnBackUp, CheckOwnBackup<kByServer>,
     true},
    {"backup server restore", PrepareOwnRestore<kByServer>, RestoreOntoOther,
     CheckOwnRestore<kByServer>, true},
    {"backup list backup", PrepareOwnBackup<kByList>, OwnBackUp, CheckOwnBackup<kByList>, true},
    {"backup list restore", PrepareOwnRestore<kByList>, RestoreOntoOther, CheckOwnRestore<kByList>,
     true},
};

class FaultSweepOwnBackup : public FaultSweep {};

TEST_P(FaultSweepOwnBackup, NothingIsLostThatWasNotReported) { Sweep(); }

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepOwnBackup,
                         testing::ValuesIn(SweepCases(kOperations)), CaseName);

}  // namespace
}  // namespace qvtest
