// The library calls a host's objects as the standard calling convention has it, which is how a
// host written in C, or built with another compiler, lays out an interface: a table of functions
// that take the object first and remove their own arguments.
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/file_export.h>

#include <chrono>
#include <condition_variable>

#include "platform/owners.h"
#include "tests/support/phone_fixture.h"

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

bool Has(const std::vector<std::pair<DWORD, DWORD>>& heard, DWORD first) {
  return std::ranges::any_of(heard, [&](const auto& words) { return words.first == first; });
}

class CHostTest : public PhoneTest {
 protected:
  CHostTest() { MakePhone("mav-secure"); }
};

TEST_F(CHostTest, FileExportInterfaceHearsTheListing) {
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
  const auto heard = host.Await([](const auto& heard) { return Has(heard, 0x103); });
  IEFindFileEnd(&find);
  QVCloseIE(session);
  IEAPI_Terminate(0);
  EXPECT_FALSE(host.called_on_others());
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), std::pair(IE_NOTIFY_LISTING | IE_STATE_BEGIN, DWORD{0}));
  EXPECT_EQ(heard.back(), std::pair(IE_NOTIFY_LISTING | IE_STATE_END, DWORD{100}));
}

TEST_F(CHostTest, BackupInterfaceHearsTheBackup) {
  const qvapi::ComApartment apartment;
  ASSERT_EQ(DEAPI_Initialize(DEAPI_VERSION, 0), 1u);
  CHostObject<DWORD, DWORD, WCHAR*> host;
  DEHANDLE session = nullptr;
  DWORD media = QV_MEDIA_ANY;
  ASSERT_EQ(QVOpenDE(kDeviceId, &media, nullptr, &session), QV_OK);
  ASSERT_EQ(DERegisterNotifyIF(session, DE_REGISTER, host.As<IDENotify>()), QV_OK);
  const DE_BACKUP_OPTIONS what{DE_BACKUP_OPTIONS_SIZE, 0, 0, DE_CONTENT_CONTACTS, 0};
  ASSERT_EQ(DEBackup(session, DE_CONTENT_BACKUP, &what, PcPath("phone.qvk").c_str()), QV_OK);
  const auto heard = host.Await([](const auto& heard) { return Has(heard, DE_NOTIFY_END); });
  QVCloseDE(session);
  DEAPI_Terminate(0);
  EXPECT_FALSE(host.called_on_others());
  EXPECT_TRUE(Has(heard, DE_NOTIFY_START));
  EXPECT_TRUE(Has(heard, DE_NOTIFY_END));
}

TEST_F(CHostTest, ContentInterfacesHearTheCommit) {
  const qvapi::ComApartment apartment;
  ASSERT_EQ(CAAPI_Initialize(CAAPI_VERSION, 0), 1u);
  CHostObject<DWORD, DWORD, DWORD> operation_host;
  CHostObject<CA_ID_LIST_ENTRY*> connection_host;
  CAHANDLE connection = nullptr;
  CAOPERATIONHANDLE operation = nullptr;
  DWORD media = QV_MEDIA_ANY;
  ASSERT_EQ(QVOpenCA(kDeviceId, &media, CA_CONTENT_CONTACTS, &connection), QV_OK);
  ASSERT_EQ(CARegisterNotifyIF(connection, CA_REGISTER, connection_host.As<ICANotify>()), QV_OK);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  ASSERT_EQ(CAGetFolderInfo(connection, &root), QV_OK);
  CAFreeFolderInfoStructure(&root);
  ASSERT_EQ(CABeginOperation(connection, 0, &operation), QV_OK);
  ASSERT_EQ(
      CARegisterOperationNotifyIF(operation, CA_REGISTER, operation_host.As<ICAOperationNotify>()),
      QV_OK);
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\nEND:VCARD\r\n";
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE, 0, DWORD(card.size()),
                        reinterpret_cast<BYTE*>(card.data())};
  CA_ID_LIST_ENTRY entry{CA_ID_LIST_ENTRY_SIZE};
  ASSERT_EQ(CAWriteItem(operation, &entry, CA_WRITE_DEFAULT, CA_DATA_FORMAT_VERSIT, &versit),
            QV_OK);
  CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE};
  ASSERT_EQ(CACommitOperations(operation, &results), QV_OK);
  CAFreeIdListStructure(&results);
  const auto by_operation =
      operation_host.Await([](const auto& heard) { return Has(heard, CA_OPERATION_PROGRESS); });
  const auto by_connection =
      connection_host.Await([](const auto& heard) { return Has(heard, CA_NOTIFY_PROGRESS); });
  CAEndOperation(operation);
  QVCloseCA(connection);
  CAAPI_Terminate(0);
  EXPECT_FALSE(operation_host.called_on_others());
  EXPECT_FALSE(connection_host.called_on_others());
  EXPECT_TRUE(Has(by_operation, CA_OPERATION_PROGRESS));
  EXPECT_TRUE(Has(by_connection, CA_NOTIFY_PROGRESS));
}

}  // namespace
}  // namespace qvtest
