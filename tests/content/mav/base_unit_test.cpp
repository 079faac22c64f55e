// The parts of the smartphone base that callers of contacts cannot reach or time.
#include "content/core/operation_buffer.h"
#include "content/mav/bookmarks/bookmarks.h"
#include "content/mav/calendar/calendar.h"
#include "content/mav/caller_groups.h"
#include "content/mav/contacts/contacts.h"
#include "content/mav/file_sync/file_sync.h"
#include "content/mav/message_folders.h"
#include "content/mav/messages/mms.h"
#include "content/mav/messages/sms.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvapi {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

// Makes as many additions for a write as its record's folder id says.
class SplittingContent final : public CPIMSyncConnBase {
 public:
  using CPIMSyncConnBase::RunOperation;

  ContentType GetContentType() const override { return ContentType::kContacts; }
  Success ReadItem(const ItemRef&, DWORD, ItemData) override { ThrowError(QV_ERR_NOT_SUPPORTED); }
  QVRESULT CheckItemData(const ItemRef&, ItemData) override { return QV_OK; }
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions&) override {
    for (DWORD i = 0; i < item.folder_id; ++i) {
      WriteHandlerItem(0, BytesOf(data.As<CA_DATA_VERSIT>()));
    }
    return QV_OK;
  }
};

Bytes Card(size_t note_length = 1) {
  return qvsim::ToBytes("BEGIN:VCARD\r\nN:;Ann\r\nNOTE:" + std::string(note_length, 'x') +
                        "\r\nEND:VCARD\r\n");
}

class SmartphoneBase : public qvtest::SmartphoneTest {
 protected:
  SmartphoneBase() { Make(); }

  template <class Content>
  ClosingPtr<Content> Open() {
    const ConnectivityUse connectivity;
    CHLVXDeviceInfo device;
    DWORD media = QV_MEDIA_ANY;
    ThrowIfFailed(device.Read(media, kId, /*probe=*/false));
    ClosingPtr<Content> content(std::make_shared<Content>());
    content->Open(device, {});
    Folder root;
    content->GetFolderInfo(root);
    return content;
  }

  // Has the content write a card for each folder id, and answers the entries, which tell how the
  // commit went whether or not it failed.
  static ItemList Commit(CContentConnectionBase& content, std::vector<DWORD> folders,
                         const Bytes& card = Card(), DWORD context = 0) {
    ItemList entries;
    for (const DWORD folder : folders) {
      CA_DATA_VERSIT versit = VersitView(card);
      content.SetResultIndex(entries.size());
      entries.push_back({folder, 0xFFFF0001, {}, QV_ERR_STORE_PENDING});
      EXPECT_EQ(content.WriteItem(entries.back(), versit, {.context = context}).code(), QV_OK);
    }
    CodeOfFailure([&] { return content.CommitChanges(entries); });
    return entries;
  }
};

TEST_F(SmartphoneBase, AnEntryTakesItsLastObjectsResultOrSucceedsWithoutOne) {
  const auto content = Open<SplittingContent>();
  EXPECT_EQ(Commit(*content, {0}).at(0).result, QV_OK);

  const ItemList entries = Commit(*content, {3, 0, 1});
  for (const ItemRef& entry : entries) EXPECT_EQ(entry.result, QV_OK);
  EXPECT_EQ(entries[0].id, content->MakeId(3));
  EXPECT_EQ(entries[1].id, std::nullopt);
  EXPECT_EQ(entries[2].id, content->MakeId(4));
}

TEST_F(SmartphoneBase, AnItemOfNoBytesReachesThePhone) {
  Commit(*Open<SplittingContent>(), {1}, Bytes());
  EXPECT_THAT(qvsim::Journal("RunOperation"), SizeIs(1));
}

TEST_F(SmartphoneBase, RefreshesAndSingleOperationsRunAtOnce) {
  const auto content = Open<SplittingContent>();
  const Bytes card = Card();
  EXPECT_EQ(content->RunOperation({.action = PIM_ACTION_ADD_ITEM, .payload = card}), QV_OK);
  ItemList items;
  EXPECT_EQ(content->GetIDList(0, kListWithoutRefresh, items).code(), QV_OK);
  EXPECT_THAT(items, SizeIs(1));
  content->RefreshContent(CA_LIST_FULL_REFRESH);
  content->RefreshContent(CA_LIST_PHONE);
  EXPECT_THAT(Arguments("StartOperation", "mode"), ElementsAre(0, 2, 0));
}

QVRESULT QVCALL Cancel(void*, DWORD, DWORD, CA_ID_LIST_ENTRY*) { return QV_ERR_CANCELLED; }

TEST_F(SmartphoneBase, AListenerCancelsWhatHasNotBegun) {
  const auto content = Open<SplittingContent>();
  content->mailbox().AddCallback(Cancel);
  qvsim::On("RunOperation").Run([&](const qvsim::Call&) {
    content->WaitForNotifications();
    clock_.Advance(1'000);
  });
  const ItemList entries = Commit(*content, {1, 1});
  EXPECT_EQ(entries[0].result, QV_OK);
  EXPECT_EQ(entries[1].result, QV_ERR_CANCELLED);
  EXPECT_THAT(Names(), SizeIs(1));

  content->mailbox().RemoveCallback(Cancel);
  EXPECT_EQ(Commit(*content, {1}).at(0).result, QV_OK);
}

TEST_F(SmartphoneBase, ARestoredCardIsReencodedBySource) {
  // A note as long as the phone takes makes a card of over 1000 bytes.
  const auto content = Open<CMavPhoneBookContent>();
  const struct {
    DWORD context;
    size_t note_length;
    size_t conversions;
  } cases[] = {{VEXU_DEVICE_KEL, 1000, 1},
               {VEXU_DEVICE_KEL, 1, 0},
               {0, 1000, 0},
               {VEXU_DEVICE_MAV_LIST, 1, 0},
               {VEXU_DEVICE_MAV_LIST | 0x80000000, 1, 1}};
  for (const auto& row : cases) {
    qvsim::ClearJournal();
    EXPECT_EQ(Commit(*content, {0}, Card(row.note_length), row.context).at(0).result, QV_OK);
    EXPECT_THAT(qvsim::Journal("ConvertToVersit2"), SizeIs(row.conversions)) << row.context;
  }
}

// What a check answers of a content that is not open. A Failure that it lets out fails the test,
// for its callers branch on the answer.
template <class Content, class Check>
QVRESULT AnswerOf(Check&& check) {
  const ClosingPtr<Content> content(std::make_shared<Content>());
  try {
    return check(*content);
  } catch (const Failure& failure) {
    ADD_FAILURE() << typeid(Content).name() << " threw " << std::hex << failure.code();
    return QV_OK;
  }
}

template <class Content>
QVRESULT CheckItemDataOf(ItemData data) {
  return AnswerOf<Content>([&](Content& content) { return content.CheckItemData({}, data); });
}

TEST_F(SmartphoneBase, TheChecksAnswerARecordOfAWrongSize) {
  alignas(8) BYTE record[256] = {3};
  const ItemData data(DataFormat::kRecord, record);
  const QVRESULT answers[] = {
      CheckItemDataOf<CMavPhoneBookContent>(data), CheckItemDataOf<CMavCallerGroupContent>(data),
      CheckItemDataOf<CMavCalendarContent>(data),  CheckItemDataOf<CMavBookmarkContent>(data),
      CheckItemDataOf<CMavSmsContent>(data),       CheckItemDataOf<CMavMmsContent>(data),
      CheckItemDataOf<CMavFileSyncContent>(data),
  };
  for (const QVRESULT answer : answers) EXPECT_EQ(answer, QV_ERR_INVALID_PARAMETER);

  size_t left_out = 1;
  EXPECT_EQ(AnswerOf<CMavCalendarContent>([&](CMavCalendarContent& calendar) {
              return calendar.CheckFieldsKept({}, data, left_out);
            }),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(left_out, 0u);
}

TEST(SmartphoneMessageFolders, UserFoldersLieBelowTheirContainer) {
  std::vector<StoreFolder> listed = {{QVTEXT("outbox"), 0x1003},
                                     {QVTEXT("MyFolders\\Work"), 0},
                                     {QVTEXT("Other"), 9},
                                     {QVTEXT("MyFolders"), 0x1008}};
  listed.resize(300, {QVTEXT("MyFolders\\More"), 7});
  const Folder root = GetMessagingFolders(listed, QVTEXT("AB"), ContentType::kSms);

  ASSERT_THAT(root.subfolders, SizeIs(2));
  const Folder& outbox = root.subfolders[0];
  EXPECT_EQ(std::tuple(outbox.id, outbox.attributes, ToUtf8(outbox.name), ToUtf8(outbox.path)),
            std::tuple(2u, 0x109u, "predefoutbox", "outbox"));
  EXPECT_EQ(GetUidFromItemId(outbox.item_id), GetHandlerFolderCode(outbox.id));

  const Folder& container = root.subfolders[1];
  EXPECT_EQ(container.attributes, 0x307u);
  ASSERT_THAT(container.subfolders, SizeIs(255));
  const Folder& work = container.subfolders[0];
  EXPECT_EQ(std::tuple(work.id, ToUtf8(work.path)), std::tuple(0xFF01u, "predefuserfolders\\Work"));
  EXPECT_EQ(work.item_id, CA_ITEM_ID{});
}

TEST(SmartphoneMessageFolders, TheHandlerNamesTheUsersFoldersByTheirWholePaths) {
  const std::pair<const WCHAR*, const WCHAR*> cases[] = {
      {QVTEXT("Inbox"), QVTEXT("Inbox")},
      {QVTEXT("predefuserfolders"), QVTEXT("MyFolders")},
      {QVTEXT("predefuserfolders\\A"), QVTEXT("MyFolders\\A")},
      {QVTEXT("predefuserfolders\\A\\B"), QVTEXT("MyFolders\\A\\B")},
      {QVTEXT("Predefuserfolders\\A"), QVTEXT("Predefuserfolders\\A")},  // Case matters.
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(HandlerFolderName(path), name) << ToUtf8(path);
}

TEST(SmartphoneMessageFolders, ATreeFromTheDatabaseNumbersTheUsersFoldersInOrder) {
  Folder root{.subfolders = {{.id = CA_MESSAGE_FOLDER_INBOX, .path = QVTEXT("Inbox")},
                             {.id = CA_MESSAGE_FOLDER_USER_FOLDERS, .path = QVTEXT("MyFolders")}}};
  root.subfolders[1].subfolders = {{.path = QVTEXT("predefuserfolders\\A"),
                                    .subfolders = {{.path = QVTEXT("predefuserfolders\\A\\B")}}},
                                   {.path = QVTEXT("predefuserfolders\\C")}};
  NumberUserFolders(root);
  std::vector<DWORD> ids;
  ForEachFolder(root, [&](const Folder& folder) { ids.push_back(folder.id); });
  EXPECT_THAT(ids, testing::ElementsAre(0, 1, 16, 0xFF01, 0xFF02, 0xFF03));
}

}  // namespace
}  // namespace qvapi
