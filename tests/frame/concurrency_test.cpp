// Long operations of all four families on one phone, while other threads cancel them, close their
// handles, unplug the phone and terminate the families.
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>

#include <future>
#include <set>

#include "platform/text.h"
#include "platform/win32.h"
#include "simulator/core/pim/contacts.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

// What a disrupting thread does to every operation of a round.
enum Disruption : unsigned {
  kCancel = 1,
  kClose = 2,
  kUnplug = 4,
  kTerminate = 8,
  kReleaseEarly = 16,  // The held calls go on while the disruptions come.
};

// Every answer that the race between an operation and its disruption may bring. An operation that
// has begun keeps its object: a close or its family's end stops it as a cancel does, or lets it
// end.
const std::set<QVRESULT> kOperationAnswers = {QV_OK, QV_ERR_CANCELLED, QV_ERR_DEVICE_DISCONNECTED};

// A cancel or close meets an operation that is running, one that has ended, a handle that has gone
// with its family, or a phone that has gone.
const std::set<QVRESULT> kDisruptionAnswers = {QV_OK, QV_ERR_INVALID_HANDLE,
                                               QV_ERR_DEVICE_DISCONNECTED};

class ConcurrencyTest : public PhoneTest,
                        private ICAOperationNotify,
                        private IDENotify,
                        private IIENotify,
                        private IFolderSyncNotify {
 protected:
  static constexpr StringView kImages = QVTEXT("\\\\C:\\Data\\Images\\");

  ConcurrencyTest() {
    MakePhone("mav-secure");
    PutPhoneFile("E:\\card.bin", "card");
    PutPhoneFile("C:\\Data\\Images\\photo.jpg", "jpeg");
  }

  // Each round works in folders of its own, so that what an earlier one left changes nothing.
  std::string Folder(std::string_view name) const {
    return std::string(name) + std::to_string(round_);
  }

  // Every handle of a round.
  struct Handles {
    CAHANDLE connection = nullptr;
    CAOPERATIONHANDLE operation = nullptr;
    DEHANDLE backup = nullptr;
    IEHANDLE export_session = nullptr;
    IEHANDLE find = nullptr;
    IE_FILE_INFO info{};
    FOLDERSYNC_HANDLE sync = nullptr;
    FOLDERSYNC_ITEM pc_item = nullptr;
    FOLDERSYNC_ITEM phone_item = nullptr;
  };

  // The answers of one round's operations.
  struct Answers {
    QVRESULT commit, backup, fetch, sync;
    size_t confirmed;  // The commit's entries that say QV_OK.
  };

  static void Initialize() {
    ASSERT_EQ(CAAPI_Initialize(CAAPI_VERSION, 0), 1u);
    ASSERT_EQ(DEAPI_Initialize(DEAPI_VERSION, 0), 1u);
    ASSERT_EQ(IEAPI_Initialize(IEAPI_VERSION, 0), 1u);
    ASSERT_EQ(FSyncAPI_Initialize(FSYNCAPI_VERSION, 0), 1u);
  }

  void Open(Handles& handles) {
    DWORD media = QV_MEDIA_ANY;
    ASSERT_EQ(QVOpenCA(kDeviceId, &media, CA_CONTENT_CONTACTS, &handles.connection), QV_OK);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    ASSERT_EQ(CAGetFolderInfo(handles.connection, &root), QV_OK);
    CAFreeFolderInfoStructure(&root);
    ASSERT_EQ(CABeginOperation(handles.connection, 0, &handles.operation), QV_OK);
    ASSERT_EQ(CARegisterOperationNotifyIF(handles.operation, CA_REGISTER, this), QV_OK);
    for (const char* name : {"Ann", "Bob"}) {
      std::string card =
          std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nN:") + name + "\r\nEND:VCARD\r\n";
      CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE, 0, DWORD(card.size()),
                            reinterpret_cast<BYTE*>(card.data())};
      CA_ID_LIST_ENTRY entry = Item{}.Entry();
      ASSERT_EQ(
          CAWriteItem(handles.operation, &entry, CA_WRITE_DEFAULT, CA_DATA_FORMAT_VERSIT, &versit),
          QV_OK);
    }

    media = QV_MEDIA_ANY;
    ASSERT_EQ(QVOpenDE(kDeviceId, &media, nullptr, &handles.backup), QV_OK);
    ASSERT_EQ(DERegisterNotifyIF(handles.backup, DE_REGISTER, this), QV_OK);

    media = QV_MEDIA_ANY;
    ASSERT_EQ(QVOpenIE(kDeviceId, &media, QVTEXT("Photos"), &handles.export_session, nullptr),
              QV_OK);
    ASSERT_EQ(IERegisterNotificationIF(handles.export_session, IE_REGISTER, this), QV_OK);
    IE_OPTIONS options{};
    ASSERT_EQ(
        IEFindFileBegin(handles.export_session, String(kImages).c_str(), &options, &handles.find),
        QV_OK);
    ASSERT_EQ(IEFindFileNext(handles.find, &handles.info), QV_OK);
    MakePcFolder(Folder("out"))
        .copy(handles.info.target_folder, std::size(handles.info.target_folder) - 1);

    ASSERT_EQ(QVOpenFolderSync(0, &handles.sync), QV_OK);
    ASSERT_EQ(FolderSyncRegisterNotificationIF(handles.sync, FOLDERSYNC_REGISTER, this), QV_OK);
    ASSERT_EQ(FolderSyncItemCreate(handles.sync, FOLDERSYNC_ITEM_COMPUTER, nullptr,
                                   MakePcFolder(Folder("pc")).c_str(), &handles.pc_item),
              QV_OK);
    const String phone_folder = qvapi::FromUtf8("C:\\Data\\" + Folder("Sync"));
    ASSERT_EQ(FolderSyncItemCreate(handles.sync, FOLDERSYNC_ITEM_DEVICE, kDeviceId,
                                   phone_folder.c_str(), &handles.phone_item),
              QV_OK);
  }

  // The four operations, each on a thread of its own. The commit also counts the entries that its
  // results confirm.
  struct Running {
    std::future<std::pair<QVRESULT, size_t>> commit;
    std::future<QVRESULT> backup, fetch, sync;
  };

  Running Start(Handles& handles) {
    const String backup_path = PcPath(Folder("Phone") + ".qvk");
    const auto commit = [&handles] {
      CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE};
      const QVRESULT result = CACommitOperations(handles.operation, &results);
      const size_t confirmed =
          std::count_if(results.entries, results.entries + results.count,
                        [](const auto& entry) { return entry.result == QV_OK; });
      CAFreeIdListStructure(&results);
      return std::pair(result, confirmed);
    };
    const auto backup = [&handles, backup_path] {
      const DE_BACKUP_OPTIONS what{.size = DE_BACKUP_OPTIONS_SIZE,
                                   .ct_content = DE_CONTENT_USER_FILES,
                                   .ct_sub = DE_MEMORY_CARD};
      return DEBackup(handles.backup, DE_CONTENT_BACKUP, &what, backup_path.c_str());
    };
    const auto fetch = [&handles] { return IEFetchFile(handles.find, &handles.info, 0); };
    const auto sync = [&handles] {
      FOLDERSYNC_STATISTICS statistics{};
      return FolderSyncSynchronize(handles.sync, handles.pc_item, handles.phone_item, 0, 0,
                                   &statistics);
    };
    return {std::async(std::launch::async, commit), std::async(std::launch::async, backup),
            std::async(std::launch::async, fetch), std::async(std::launch::async, sync)};
  }

  // Closes what is still open and ends the round's uses of the families.
  static void CloseAll(Handles& handles, bool terminated) {
    for (const QVRESULT result :
         {FolderSyncItemClose(handles.pc_item), FolderSyncItemClose(handles.phone_item),
          QVCloseFolderSync(handles.sync), IEFindFileEnd(&handles.find),
          QVCloseIE(handles.export_session), QVCloseDE(handles.backup),
          CAEndOperation(handles.operation), QVCloseCA(handles.connection)}) {
      EXPECT_TRUE(kDisruptionAnswers.contains(result)) << std::hex << result;
    }
    // The session that would free them may be gone.
    for (BSTR* text : {&handles.info.phone_folder, &handles.info.name, &handles.info.mime_type}) {
      SysFreeString(std::exchange(*text, nullptr));
    }
    if (!terminated) {
      EXPECT_EQ(FSyncAPI_Terminate(0), 0u);
      EXPECT_EQ(IEAPI_Terminate(0), 0u);
      EXPECT_EQ(DEAPI_Terminate(0), 0u);
      EXPECT_EQ(CAAPI_Terminate(0), 0u);
    }
  }

  // Threads that start together, and are all done when this is destroyed.
  class Together {
   public:
    void Add(std::function<void()> work) {
      threads_.push_back(std::async(std::launch::async, [this, work = std::move(work)] {
        started_.wait();
        work();
      }));
    }
    ~Together() {
      go_.set_value();
      for (auto& thread : threads_) thread.get();
    }

   private:
    std::promise<void> go_;
    const std::shared_future<void> started_ = go_.get_future().share();
    std::vector<std::future<void>> threads_;
  };

  // Runs a round. Every operation is held in the middle of its work while the cancels, closes and
  // unplugging come from threads of their own. Then the terminating threads come together with the
  // one that lets the operations go on, since a Terminate waits for the calls in flight; with
  // kReleaseEarly, that one comes with the first.
  Answers Round(unsigned disruptions) {
    ++round_;
    if (!phone().plugged()) phone().Plug();
    PutPhoneFile("C:\\Data\\" + Folder("Sync") + "\\sync.txt", "text");
    cancelling_ = false;
    Initialize();
    Handles handles;
    Open(handles);
    if (HasFatalFailure()) return {};
    const size_t contacts_before = contacts().Items().size();

    qvsim::Gate gates[] = {On("RunOperation").Hold(),
                           On("VEXUReadFile").Path(QVTEXT("card.bin")).Hold(),
                           On("VEXUCopyFile").Path(QVTEXT("photo.jpg")).Hold(),
                           On("VEXUCopyFile").Path(QVTEXT("sync.txt")).Hold()};
    Running running = Start(handles);
    for (const qvsim::Gate& gate : gates) gate.AwaitArrival();

    const auto expect = [disruptions](QVRESULT result, const char* what) {
      EXPECT_TRUE(kDisruptionAnswers.contains(result))
          << what << " answered " << std::hex << result << " in round " << disruptions;
    };
    const auto release = [&] {
      for (qvsim::Gate& gate : gates) gate.Release();
    };
    {
      Together held;
      if (disruptions & kCancel) {
        // A commit is cancelled by the answer of its listener.
        held.Add([&] { cancelling_ = true; });
        held.Add([&] { expect(DECancel(handles.backup), "DECancel"); });
        held.Add([&] { expect(IECancelOperation(handles.find), "IECancelOperation"); });
        held.Add(
            [&] { expect(FolderSyncCancelOperation(handles.sync), "FolderSyncCancelOperation"); });
      }
      if (disruptions & kClose) {
        held.Add([&] { expect(QVCloseCA(handles.connection), "QVCloseCA"); });
        held.Add([&] { expect(QVCloseDE(handles.backup), "QVCloseDE"); });
        held.Add([&] { expect(QVCloseIE(handles.export_session), "QVCloseIE"); });
        held.Add([&] { expect(QVCloseFolderSync(handles.sync), "QVCloseFolderSync"); });
      }
      if (disruptions & kUnplug) held.Add([&] { phone().Unplug(); });
      if (disruptions & kReleaseEarly) held.Add(release);
    }
    {
      Together ending;
      if (disruptions & kTerminate) {
        for (const auto terminate :
             {CAAPI_Terminate, DEAPI_Terminate, IEAPI_Terminate, FSyncAPI_Terminate}) {
          ending.Add([terminate] { EXPECT_EQ(terminate(0), 0u); });
        }
      }
      ending.Add(release);
    }

    const auto [commit, confirmed] = running.commit.get();
    const Answers answers{commit, running.backup.get(), running.fetch.get(), running.sync.get(),
                          confirmed};
    for (const QVRESULT result : {answers.commit, answers.backup, answers.fetch, answers.sync}) {
      EXPECT_TRUE(kOperationAnswers.contains(result)) << std::hex << result;
    }
    CloseAll(handles, disruptions & kTerminate);
    EXPECT_THAT(qvsim::Outstanding(), IsEmpty());

    // What the commit confirmed is on the phone, and nothing else came of it.
    const size_t added = contacts().Items().size() - contacts_before;
    EXPECT_GE(added, confirmed);
    EXPECT_LE(added, 2u);
    // A copy is whole or absent, and the phone keeps every file.
    for (const auto& [copy, contents] : {std::pair(Folder("out") + "/photo.jpg", "jpeg"),
                                         std::pair(Folder("pc") + "/sync.txt", "text")}) {
      EXPECT_THAT(PcFile(copy), testing::AnyOf(std::nullopt, contents)) << copy;
    }
    EXPECT_EQ(PhoneFile("C:\\Data\\" + Folder("Sync") + "\\sync.txt"), "text");
    EXPECT_EQ(PhoneFile("C:\\Data\\Images\\photo.jpg"), "jpeg");
    EXPECT_EQ(PhoneFile("E:\\card.bin"), "card");
    // A backup that did not get through leaves no file or a sound one.
    if (const String backup = PcPath(Folder("Phone") + ".qvk"); PcFile(Folder("Phone") + ".qvk")) {
      EXPECT_EQ(DECheckFileIntegrity(backup.c_str(), nullptr), QV_OK);
    }
    EXPECT_TRUE(PcTree("temp").empty());
    return answers;
  }

  qvsim::SmartphoneContacts& contacts() { return phone().Store<qvsim::SmartphoneContacts>(); }

  unsigned round_ = 0;
  std::atomic<bool> cancelling_ = false;

 private:
  QVRESULT QVCALL OperationState(DWORD, DWORD, DWORD, DWORD, DWORD) override {
    return cancelling_ ? QV_ERR_CANCELLED : QV_OK;
  }
  DWORD QVCALL DENotify(DWORD, DWORD, DWORD, DWORD, WCHAR*) override { return 0; }
  DWORD QVCALL OperationState(DWORD, DWORD, const WCHAR*) override { return QV_OK; }
  DWORD QVCALL OnNotify(DWORD, DWORD, void*) override { return QV_OK; }
};

TEST_F(ConcurrencyTest, DisruptionsFromManyThreadsLeaveNothingBehind) {
  constexpr unsigned kRounds[] = {
      kCancel,
      kClose,
      kUnplug,
      kTerminate,
      kCancel | kClose,
      kUnplug | kTerminate,
      kClose | kTerminate,
      kCancel | kClose | kUnplug | kTerminate,
      kCancel | kReleaseEarly,
      kClose | kReleaseEarly,
      kCancel | kClose | kUnplug | kReleaseEarly,
      kCancel | kClose | kUnplug | kTerminate | kReleaseEarly,
  };
  for (const unsigned disruptions : kRounds) {
    SCOPED_TRACE(testing::Message() << "disruptions " << disruptions);
    Round(disruptions);
    if (HasFatalFailure()) return;
  }

  // A healthy phone afterwards serves every operation in full.
  const Answers healthy = Round(0);
  EXPECT_EQ(healthy.commit, QV_OK);
  EXPECT_EQ(healthy.confirmed, 2u);
  EXPECT_EQ(healthy.backup, QV_OK);
  EXPECT_EQ(healthy.fetch, QV_OK);
  EXPECT_EQ(healthy.sync, QV_OK);
  EXPECT_EQ(PcFile(Folder("out") + "/photo.jpg"), "jpeg");
  EXPECT_EQ(PcFile(Folder("pc") + "/sync.txt"), "text");
}

}  // namespace
}  // namespace qvtest
