// The library calls a host's objects as the standard calling convention has it, which is how a
// host written in C, or built with another compiler, lays out an interface: a table of functions
// that take the object first and remove their own arguments.
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>

#include "platform/owners.h"
#include "simulator/core/phone/installation.h"
#include "simulator/core/phonebook/phonebook.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

// Windows alone calls such a table as it calls an interface. Elsewhere the library's call of an
// interface is checked against the object's C++ type, which a C host's object does not have.
#ifdef _WIN32
namespace qvtest {
namespace {

using Words = std::pair<DWORD, DWORD>;

// The C hosts' objects that live, of every kind. A call on another address is the library's fault.
std::mutex live_mutex;
std::set<const void*> live_objects;

bool IsLive(const void* object) {
  const std::lock_guard lock(live_mutex);
  return live_objects.contains(object);
}

// A word of an operation's arguments: a record is known by its first word, its size.
DWORD WordOf(DWORD word) { return word; }
template <class Record>
DWORD WordOf(const Record* record) {
  return record->size;
}

// The first one or two of an operation's arguments, as words.
template <class First, class Second = DWORD, class... Rest>
Words WordsOf(First first, Second second = 0, Rest...) {
  return {WordOf(first), WordOf(second)};
}

// A C host's object whose operations, two alike for the interfaces that have two, take `Arguments`,
// note their first one or two words and answer `answer`. It notes too whether one of its kind was
// ever called on another object than a live one.
template <class... Arguments>
class CHostObject {
 public:
  using Heard = std::vector<Words>;

  explicit CHostObject(DWORD answer = 0) : answer_(answer) {
    const std::lock_guard lock(live_mutex);
    live_objects.insert(this);
  }
  ~CHostObject() {
    const std::lock_guard lock(live_mutex);
    live_objects.erase(this);
  }

  template <class Interface>
  Interface* As() {
    return reinterpret_cast<Interface*>(this);
  }

  // What it has heard once `done` holds for it, or within a minute.
  template <class Done>
  Heard Await(Done done) {
    std::unique_lock lock(mutex_);
    heard_changed_.wait_for(lock, std::chrono::minutes(1), [&] { return done(heard_); });
    return heard_;
  }

  bool called_on_others() const { return called_on_others_; }

 private:
  using Operation = DWORD(QVCALL*)(CHostObject*, Arguments...);

  static DWORD QVCALL Hear(CHostObject* self, Arguments... arguments) {
    if (!IsLive(self)) {
      called_on_others_ = true;
      return 0;
    }
    const std::lock_guard lock(self->mutex_);
    self->heard_.push_back(WordsOf(arguments...));
    self->heard_changed_.notify_all();
    return self->answer_;
  }

  static constexpr Operation kTable[] = {&Hear, &Hear};
  static inline std::atomic<bool> called_on_others_ = false;

  const Operation* table_ = kTable;  // First, where a caller finds the table of an interface.
  const DWORD answer_;
  std::mutex mutex_;
  std::condition_variable heard_changed_;
  Heard heard_;
};

// Whether a first word of `heard`, with `mask` applied, is `first`.
bool Has(const std::vector<Words>& heard, DWORD first, DWORD mask = ~DWORD{0}) {
  return std::ranges::any_of(heard,
                             [&](const Words& words) { return (words.first & mask) == first; });
}

using CHostTest = PhoneTest;
using testing::IsSupersetOf;
using testing::UnorderedElementsAre;

TEST_F(CHostTest, FileExportInterfaceHearsTheListing) {
  MakePhone("mav-secure");
  const qvapi::ComApartment apartment;
  ASSERT_EQ(IEAPI_Initialize(IEAPI_VERSION, 0), 1u);
  PutPhoneFile("C:\\Data\\Images\\a.jpg", "jpeg");
  CHostObject<DWORD, DWORD, const WCHAR*> host;
  IEHANDLE session = nullptr, find = nullptr;
  DWORD media = QV_MEDIA_ANY;
  ASSERT_EQ(QVOpenIE(kDeviceId, &media, QVTEXT("Photos"), &session, nullptr), QV_OK);
  ASSERT_EQ(IERegisterNotificationIF(session, IE_REGISTER, host.As<IIENotify>()), QV_OK);
  IE_OPTIONS options{};
  const String log = PcPath("log.xml");
  options.pc_log_path = log.c_str();
  ASSERT_EQ(IEFindFileBegin(session, QVTEXT("\\\\C:\\Data\\Images\\"), &options, &find), QV_OK);
  // The phone's listing and the walk through what it found each begin and end, in that order.
  const auto heard = host.Await([](const auto& heard) {
    return std::ranges::count(heard, Words(IE_NOTIFY_LISTING | IE_STATE_END, 100)) == 2;
  });
  IEFindFileEnd(&find);
  QVCloseIE(session);
  IEAPI_Terminate(0);
  EXPECT_FALSE(host.called_on_others());
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), Words(IE_NOTIFY_LISTING | IE_STATE_BEGIN, 0));
  EXPECT_EQ(heard.back(), Words(IE_NOTIFY_LISTING | IE_STATE_END, 100));
}

TEST_F(CHostTest, BackupInterfaceHearsTheBackup) {
  MakePhone("mav-secure");
  const qvapi::ComApartment apartment;
  ASSERT_EQ(DEAPI_Initialize(DEAPI_VERSION, 0), 1u);
  CHostObject<DWORD, DWORD, DWORD, DWORD, WCHAR*> host;
  DEHANDLE session = nullptr;
  DWORD media = QV_MEDIA_ANY;
  ASSERT_EQ(QVOpenDE(kDeviceId, &media, nullptr, &session), QV_OK);
  ASSERT_EQ(DERegisterNotifyIF(session, DE_REGISTER, host.As<IDENotify>()), QV_OK);
  const DE_BACKUP_OPTIONS what{DE_BACKUP_OPTIONS_SIZE, 0, 0, DE_CONTENT_CONTACTS, 0};
  ASSERT_EQ(DEBackup(session, DE_CONTENT_BACKUP, &what, PcPath("phone.qvk").c_str()), QV_OK);
  const auto heard =
      host.Await([](const auto& heard) { return Has(heard, DE_NOTIFY_END, DE_NOTIFY_CLASS(~0u)); });
  QVCloseDE(session);
  DEAPI_Terminate(0);
  EXPECT_FALSE(host.called_on_others());
  EXPECT_TRUE(Has(heard, DE_NOTIFY_START, DE_NOTIFY_CLASS(~0u)));
  EXPECT_TRUE(Has(heard, DE_NOTIFY_END, DE_NOTIFY_CLASS(~0u)));
}

// A feature phone reports each buffered write of a commit. Its session stays open, held at the
// phone, until the host has heard the write: a report that comes after the commit may be dropped.
TEST_F(CHostTest, ContentInterfacesHearTheListingAndTheCommit) {
  qvsim::SetConnectivityVersion(39);  // Contacts by the phonebook's requests.
  MakePhone("kel-messages");
  qvsim::PhonebookEntry ann;
  ann.fields.push_back({RUQ_PB_FIELD_NAME, String(QVTEXT("Ann"))});
  qvsim::PhonebookOf(phone()).Put(ann);
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  CHostObject<DWORD, DWORD, CA_ID_LIST_ENTRY*> connection_host;
  CHostObject<DWORD, DWORD, DWORD, DWORD, DWORD> operation_host;
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_REGISTER, connection_host.As<ICANotify>()),
            QV_OK);
  ASSERT_EQ(CARegisterOperationNotifyIF(client.operation(), CA_REGISTER,
                                        operation_host.As<ICAOperationNotify>()),
            QV_OK);

  EXPECT_EQ(client.List().result, QV_OK);
  const auto by_connection =
      connection_host.Await([](const auto& heard) { return Has(heard, CA_NOTIFY_PROGRESS); });

  ASSERT_EQ(client.WriteContact({{CA_FIELD_SUB_TYPE_NAME, "Bob"}}), QV_OK);
  qvsim::Gate end = On("RUQ_MSG_PB_SESSION_END").Hold();
  auto commit = std::async(std::launch::async, [&] { return client.Commit().result; });
  const auto by_operation =
      operation_host.Await([](const auto& heard) { return Has(heard, CA_OPERATION_WRITE_ITEM); });
  end.Release();
  EXPECT_EQ(commit.get(), QV_OK);
  CARegisterNotifyIF(client.connection(), CA_UNREGISTER, connection_host.As<ICANotify>());

  EXPECT_FALSE(operation_host.called_on_others());
  EXPECT_FALSE(connection_host.called_on_others());
  EXPECT_TRUE(Has(by_connection, CA_NOTIFY_PROGRESS));
  // The write's position, and the count of the commit's operations.
  EXPECT_THAT(by_operation, ElementsAre(Words(CA_OPERATION_WRITE_ITEM, 0)));
}

// A run that resolves a conflict and deletes a file and a folder asks each kind of call-out, by
// each of its operations.
TEST_F(CHostTest, FolderSyncInterfacesAreAskedAndAnswer) {
  MakePhone("mav-secure");
  ASSERT_EQ(FSyncAPI_Initialize(FSYNCAPI_VERSION, 0), 1u);
  FOLDERSYNC_HANDLE session = nullptr;
  FOLDERSYNC_ITEM pc = nullptr, phone = nullptr;
  ASSERT_EQ(QVOpenFolderSync(0, &session), QV_OK);
  ASSERT_EQ(FolderSyncItemCreate(session, FOLDERSYNC_ITEM_COMPUTER, nullptr,
                                 MakePcFolder("pc").c_str(), &pc),
            QV_OK);
  ASSERT_EQ(
      FolderSyncItemCreate(session, FOLDERSYNC_ITEM_DEVICE, kDeviceId, QVTEXT("C:\\Data"), &phone),
      QV_OK);
  CHostObject<DWORD, DWORD, void*> notify;
  CHostObject<FOLDERSYNC_FILE_ENTRY*> filter(FOLDERSYNC_KEEP);
  CHostObject<FOLDERSYNC_FILE_ENTRY*, FOLDERSYNC_FILE_ENTRY*> resolver(FOLDERSYNC_SIDE_ITEM_2);
  CHostObject<FOLDERSYNC_FILE_ENTRY*> pre_delete(FOLDERSYNC_DELETE);
  for (const QVRESULT registered : {
           FolderSyncRegisterNotificationIF(session, FOLDERSYNC_REGISTER,
                                            notify.As<IFolderSyncNotify>()),
           FolderSyncRegisterFileFilterIF(session, FOLDERSYNC_REGISTER,
                                          filter.As<IFolderSyncFileFilter>()),
           FolderSyncRegisterFolderFilterIF(session, FOLDERSYNC_REGISTER,
                                            filter.As<IFolderSyncFileFilter>()),
           FolderSyncRegisterConflictResolverIF(session, FOLDERSYNC_REGISTER,
                                                resolver.As<IFolderSyncConflictResolver>()),
           FolderSyncItemRegisterFilePreDeleteIF(pc, FOLDERSYNC_REGISTER,
                                                 pre_delete.As<IFolderSyncPreDelete>()),
       }) {
    ASSERT_EQ(registered, QV_OK);
  }
  const auto runs_ended = [&](long runs) {
    return notify.Await([&](const auto& heard) {
      return std::ranges::count(heard, Words(FOLDERSYNC_NOTIFY_WRITING_LOG, 100)) == runs;
    });
  };
  PutPcFile("pc/c.txt", "c", UtcTime(2009, 3, 1, 12));
  PutPcFile("pc/d.txt", "d");
  PutPcFile("pc/Old/e.txt", "e");
  ASSERT_EQ(FolderSyncSynchronize(session, pc, phone, 0, 0, nullptr), QV_OK);
  runs_ended(1);
  PutPcFile("pc/c.txt", "on the PC", UtcTime(2040, 3, 1, 12));
  PutPhoneFile("C:\\Data\\c.txt", "on the phone");
  phone_files().Delete(QVTEXT("C:\\Data\\d.txt"));
  phone_files().DeleteFolder(QVTEXT("C:\\Data\\Old"));

  ASSERT_EQ(FolderSyncSynchronize(session, pc, phone, 0, 0, nullptr), QV_OK);
  const auto heard = runs_ended(2);
  FolderSyncItemClose(pc);
  FolderSyncItemClose(phone);
  QVCloseFolderSync(session);
  FSyncAPI_Terminate(0);
  for (const bool called_on_others : {notify.called_on_others(), filter.called_on_others(),
                                      resolver.called_on_others(), pre_delete.called_on_others()}) {
    EXPECT_FALSE(called_on_others);
  }
  EXPECT_TRUE(Has(heard, FOLDERSYNC_NOTIFY_DELETE));
  // A file entry and a folder entry are each given to their own operation.
  constexpr Words kFile(FOLDERSYNC_FILE_ENTRY_SIZE, 0), kFolder(FOLDERSYNC_FOLDER_ENTRY_SIZE, 0);
  EXPECT_THAT(filter.Await([](const auto&) { return true; }), IsSupersetOf({kFile, kFolder}));
  EXPECT_THAT(resolver.Await([](const auto&) { return true; }),
              ElementsAre(Words(FOLDERSYNC_FILE_ENTRY_SIZE, FOLDERSYNC_FILE_ENTRY_SIZE)));
  EXPECT_THAT(pre_delete.Await([](const auto&) { return true; }),
              UnorderedElementsAre(kFile, kFile, kFolder));
  EXPECT_EQ(PcFile("pc/c.txt"), "on the phone");
  EXPECT_FALSE(PcFile("pc/d.txt"));
  EXPECT_FALSE(std::filesystem::exists(sandbox_.root() / "pc/Old"));
}

}  // namespace
}  // namespace qvtest

#endif
