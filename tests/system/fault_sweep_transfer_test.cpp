// The fault sweep of the transfers: a move by file export, and a folder synchronisation.
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>

#include "tests/system/fault_sweep.h"
#include "tests/system/sync_sweep.h"
#include "tests/transfer/sync_fixture.h"

namespace qvtest {
namespace {

// ---- A move by file export ----------------------------------------------------------------------

constexpr char kExportFolder[] = "work/out";
const FaultSweepTest::FileTree kImages = {
    {"a.jpg", Pattern(25'000)},
    {"b.jpg", "small"},
    {"c.jpg", ""},
};

void PrepareMove(FaultSweepTest& test) {
  test.MakePhone("mav-secure");
  for (const auto& [name, contents] : kImages)
    test.PutPhoneFile("C:\\Data\\Images\\" + name, contents);
  test.PutPhoneFile(R"(C:\Data\Other\keep.txt)", "not asked for");
  test.MakePcFolder(kExportFolder);
}

Outcome MoveImages(FaultSweepTest& test) {
  Outcome outcome;
  DWORD media = QV_MEDIA_ANY;
  IEHANDLE session = nullptr;
  outcome.result = QVOpenIE(FaultSweepTest::kDeviceId, &media, QVTEXT("Sweep"), &session, nullptr);
  if (QV_FAILED(outcome.result)) return outcome;
  const String log = test.PcPath("work/logs/log.xml");
  const IE_OPTIONS options = {.size = sizeof(IE_OPTIONS), .pc_log_path = log.c_str()};
  IEHANDLE find = nullptr;
  outcome.result = IEFindFileBegin(session, QVTEXT("\\\\C:\\Data\\Images\\"), &options, &find);
  if (QV_SUCCEEDED(outcome.result)) {
    const String target = test.PcPath(kExportFolder);
    IE_FILE_INFO info{};
    QVRESULT next;
    while ((next = IEFindFileNext(find, &info)) == QV_OK) {
      target.copy(info.target_folder, std::size(info.target_folder) - 1);
      const QVRESULT fetched = IEFetchFile(find, &info, IE_FETCH_MOVE | IE_FETCH_TO_FOLDER);
      if (QV_FAILED(fetched)) outcome.failures.push_back(fetched);
      IEFreeIEFileInfoStructure(session, &info);
    }
    if (next != QV_ERR_NO_MORE_ITEMS) outcome.result = next;
    const QVRESULT ended = IEFindFileEnd(&find);
    if (QV_SUCCEEDED(outcome.result)) outcome.result = ended;
  }
  EXPECT_EQ(QVCloseIE(session), QV_OK);
  return outcome;
}

void CheckMove(FaultSweepTest& test, const Outcome& outcome) {
  const FaultSweepTest::FileTree on_pc = test.PcTree(kExportFolder);
  const FaultSweepTest::FileTree on_phone = test.PhoneTree(R"(C:\Data\Images)");
  EXPECT_EQ(test.PhoneFile(R"(C:\Data\Other\keep.txt)"), "not asked for");
  for (const auto& [name, contents] : kImages) {
    // A file leaves the phone only once it is whole on the PC.
    const bool whole_on_pc = on_pc.contains(name) && on_pc.at(name) == contents;
    const bool on_the_phone = on_phone.contains(name) && on_phone.at(name) == contents;
    EXPECT_TRUE(whole_on_pc || on_the_phone) << name << " is lost.";
    if (outcome.clean()) {
      EXPECT_TRUE(whole_on_pc && !on_phone.contains(name)) << name;
    }
  }
  for (const auto& [name, contents] : on_phone) EXPECT_TRUE(kImages.contains(name)) << name;
}

// ---- A folder synchronisation -------------------------------------------------------------------

const FaultSweepTest::FileTree kPcOnly = {{"pc.txt", "from the PC"},
                                          {"sub/deep.bin", Pattern(9'000)}};
const FaultSweepTest::FileTree kPhoneOnly = {{"phone.txt", "from the phone"},
                                             {"Photos/p.jpg", Pattern(12'000)}};

FaultSweepTest::FileTree SyncedUnion() {
  FaultSweepTest::FileTree all = kPcOnly;
  all.insert(kPhoneOnly.begin(), kPhoneOnly.end());
  return all;
}

void PrepareSync(FaultSweepTest& test) {
  test.MakePhone("mav-secure");
  for (const auto& [path, contents] : kPcOnly)
    test.PutPcFile(std::string(kSyncFolder) + "/" + path, contents);
  for (const auto& [path, contents] : kPhoneOnly) {
    std::string phone_path = "C:\\Data\\" + path;
    std::replace(phone_path.begin(), phone_path.end(), '/', '\\');
    test.PutPhoneFile(phone_path, contents);
  }
  test.PutPhoneFile(R"(E:\Elsewhere\keep.txt)", "not asked for");
}

Outcome SynchronizeWithPhone(FaultSweepTest& test) {
  return Synchronize(test, kPcSide, kPhoneSide);
}

// The synchronised files, without the listing logs.
FaultSweepTest::FileTree SyncedFiles(FaultSweepTest::FileTree files) {
  std::erase_if(files, [](const auto& file) {
    return file.first.ends_with(".log") || file.first.ends_with(".xml") ||
           file.first.find(SyncTest::LogName()) != std::string::npos;
  });
  return files;
}

void CheckSync(FaultSweepTest& test, const Outcome& outcome) {
  EXPECT_EQ(test.PhoneFile(R"(E:\Elsewhere\keep.txt)"), "not asked for");
  const FaultSweepTest::FileTree pc = SyncedFiles(test.PcTree(kSyncFolder));
  const FaultSweepTest::FileTree phone = SyncedFiles(test.PhoneTree(R"(C:\Data)"));
  // Each file stays where it came from, and whatever arrived on the other side is whole.
  for (const auto& [path, contents] : SyncedUnion()) {
    const bool from_pc = kPcOnly.contains(path);
    const auto& origin = from_pc ? pc : phone;
    const auto& other = from_pc ? phone : pc;
    EXPECT_TRUE(origin.contains(path) && origin.at(path) == contents) << path << " is lost.";
    if (other.contains(path)) {
      EXPECT_EQ(other.at(path).size(), contents.size()) << path << " arrived in part.";
    } else {
      EXPECT_FALSE(outcome.clean()) << path << " did not arrive.";
    }
  }
}

constexpr Operation kOperations[] = {
    {"export move", PrepareMove, MoveImages, CheckMove, true},
    {"folder sync", PrepareSync, SynchronizeWithPhone, CheckSync, true},
    {"folder sync with history", PrepareHistory<kWithPhone>, SynchronizeHistory<kWithPhone>,
     CheckHistory<kWithPhone>, true},
};

class FaultSweepTransfer : public FaultSweep {};

TEST_P(FaultSweepTransfer, NothingIsLostThatWasNotReported) { Sweep(); }

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepTransfer, testing::ValuesIn(SweepCases(kOperations)),
                         CaseName);

}  // namespace
}  // namespace qvtest
