// Opening and closing, folder trees and a connection's listeners.
#include "frame/device/device_block.h"
#include "tests/content/core/test_content.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

using testing::Pair;

using ConnectionTest = ContentCoreTest;

// The accesses that the factory was asked for. Its smartphone class cannot connect.
std::vector<Access> g_asked;

std::shared_ptr<CContentConnectionBase> CreateTestContent(DWORD, Access access) {
  g_asked.push_back(access);
  auto content = std::make_shared<TestContent>(ContentType::kContacts, StoreFormat::kFeaturePhone);
  if (access == Access::kPimHandler) content->FailNth("Connect", 1, QV_ERR_COM_CREATE_FAILED);
  return content;
}

QVRESULT OpenTestContacts(const WCHAR* device_id) {
  g_asked.clear();
  DWORD media = QV_MEDIA_ANY;
  return Guard([&] { OpenConnection(device_id, media, 0x101, CreateTestContent); });
}

TEST_F(ConnectionTest, ARefusedOpenLeavesNoHandle) {
  MakePhone("kel-files", {}, kPhone);
  const std::tuple<const WCHAR*, DWORD, QVRESULT> cases[] = {
      {kPhone, 0x00, QV_ERR_INVALID_PARAMETER},
      {kPhone, 0x0A, QV_ERR_INVALID_PARAMETER},
      {kPhone, 0x0C, QV_ERR_INVALID_PARAMETER},
      {kPhone, CA_CONTENT_EMAIL, QV_ERR_DEVICE_NOT_SUPPORTED},
      {kOtherDeviceId, CA_CONTENT_CONTACTS, QV_ERR_DEVICE_NOT_FOUND},
  };
  for (const auto& [device_id, options, expected] : cases) {
    DWORD media = QV_MEDIA_ANY;
    CAHANDLE handle = this;
    EXPECT_EQ(QVOpenCA(device_id, &media, options, &handle), expected) << options;
    EXPECT_EQ(handle, nullptr);
  }
}

TEST_F(ConnectionTest, OnlyAFeaturePhoneFallsBackToItsOlderAccess) {
  MakePhone("kel-files", {}, kPhone);
  EXPECT_EQ(OpenTestContacts(kPhone), QV_OK);
  EXPECT_THAT(g_asked, ElementsAre(Access::kPimHandler, Access::kMessages));

  MakePhone("mav-secure");
  EXPECT_EQ(OpenTestContacts(kDeviceId), QV_ERR_COM_CREATE_FAILED);
  EXPECT_THAT(g_asked, ElementsAre(Access::kPimHandler));
}

TEST_F(ConnectionTest, TheDatabaseIsOpenedByDeviceAndModeOrTheOpenFails) {
  MakePhone("kel-files", {}, kPhone);
  Bytes expected = {6, 4, 0, 0, 0, 'A', 0, 'B', 0, 3, 0, 1, 0, 0};
  expected.resize(264);
  qvsim::On("DBCMD_OPEN_DATABASE").With("request", expected).Fail(QV_ERR_BUSY);
  EXPECT_EQ(OpenTestContacts(kPhone), QV_ERR_BUSY);
  EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(ConnectionTest, ClosingEndsItsOperationsAndStrandsItsSearches) {
  Open();
  CAOPERATIONHANDLE second = nullptr;
  ASSERT_EQ(CABeginOperation(connection_, 0, &second), QV_OK);
  Write(Contact(QVTEXT("Dropped")));
  Owned<CA_DATA_CONTACT> contact;
  CAFINDHANDLE search = nullptr;
  ASSERT_EQ(CAFindBegin(connection_, 0, contact.get(), &search), QV_OK);
  EXPECT_EQ(CAFreeItemData(second, CA_DATA_FORMAT_RECORD, contact.get()), QV_ERR_INVALID_HANDLE);

  EXPECT_EQ(QVCloseCA(connection_), QV_OK);
  EXPECT_THAT(content_->calls, ElementsAre("Disconnect"));
  EXPECT_EQ(std::exchange(content_, nullptr).use_count(), 1);
  EXPECT_EQ(CAEndOperation(operation_), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(CAEndOperation(second), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(QVCloseCA(connection_), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(CAFindNext(search, CA_DATA_FORMAT_RECORD, contact.get()), QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(CAFindEnd(search), QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(CAFindEnd(search), QV_ERR_INVALID_HANDLE);
}

TEST_F(ConnectionTest, APhoneThatAnotherProcessHoldsIsLeftAlone) {
  Open();
  Write(Contact(QVTEXT("Ann")));
  UniqueHandle held(CreateEventW(nullptr, TRUE, TRUE, MakeDeviceBlockEventName(kPhone).c_str()));
  EXPECT_EQ(OpenTestContacts(kPhone), QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(Guard([&] { ListFolders(); }), QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(Guard([&] { List(); }), QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(Commit(), QV_ERR_DEVICE_BLOCKED);
  EXPECT_TRUE(content_->calls.empty());
  held.reset();
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_EQ(content_->items.size(), 1u);
}

TEST_F(ConnectionTest, TheClientsVersionChoosesTheConvertersLevel) {
  MakePhone("kel-messages", {}, kPhone);
  for (const auto& [version, level] :
       {std::pair(35, 12u), {36, 13}, {39, 14}, {41, 15}, {43, 16}}) {
    CAAPI_Initialize(version, 0);
    EXPECT_EQ(OpenTestContacts(kPhone), QV_OK);
    EXPECT_EQ(qvsim::Journal("ZRAPI_Initialize").back().Number("version"), level);
    CAAPI_Terminate(0);
  }
}

TEST_F(ConnectionTest, RawDataNeedsVersion35) {
  Open();
  CA_DATA_RAW raw{CA_DATA_RAW_SIZE};
  for (const DWORD version : {34, 35}) {
    CAAPI_Initialize(version, 0);
    EXPECT_EQ(CAFreeItemData(connection_, CA_DATA_FORMAT_RAW, &raw),
              version == 35 ? QV_OK : QV_ERR_INVALID_PARAMETER);
    CAAPI_Terminate(0);
  }
}

class FolderTest : public ContentCoreTest {
 protected:
  static Folder Named(StringView name, StringView path, std::vector<Folder> subfolders = {}) {
    return {.name = String(name), .path = String(path), .subfolders = std::move(subfolders)};
  }

  // "id name path" of each folder below the root.
  std::vector<std::string> Describe(DWORD options) {
    Folder root;
    content_->GetFolderInfo2(options, root);
    std::vector<std::string> lines;
    ForEachFolder(root, [&](const Folder& folder) {
      if (&folder == &root) return;
      lines.push_back(
          ToUtf8(Concat(ToDecimal(folder.id), QVTEXT(" "), folder.name, QVTEXT(" "), folder.path)));
    });
    return lines;
  }

  void OpenBookmarks() {
    Open(ContentType::kBookmarks);
    content_->subfolders = {Named(QVTEXT("A"), QVTEXT("A"), {Named(QVTEXT("B"), QVTEXT("A\\B"))}),
                            Named(QVTEXT("C"), QVTEXT("C"))};
    ListFolders();
  }
};

TEST_F(FolderTest, AShortRecordGetsShortNodesAndNothingBeyondThem) {
  OpenBookmarks();
  CA_FOLDER_INFO root{.size = CA_FOLDER_INFO_SIZE_SHORT, .id = {.device_key = 0xA5A5A5A5}};
  ASSERT_EQ(CAGetFolderInfo2(connection_, CA_LIST_DEFAULT, &root), QV_OK);
  ASSERT_EQ(root.subfolder_count, 2u);
  const CA_FOLDER_INFO* first = root.subfolders;
  const auto* second =
      reinterpret_cast<const CA_FOLDER_INFO*>(reinterpret_cast<const BYTE*>(first) + root.size);
  EXPECT_EQ(second->size, CA_FOLDER_INFO_SIZE_SHORT);
  EXPECT_EQ(second->folder_id, 3u);
  EXPECT_EQ(second->parent, &root);
  EXPECT_EQ(first->subfolders->parent, first);
  EXPECT_EQ(ViewOf(first->subfolders->path), QVTEXT("A\\B"));

  EXPECT_EQ(CAFreeFolderInfoStructure(&root), QV_OK);
  EXPECT_EQ(CAFreeFolderInfoStructure(&root), QV_OK);
  EXPECT_EQ(root.id.device_key, 0xA5A5A5A5);

  content_->FailNth("GetFolderInfo", 1, QV_ERR_BUSY);
  EXPECT_EQ(CAGetFolderInfo(connection_, &root), QV_ERR_BUSY);
  EXPECT_EQ(root.name, nullptr);
}

TEST_F(FolderTest, AnEmptyPathIsAnEmptyText) {
  Open(ContentType::kBookmarks);
  content_->subfolders = {Named(QVTEXT("A"), QVTEXT(""))};
  ListFolders();
  Bstr path;
  ASSERT_EQ(CAGetFolderPath(connection_, 1, path.put()), QV_OK);
  ASSERT_NE(path.get(), nullptr);
  EXPECT_EQ(SysStringLen(path.get()), 0u);
}

TEST_F(FolderTest, AreFoundByLocalIdAndByIdentifier) {
  OpenBookmarks();
  Bstr path;
  EXPECT_EQ(CAGetFolderPath(connection_, 2, path.put()), QV_OK);
  EXPECT_EQ(path.view(), QVTEXT("A\\B"));
  EXPECT_EQ(CAGetFolderPath(connection_, 4, path.put()), QV_ERR_NOT_FOUND);

  CA_ID_LIST list{CA_ID_LIST_SIZE};
  const CA_ITEM_ID id = content_->MakeId(*MakePathUid(QVTEXT("B"), QVTEXT("A\\B")));
  EXPECT_EQ(CAGetIDList2(connection_, id, 0, &list), QV_OK);
  EXPECT_EQ(CAGetIDList2(connection_, content_->MakeId(1), 0, &list), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CAGetIDList(connection_, 0, kListWithoutRefresh, &list), QV_ERR_INVALID_PARAMETER);
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  EXPECT_EQ(CAGetFolderInfo2(connection_, 0x100, &root), QV_ERR_INVALID_PARAMETER);
}

TEST_F(FolderTest, TheDatabaseFollowsThePhone) {
  OpenBookmarks();
  EXPECT_THAT(Describe(CA_LIST_DATABASE_FIRST), ElementsAre("1 A A", "2 B A\\B", "3 C C"));
  EXPECT_TRUE(content_->calls.empty());
  content_->subfolders.erase(content_->subfolders.begin());
  ListFolders();
  EXPECT_THAT(Describe(CA_LIST_DATABASE_ONLY), ElementsAre("1 C C"));
}

TEST_F(FolderTest, AFailureUnderAnEarlyChildGivesNoCutTree) {
  OpenBookmarks();
  qvsim::On("DBCMD_FOLDER_ENUM_BEGIN").Nth(2).Fail(QV_ERR_BUSY);
  Folder root{.item_id = content_->MakeId(0)};
  EXPECT_EQ(content_->ReadDatabaseFolderTree(root), QV_ERR_BUSY);
  EXPECT_TRUE(root.subfolders.empty());
}

TEST_F(FolderTest, ASmartphonesOwnMessageFoldersAreKnownByNameAndUid) {
  Open(ContentType::kSms, StoreFormat::kSmartphone);
  content_->database().CreateDatabaseFolder(0x1002, QVTEXT("INBOX"), 0);
  content_->database().CreateDatabaseFolder(0x1008, QVTEXT("MyFolders"), 0);
  content_->database().CreateDatabaseFolder(0x2000, QVTEXT("Inbox"), 0x1008);
  EXPECT_THAT(Describe(CA_LIST_DATABASE_ONLY),
              ElementsAre("1 predefinbox INBOX", "16 predefuserfolders MyFolders",
                          "0 Inbox predefuserfolders\\Inbox"));
  EXPECT_FALSE(content_->folder_table().Find(0));
}

class ListenerTest : public ContentCoreTest {
 protected:
  struct Listener final : ICANotify {
    QVRESULT QVCALL Notify(DWORD type, DWORD value, CA_ID_LIST_ENTRY* item) override {
      heard.emplace_back(type, value);
      if (item) last_item = ImportItemRef(*item);
      return answer();
    }

    std::vector<std::pair<DWORD, DWORD>> heard;
    ItemRef last_item;
    std::function<QVRESULT()> answer = [] { return QV_OK; };
  };

  void TearDown() override { QVCloseCA(connection_); }

  Listener listeners_[4];
  Listener& listener_ = listeners_[0];
  Signal entered_, released_;
};

TEST_F(ListenerTest, TheNewestReportWinsButNeverOverTheLossOfThePhone) {
  Open();
  listener_.answer = [&] {
    entered_.Raise();
    released_.Await();
    return QV_OK;
  };
  CARegisterNotifyIF(connection_, CA_REGISTER, &listener_);
  const ItemRef item{.folder_id = 1, .id = content_->MakeId(7)};
  content_->PostNotification(CA_NOTIFY_ITEM_CHANGED, 1, item);
  entered_.Await();
  content_->PostNotification(CA_NOTIFY_ITEM_CHANGED, 2);
  content_->MarkDisconnected();
  content_->PostNotification(CA_NOTIFY_ITEM_CHANGED, 3);
  released_.Raise();
  content_->WaitForNotifications();
  EXPECT_THAT(listener_.heard, ElementsAre(Pair(2, 1), Pair(7, 0)));
  EXPECT_EQ(listener_.last_item.id, item.id);
}

TEST_F(ListenerTest, ACancelEndsOneListingAndDoesNotHideTheLossOfThePhone) {
  Open();
  AddContacts(3);
  listener_.answer = [] { return QV_ERR_CANCELLED; };
  CARegisterNotifyIF(connection_, CA_REGISTER, &listener_);
  content_->on_call = [&](auto&) { return content_->WaitForNotifications(), QV_OK; };
  for (int listing = 0; listing < 2; ++listing) EXPECT_EQ(Guard([&] { List(); }), QV_ERR_CANCELLED);

  content_->MarkDisconnected();
  content_->WaitForNotifications();
  EXPECT_THAT(listener_.heard, ElementsAre(Pair(1, 0), Pair(1, 0), Pair(7, 0)));
  EXPECT_EQ(Guard([&] { List(); }), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(CABeginOperation(connection_, 0, &operation_), QV_ERR_DEVICE_DISCONNECTED);
}

// A listener that takes its time does not hold back the cancel of the one before it.
TEST_F(ListenerTest, ACancelHoldsFromItsAnswerWhileTheNextListenerIsHeard) {
  Open();
  listeners_[0].answer = [] { return QV_ERR_CANCELLED; };
  listeners_[1].answer = [&] {
    entered_.Raise();
    released_.Await();
    return QV_OK;
  };
  CARegisterNotifyIF(connection_, CA_REGISTER, &listeners_[0]);
  CARegisterNotifyIF(connection_, CA_REGISTER, &listeners_[1]);
  EXPECT_EQ(content_->PostNotification(CA_NOTIFY_PROGRESS), QV_OK);
  entered_.Await();
  EXPECT_EQ(content_->PostNotification(CA_NOTIFY_PROGRESS), QV_ERR_CANCELLED);
  released_.Raise();
  content_->WaitForNotifications();
  EXPECT_THAT(listeners_[1].heard, ElementsAre(Pair(CA_NOTIFY_PROGRESS, 0)));
}

TEST_F(ListenerTest, AFourthReplacesTheThirdAndTheLastToLeaveSilencesThePhone) {
  Open();
  for (const int index : {0, 0, 1, 2, 3}) {
    CARegisterNotifyIF(connection_, CA_REGISTER_WITH_DETAILS, &listeners_[index]);
  }
  EXPECT_THAT(content_->calls, testing::Each("EnableNotifications 16"));
  content_->calls.clear();
  content_->PostNotification(CA_NOTIFY_STORE_CHANGED);
  content_->WaitForNotifications();
  for (const int index : {0, 1, 2, 3}) EXPECT_EQ(listeners_[index].heard.size(), index != 2);

  for (Listener& listener : listeners_) CARegisterNotifyIF(connection_, CA_UNREGISTER, &listener);
  EXPECT_THAT(content_->calls, ElementsAre("EnableNotifications 32"));
}

QVRESULT QVCALL IgnoreNotice(void*, DWORD, DWORD, CA_ID_LIST_ENTRY*) { return QV_OK; }

// Only an interface hears of it.
TEST_F(ListenerTest, AFailureToGetMessageDetailsLeavesTheListenerRegistered) {
  Open(ContentType::kSms, StoreFormat::kSmartphone);
  content_->on_call = [](auto& call) { return call == "EnableNotifications 64" ? QV_ERR_BUSY : 0; };
  EXPECT_EQ(CARegisterNotifyIF(connection_, CA_REGISTER_WITH_DETAILS, &listener_), QV_ERR_BUSY);
  EXPECT_EQ(CARegisterNotifyCallback(connection_, CA_REGISTER_WITH_DETAILS, IgnoreNotice), QV_OK);
  EXPECT_THAT(content_->calls, testing::Contains("EnableNotifications 64").Times(2));
  EXPECT_TRUE(content_->mailbox().HasListeners());
}

TEST_F(ListenerTest, AStateThatNeitherExportKnowsIsRefusedAndChangesNothing) {
  Open(ContentType::kSms, StoreFormat::kSmartphone);
  constexpr DWORD kUnknownState = CA_REGISTER | CA_UNREGISTER;
  EXPECT_EQ(CARegisterNotifyIF(connection_, kUnknownState, &listener_), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CARegisterNotifyCallback(connection_, kUnknownState, IgnoreNotice),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_FALSE(content_->mailbox().HasListeners());
  EXPECT_THAT(content_->calls, testing::Not(testing::Contains(testing::HasSubstr("Enable"))));
}

TEST_F(ListenerTest, MayCloseItsConnection) {
  Open();
  listener_.answer = [&] {
    EXPECT_EQ(QVCloseCA(connection_), QV_OK);
    released_.Raise();
    return QV_OK;
  };
  CARegisterNotifyIF(connection_, CA_REGISTER, &listener_);
  content_->MarkDisconnected();
  released_.Await();
  EXPECT_EQ(CAEndOperation(operation_), QV_ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace qvtest
