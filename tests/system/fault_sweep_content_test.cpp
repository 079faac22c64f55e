// The fault sweep of the contents: a commit of contacts, and the backups and restores by content
// type, on a feature phone and on a smartphone.
#include <qvapi/content.h>

#include <filesystem>

#include "simulator/core/samples.h"
#include "tests/support/content_client.h"
#include "tests/support/item_count.h"
#include "tests/system/fault_sweep.h"

namespace qvtest {
namespace {

using Tally = FaultSweepTest::FileTree;

// The contacts' names and the notes' texts on a phone, as "contact/Ann" and "note/first", each with
// its number of copies. It reads through the exports, from a healthy phone.
Tally Items(const WCHAR* device_id, bool with_notes = true) {
  Tally items;
  const auto count = [&](const std::string& key) {
    items[key] = std::to_string(std::stoi(items.emplace(key, "0").first->second) + 1);
  };
  {
    ContentClient contacts(device_id, CA_CONTENT_CONTACTS);
    for (const Item& item : contacts.List().items) {
      const Fields fields = contacts.ReadContact(item);
      count("contact/" + (fields.empty() ? std::string() : fields[0].value));
    }
  }
  if (with_notes) {
    ContentClient notes(device_id, CA_CONTENT_NOTES);
    for (const Item& item : notes.List().items) {
      CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
      EXPECT_EQ(notes.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &note), QV_OK);
      count("note/" + qvapi::ToUtf8(qvapi::ViewOf(note.text)));
      CAFreeItemData(notes.connection(), CA_DATA_FORMAT_RECORD, &note);
    }
  }
  return items;
}

void AddContacts(const WCHAR* device_id, const std::vector<std::string>& names) {
  ContentClient client(device_id, CA_CONTENT_CONTACTS);
  for (const std::string& name : names) {
    ASSERT_EQ(client.WriteContact({{CA_FIELD_SUB_TYPE_FN, name}}), QV_OK);
  }
  ASSERT_EQ(client.Commit().result, QV_OK);
}

void AddNotes(const WCHAR* device_id, const std::vector<std::string>& texts) {
  ContentClient client(device_id, CA_CONTENT_NOTES);
  for (const std::string& text : texts) {
    const qvapi::Bstr bstr(qvapi::FromUtf8(text));
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE, bstr.get()};
    ASSERT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &note), QV_OK);
  }
  ASSERT_EQ(client.Commit().result, QV_OK);
}

// ---- A commit
// ------------------------------------------------------------------------------------

// Of three contacts, the commit renames one, deletes one and keeps one, and it adds a fourth.
constexpr char kKept[] = "contact/Ann";
constexpr char kEdited[] = "contact/Bob";
constexpr char kEdit[] = "contact/Bob Jr";
constexpr char kDeleted[] = "contact/Cy";
constexpr char kAdded[] = "contact/Dee";

template <const char* kProfile>
void PrepareCommit(FaultSweepTest& test) {
  test.MakePhone(kProfile);
  AddContacts(FaultSweepTest::kDeviceId, {"Ann", "Bob", "Cy"});
}

// Asks for what the phone still lacks, so that it may run again after a failure.
Outcome CommitChanges(FaultSweepTest&) {
  Outcome outcome;
  const auto client =
      ContentClient::Open(FaultSweepTest::kDeviceId, CA_CONTENT_CONTACTS, outcome.result);
  if (!client) return outcome;
  const ItemsAnswer listed = client->List();
  outcome.result = listed.result;
  if (QV_FAILED(outcome.result)) return outcome;

  std::vector<std::string> asked;  // In the order of the commit's entries.
  const auto buffer = [&](const char* change, QVRESULT buffered) {
    if (QV_FAILED(buffered)) {
      outcome.entries[change] = buffered;
      outcome.failures.push_back(buffered);
    } else {
      asked.push_back(change);
    }
  };
  bool added = false;
  for (const Item& item : listed.items) {
    const Fields fields = client->ReadContact(item);
    if (fields.size() == 1 && fields[0].sub_type == 0) {
      outcome.result = static_cast<QVRESULT>(std::stoul(fields[0].value, nullptr, 16));
      return outcome;
    }
    const std::string name = "contact/" + fields.at(0).value;
    if (name == kEdited)
      buffer(kEdit, client->WriteContact({{CA_FIELD_SUB_TYPE_FN, "Bob Jr"}}, item));
    if (name == kDeleted) buffer(kDeleted, client->Delete(item));
    added |= name == kAdded;
  }
  if (!added) buffer(kAdded, client->WriteContact({{CA_FIELD_SUB_TYPE_FN, "Dee"}}));

  const ItemsAnswer committed = client->Commit();
  if (QV_FAILED(committed.result)) outcome.result = committed.result;
  for (size_t i = 0; i < asked.size(); ++i) {
    // An entry that the commit does not give is a change that it does not vouch for.
    const QVRESULT result = i < committed.items.size() ? committed.items[i].result : QV_ERR_FAILED;
    outcome.entries[asked[i]] = result;
    if (QV_FAILED(result)) outcome.failures.push_back(result);
  }
  return outcome;
}

void CheckCommit(FaultSweepTest&, const Outcome& outcome) {
  const Tally items = Items(FaultSweepTest::kDeviceId, false);
  const auto copies = [&](const char* key) {
    return items.contains(key) ? std::stoi(items.at(key)) : 0;
  };
  const auto done = [&](const char* change) {
    return outcome.entries.contains(change) && QV_SUCCEEDED(outcome.entries.at(change));
  };
  for (const auto& [key, count] : items) {
    EXPECT_TRUE(key == kKept || key == kEdited || key == kEdit || key == kDeleted || key == kAdded)
        << key << " was not asked for.";
    EXPECT_EQ(count, "1") << key << " is there more than once.";
  }
  EXPECT_EQ(copies(kKept), 1) << "The contact that was not to change is lost.";
  // An edit that failed leaves the contact as it was, but not lost.
  EXPECT_EQ(copies(kEdited) + copies(kEdit), 1) << "The edited contact is lost.";
  EXPECT_TRUE(!done(kEdit) || copies(kEdit) == 1) << "A successful edit is not on the phone.";
  EXPECT_TRUE(!done(kDeleted) || copies(kDeleted) == 0)
      << "A successful deletion left the contact.";
  EXPECT_TRUE(!done(kAdded) || copies(kAdded) == 1) << "A successful addition is not there.";
  if (outcome.clean()) {
    EXPECT_EQ(items, (Tally{{kKept, "1"}, {kEdit, "1"}, {kAdded, "1"}}));
  }
}

// ---- Backup and restore by content type ---------------------------------------------------------

constexpr DWORD kContents = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR;
constexpr DWORD kCalendarParts = DE_SUB_NOTES;  // The calendar's items here are notes.
// Clears every content on either family.
constexpr DWORD kClearAll = 0x10000;

template <const char* kProfile>
void PrepareContentBackup(FaultSweepTest& test) {
  test.MakePhone(kProfile);
  AddContacts(FaultSweepTest::kDeviceId, {"Ann", "Bob", "Cy"});
  AddNotes(FaultSweepTest::kDeviceId, {"first", "second"});
  test.items_before_ = Items(FaultSweepTest::kDeviceId);
}

Outcome ContentBackUp(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {
        .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = kContents, .ct_sub = kCalendarParts};
    return DEBackup(session, DE_CONTENT_BACKUP, &what, test.BackupPath().c_str());
  });
}

// The items of a content that a backup file holds.
DWORD StoredItems(const String& path, DWORD content) {
  DWORD count = 0;
  DEFINDHANDLE find = nullptr;
  if (DEItemFindBegin(path.c_str(), content, nullptr, &count, &find) == QV_OK) DEItemFindEnd(find);
  return count;
}

// A restore that also tells, as failures, of the items that its result says it did not restore:
// those it handled and could not write, and those the phone refused to take at all.
// Restores the backup as `what` asks, and makes each of `checked` a failure of the run when the
// operation's result counts fewer of its items restored than the file holds.
Outcome RestoreCounted(FaultSweepTest& test, const WCHAR* device_id, const DE_BACKUP_OPTIONS& what,
                       std::initializer_list<DWORD> checked) {
  std::map<DWORD, DWORD> restored_of;
  Outcome outcome = test.WithBackupSession(device_id, [&](DEHANDLE session) {
    const QVRESULT restored =
        DERestore(session, DE_CONTENT_RESTORE, &what, test.BackupPath().c_str());
    DE_OPERATION_RESULT result{DE_OPERATION_RESULT_SIZE};
    if (DEGetOperationResult(session, &result) == QV_OK) {
      for (const auto& item : std::span(result.items, result.count)) {
        restored_of[item.content] += item.restored;
      }
      DEFreeOperationResultStructure(&result);
    }
    return restored;
  });
  for (const DWORD content : checked) {
    if ((what.ct_content & content) &&
        restored_of[content] < StoredItems(test.BackupPath(), content)) {
      outcome.entries["restored of content " + std::to_string(content)] = QV_ERR_FAILED;
      outcome.failures.push_back(QV_ERR_FAILED);
    }
  }
  return outcome;
}

Outcome ContentRestore(FaultSweepTest& test, const WCHAR* device_id, DWORD clear_first) {
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = kContents,
                                  .ct_sub = kCalendarParts,
                                  .clear_first = clear_first};
  return RestoreCounted(test, device_id, what, {DE_CONTENT_CONTACTS, DE_CONTENT_CALENDAR});
}

template <const char* kProfile>
void CheckContentBackup(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(Items(FaultSweepTest::kDeviceId), test.items_before_)
      << "A backup changed the phone's items.";
  EXPECT_EQ(Summary(test.PhoneFiles()), Summary(test.phone_before_))
      << "A backup changed the phone's files.";
  if (!outcome.clean()) return;
  EXPECT_EQ(DECheckFileIntegrity(test.BackupPath().c_str(), nullptr), QV_OK);
  const String spare = test.MakeSparePhone(kProfile);
  const Outcome restored = ContentRestore(test, spare.c_str(), 0);
  EXPECT_TRUE(restored.clean()) << "restoring the backup elsewhere: " << restored;
  EXPECT_EQ(Items(spare.c_str()), test.items_before_) << "A clean backup left items out.";
}

// The backup, to be restored onto another phone with a contact and a note of its own, which the
// restore is asked to clear first.
template <const char* kProfile>
void PrepareContentRestore(FaultSweepTest& test) {
  PrepareContentBackup<kProfile>(test);
  test.BackUpOnce(std::string("content ") + kProfile, ContentBackUp);
  test.MakePhone(kProfile, {}, FaultSweepTest::kOtherDeviceId);
  AddContacts(FaultSweepTest::kOtherDeviceId, {"Old"});
  AddNotes(FaultSweepTest::kOtherDeviceId, {"mine"});
  test.other_items_before_ = Items(FaultSweepTest::kOtherDeviceId);
}

Outcome RestoreOntoOther(FaultSweepTest& test) {
  return ContentRestore(test, FaultSweepTest::kOtherDeviceId, kClearAll);
}

void CheckContentRestore(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_TRUE(test.PcFile(FaultSweepTest::kBackup) == test.backup_before_)
      << "A restore changed the backup.";
  EXPECT_EQ(Items(FaultSweepTest::kDeviceId), test.items_before_);
  EXPECT_EQ(Summary(test.PhoneFiles(FaultSweepTest::kOtherDeviceId)),
            Summary(test.other_phone_before_))
      << "A restore changed the phone's files.";
  // The phone's own items may go, since the restore clears them; any others came from the backup.
  const Tally restored = Items(FaultSweepTest::kOtherDeviceId);
  for (const auto& [key, count] : restored) {
    const bool own = test.other_items_before_.contains(key);
    EXPECT_TRUE(own || test.items_before_.contains(key)) << key << " was not backed up.";
    EXPECT_TRUE(!own || count == test.other_items_before_.at(key)) << key << " is there " << count;
  }
  if (!outcome.clean()) return;
  for (const auto& [key, count] : test.items_before_) {
    EXPECT_EQ(restored.contains(key) ? restored.at(key) : "0", count)
        << key << " after a clean restore.";
  }
  // A clearing that failed is told, so after a clean one nothing of the phone's own is left.
  for (const auto& [key, count] : test.other_items_before_) {
    EXPECT_TRUE(test.items_before_.contains(key) || !restored.contains(key))
        << key << " survived a clean restore that cleared the phone.";
  }
}

// The same, onto a phone whose converter refuses every contact that the backup holds: the
// clearing of the contacts goes nowhere without them, whatever else fails.
template <const char* kProfile>
void PrepareRefusedRestore(FaultSweepTest& test) {
  PrepareContentRestore<kProfile>(test);
  qvsim::On("ValidateVersitData").Always().Fail(1);
}

void CheckRefusedRestore(FaultSweepTest& test, const Outcome& outcome) {
  CheckContentRestore(test, outcome);
  const Tally restored = Items(FaultSweepTest::kOtherDeviceId);
  const auto is_contact = [](const auto& item) { return item.first.starts_with("contact/"); };
  const bool any_arrived = std::any_of(restored.begin(), restored.end(), [&](const auto& item) {
    return is_contact(item) && test.items_before_.contains(item.first);
  });
  if (any_arrived) return;
  for (const auto& item : test.other_items_before_) {
    if (is_contact(item)) {
      EXPECT_TRUE(restored.contains(item.first)) << item.first << " was cleared.";
    }
  }
}

// ---- Every content, and a clearing restore onto a phone that holds the items already ----------

// What a phone serves: a phone reached by requests alone has no pictures, no multimedia messages
// and no bookmarks, so its contacts and those would be told of at every restore.
struct Served {
  DWORD contents;
  DWORD parts;
};
constexpr Served kEveryContent = {
    DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS,
    DE_SUB_CALENDAR_ENTRIES | DE_SUB_NOTES | DE_SUB_SMS | DE_SUB_MMS};
constexpr Served kRequestContents = {DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES,
                                     DE_SUB_CALENDAR_ENTRIES | DE_SUB_NOTES | DE_SUB_SMS};
constexpr DWORD kEveryTarget[] = {
    CA_CONTENT_CONTACTS, CA_CONTENT_CALLER_GROUPS, CA_CONTENT_CALENDAR, CA_CONTENT_NOTES,
    CA_CONTENT_SMS,      CA_CONTENT_MMS,           CA_CONTENT_BOOKMARKS};
constexpr char kScratch[] = "work/Scratch.qvk";

// How many items each content keeps in each folder, as "<content>/<folder>". It reads through the
// exports, from a healthy phone.
Tally EveryItem(const WCHAR* device_id) {
  Tally tally;
  for (const DWORD target : kEveryTarget) {
    for (const auto& [folder, count] : ItemsByFolder(device_id, target)) {
      tally[std::to_string(target) + "/" + folder] = std::to_string(count);
    }
  }
  return tally;
}

template <const Served& kServed>
QVRESULT BackUpServed(FaultSweepTest& test, const WCHAR* device_id, const String& path) {
  return test
      .WithBackupSession(device_id,
                         [&](DEHANDLE session) {
                           const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                                           .ct_content = kServed.contents,
                                                           .ct_sub = kServed.parts};
                           return DEBackup(session, DE_CONTENT_BACKUP, &what, path.c_str());
                         })
      .result;
}

// A phone of that profile with one sample of every content. A smartphone lists what it holds once
// a backup has brought its copy up to date.
template <const Served& kServed>
void MakeSampledPhone(FaultSweepTest& test, const char* profile, const WCHAR* device_id) {
  qvsim::AddSamples(test.MakePhone(profile, {}, device_id), 1);
  ASSERT_EQ(BackUpServed<kServed>(test, device_id, test.PcPath(kScratch)), QV_OK);
  std::filesystem::remove(qvapi::ToUtf8(test.PcPath(kScratch)));
}

template <const Served& kServed>
Outcome EveryContentBackUp(FaultSweepTest& test) {
  return test.WithBackupSession(FaultSweepTest::kDeviceId, [&](DEHANDLE session) {
    const DE_BACKUP_OPTIONS what = {
        .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = kServed.contents, .ct_sub = kServed.parts};
    return DEBackup(session, DE_CONTENT_BACKUP, &what, test.BackupPath().c_str());
  });
}

// A clearing restore that tells, as failures, of the records that its result says it did not
// restore.
template <const Served& kServed>
Outcome EveryContentRestore(FaultSweepTest& test, const WCHAR* device_id) {
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = kServed.contents,
                                  .ct_sub = kServed.parts,
                                  .clear_first = kClearAll};
  return RestoreCounted(
      test, device_id, what,
      {DE_CONTENT_CONTACTS, DE_CONTENT_CALENDAR, DE_CONTENT_MESSAGES, DE_CONTENT_BOOKMARKS});
}

// The sampled phone and its items, made at the sweep's first run and put back at each later one.
template <const char* kProfile, const Served& kServed>
Tally PrepareSampledPhone(FaultSweepTest& test, const WCHAR* device_id) {
  test.KeepModulesLoaded();
  const std::string kind = std::string(kProfile) + " " + qvapi::ToUtf8(device_id);
  return test.MakePhoneOnce(kind, device_id, [&] {
    MakeSampledPhone<kServed>(test, kProfile, device_id);
    return EveryItem(device_id);
  });
}

template <const char* kProfile, const Served& kServed>
void PrepareEveryContentBackup(FaultSweepTest& test) {
  test.items_before_ = PrepareSampledPhone<kProfile, kServed>(test, FaultSweepTest::kDeviceId);
}

template <const char* kProfile, const Served& kServed>
void CheckEveryContentBackup(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(EveryItem(FaultSweepTest::kDeviceId), test.items_before_)
      << "A backup changed the phone's items.";
  EXPECT_EQ(Summary(test.PhoneFiles()), Summary(test.phone_before_))
      << "A backup changed the phone's files.";
  if (!outcome.clean()) return;
  EXPECT_EQ(DECheckFileIntegrity(test.BackupPath().c_str(), nullptr), QV_OK);
  const String spare = test.MakeSparePhone(kProfile);
  const Outcome restored = EveryContentRestore<kServed>(test, spare.c_str());
  EXPECT_TRUE(restored.clean()) << "restoring the backup elsewhere: " << restored;
  EXPECT_EQ(EveryItem(spare.c_str()), test.items_before_) << "A clean backup left items out.";
}

// The backup of a phone, restored with clearing onto another that holds the same items: whatever
// fails, nothing of it is there twice, and a restore that tells nothing leaves it as it was.
template <const char* kProfile, const Served& kServed>
void PrepareEveryContentRestore(FaultSweepTest& test) {
  PrepareEveryContentBackup<kProfile, kServed>(test);
  test.BackUpOnce(std::string("every content ") + kProfile, EveryContentBackUp<kServed>);
  test.other_items_before_ =
      PrepareSampledPhone<kProfile, kServed>(test, FaultSweepTest::kOtherDeviceId);
}

template <const Served& kServed>
Outcome EveryContentRestoreOntoOther(FaultSweepTest& test) {
  return EveryContentRestore<kServed>(test, FaultSweepTest::kOtherDeviceId);
}

void CheckEveryContentRestore(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_TRUE(test.PcFile(FaultSweepTest::kBackup) == test.backup_before_)
      << "A restore changed the backup.";
  EXPECT_EQ(EveryItem(FaultSweepTest::kDeviceId), test.items_before_);
  const Tally restored = EveryItem(FaultSweepTest::kOtherDeviceId);
  for (const auto& [key, count] : restored) {
    const auto held = test.other_items_before_.find(key);
    const size_t most = held == test.other_items_before_.end() ? 0 : std::stoul(held->second);
    EXPECT_LE(std::stoul(count), most) << key << ": written beside what the phone held.";
  }
  if (outcome.clean()) {
    EXPECT_EQ(restored, test.items_before_) << "A clean restore left items out.";
  }
}

constexpr char kFeaturePhone[] = "kel-messages";
constexpr char kFilesFeaturePhone[] = "kel-files";
constexpr char kSmartphone[] = "mav-secure";

constexpr Operation kOperations[] = {
    {"feature phone commit", PrepareCommit<kFeaturePhone>, CommitChanges, CheckCommit, false},
    {"smartphone commit", PrepareCommit<kSmartphone>, CommitChanges, CheckCommit, false},
    {"feature phone content backup", PrepareContentBackup<kFilesFeaturePhone>, ContentBackUp,
     CheckContentBackup<kFilesFeaturePhone>, true},
    {"feature phone content restore", PrepareContentRestore<kFilesFeaturePhone>, RestoreOntoOther,
     CheckContentRestore, true},
    {"smartphone content backup", PrepareContentBackup<kSmartphone>, ContentBackUp,
     CheckContentBackup<kSmartphone>, true},
    {"smartphone content restore", PrepareContentRestore<kSmartphone>, RestoreOntoOther,
     CheckContentRestore, true},
    // Nothing of it is committed, so nothing reaches the PC that a full disk could stop.
    {"feature phone clearing restore with refused records",
     PrepareRefusedRestore<kFilesFeaturePhone>, RestoreOntoOther, CheckRefusedRestore, false},
    {"feature phone every content backup",
     PrepareEveryContentBackup<kFilesFeaturePhone, kEveryContent>,
     EveryContentBackUp<kEveryContent>, CheckEveryContentBackup<kFilesFeaturePhone, kEveryContent>,
     true},
    {"feature phone every content clearing restore onto its items",
     PrepareEveryContentRestore<kFilesFeaturePhone, kEveryContent>,
     EveryContentRestoreOntoOther<kEveryContent>, CheckEveryContentRestore, false},
    {"request phone calendar and messages clearing restore onto its items",
     PrepareEveryContentRestore<kFeaturePhone, kRequestContents>,
     EveryContentRestoreOntoOther<kRequestContents>, CheckEveryContentRestore, false},
    {"smartphone every content backup", PrepareEveryContentBackup<kSmartphone, kEveryContent>,
     EveryContentBackUp<kEveryContent>, CheckEveryContentBackup<kSmartphone, kEveryContent>, true},
    {"smartphone every content clearing restore onto its items",
     PrepareEveryContentRestore<kSmartphone, kEveryContent>,
     EveryContentRestoreOntoOther<kEveryContent>, CheckEveryContentRestore, false},
};

class FaultSweepContent : public FaultSweep {};

TEST_P(FaultSweepContent, NothingIsLostThatWasNotReported) { Sweep(); }

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepContent, testing::ValuesIn(SweepCases(kOperations)),
                         CaseName);

}  // namespace
}  // namespace qvtest
