// The library calls a host's objects as the standard calling convention has it, which is how a
// host written in C, or built with another compiler, lays out an interface: a table of functions
// that take the object first and remove their own arguments.
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/file_export.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>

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

// A C host's object whose one operation takes two words and then `Rest`, and notes the two words.
// It notes too whether it was ever called on another object than itself.
template <class... Rest>
class CHostObject {
 public:
  using Heard = std::vector<std::pair<DWORD, DWORD>>;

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
  using Operation = DWORD(QVCALL*)(CHostObject*, DWORD, DWORD, Rest...);

  static DWORD QVCALL Hear(CHostObject* self, DWORD first, DWORD second, Rest...) {
    if (self != live_) {
      called_on_others_ = true;
      return 0;
    }
    const std::lock_guard lock(self->mutex_);
    self->heard_.emplace_back(first, second);
    self->heard_changed_.notify_all();
    return 0;
  }

  static constexpr Operation kTable[] = {&Hear};
  static inline CHostObject* live_ = nullptr;
  static inline std::atomic<bool> called_on_others_ = false;

 public:
  CHostObject() { live_ = this; }
  ~CHostObject() { live_ = nullptr; }

 private:
  const Operation* table_ = kTable;  // First, where a caller finds the table of an interface.
  std::mutex mutex_;
  std::condition_variable heard_changed_;
  Heard heard_;
};

using Words = std::pair<DWORD, DWORD>;

// Whether a first word of `heard`, with `mask` applied, is `first`.
bool Has(const std::vector<Words>& heard, DWORD first, DWORD mask = ~DWORD{0}) {
  return std::ranges::any_of(heard,
                             [&](const Words& words) { return (words.first & mask) == first; });
}

using CHostTest = PhoneTest;

TEST_F(CHostTest, FileExportInterfaceHearsTheListing) {
  MakePhone("mav-secure");
  const qvapi::ComApartment apartment;
  ASSERT_EQ(IEAPI_Initialize(IEAPI_VERSION, 0), 1u);
  PutPhoneFile("C:\\Data\\Images\\a.jpg", "jpeg");
  CHostObject<const WCHAR*> host;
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
  CHostObject<DWORD, DWORD, WCHAR*> host;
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
  CHostObject<CA_ID_LIST_ENTRY*> connection_host;
  CHostObject<DWORD, DWORD, DWORD> operation_host;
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

}  // namespace
}  // namespace qvtest

#endif
