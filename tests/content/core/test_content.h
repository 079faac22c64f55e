// A content whose phone is a map, for testing the core under any content type and store format.
#pragma once

#include <functional>
#include <map>

#include "content/core/connection.h"
#include "content/core/items/validation.h"
#include "content/core/open.h"
#include "content/kel/kel_content.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

using namespace qvapi;
using qvapi::Folder;  // The Windows shell has one too.

class TestContent final : public CContentConnectionBase {
 public:
  TestContent(ContentType type, StoreFormat store) : type_(type), store_(store) {}

  using CContentConnectionBase::ReadDatabaseFolderTree;

  // The phone.
  std::vector<Folder> subfolders;
  std::map<Uid, OwnedItem> items;
  Uid log_folder = 0;

  // The calls that reached it. Each runs `on_call` first, and fails with what that answers.
  std::vector<std::string> calls;
  std::function<QVRESULT(const std::string& call)> on_call = [](auto&) { return QV_OK; };

  void FailNth(std::string name, int position, QVRESULT code) {
    on_call = [=](const std::string& call) mutable {
      return call == name && --position == 0 ? code : QV_OK;
    };
  }

  ContentType GetContentType() const override { return type_; }
  StoreFormat GetStoreFormat() const override { return store_; }
  CommitRules commit_rules() const override {
    return store_ == StoreFormat::kFeaturePhone ? FeaturePhoneCommitRules(type_) : CommitRules{};
  }
  QVRESULT CheckIDListSupport() override { return QV_OK; }
  QVRESULT CheckFolderOperationSupport() override { return QV_OK; }
  Uid CheckChangeLogSupport() override { return log_folder; }

  Success GetFolderInfo(Folder& root) override {
    root = MakeRootFolder();
    root.subfolders = subfolders;
    Call("GetFolderInfo");
    RegisterFolderInfoTree(root);
    return ThrowIfFailed(RegisterFolderTree(root));
  }

  Success GetFolderInfo2(DWORD options, Folder& root) override {
    if (FolderInfoFromDatabase(options, FolderDepth::kTree, root)) return QV_OK;
    GetFolderInfo(root);
    return ThrowIfFailed(LoadFolderTreeIDs(root));
  }

  Success GetIDList(DWORD folder_id, DWORD options, ItemList& list) override {
    BeginListing();
    const Uid folder = folder_table().Get(folder_id).uid();
    if (ListFromDatabase(folder_id, folder, options, list) || folder != 0) return QV_OK;
    std::vector<Uid> uids;
    for (const auto& [uid, item] : items) {
      Call("List");
      if (!ReportListedItem()) ThrowError(QV_ERR_CANCELLED);
      uids.push_back(uid);
      Mirror(uid);
    }
    PurgeDeletedItems(folder, uids);
    list = AddListedItems(folder_id, uids);
    return QV_OK;
  }

  // The phone hands out SMS records only.
  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override {
    const Uid uid = ResolveUid(item);
    return ReadStoredOrFromPhone(item, uid, options, data, [&] {
      Call("ReadItem");
      CopyRecord(items.at(uid).data().As<CA_DATA_MESSAGE>(), data.As<CA_DATA_MESSAGE>());
      return QV_OK;
    });
  }

  QVRESULT CheckItemData(const ItemRef&, ItemData data) override {
    if (type_ != ContentType::kContacts) return QV_OK;
    return CodeOfFailure([&] {
      return data.IsVersit() ? ValidateVersitItem(type_, data.As<CA_DATA_VERSIT>())
                             : ValidateContactData(data.As<CA_DATA_CONTACT>(), store_);
    });
  }

  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions&) override {
    Uid uid = ResolveUidForWrite(item);
    Call("WriteItem");
    if (uid == 0) uid = items.empty() ? 1 : items.rbegin()->first + 1;
    items.insert_or_assign(uid, OwnedItem::CopyOf(type_, data));
    item.id = MakeId(uid);
    Mirror(uid);
    return QV_OK;
  }

  Success DeleteItem(const ItemRef& item) override {
    const Uid uid = ResolveUid(item);
    Call("DeleteItem");
    if (!items.erase(uid)) ThrowError(QV_ERR_NOT_FOUND);
    return QV_OK;
  }

  Success CommitChanges(std::span<ItemRef> results) override {
    for (ItemRef& entry : results) {
      if (entry.result == QV_ERR_STORE_PENDING) entry.result = QV_OK;
    }
    return Call("CommitChanges");
  }

  Success CreateFolder(const ItemRef& folder, const String&) override {
    return Call("CreateFolder " + ToUtf8(folder_table().Get(folder.item_id).path));
  }
  Success RenameFolder(const ItemRef&, const String& name) override {
    return Call("RenameFolder " + ToUtf8(name));
  }
  Success EnableNotifications(DWORD state) override {
    return Call("EnableNotifications " + std::to_string(state));
  }
  Success DeleteFolder(const ItemRef&) override { return Call("DeleteFolder"); }
  Success UpdateMessageStatus(const ItemRef&) override { return Call("UpdateMessageStatus"); }
  Success BeginCommit() override { return Call("BeginCommit"); }
  Success PrepareItemWrite(const ItemRef&) override { return Call("PrepareItemWrite"); }
  Success EndCommit() override { return Call("EndCommit"); }
  Success AfterCommit() override { return Call("AfterCommit"); }
  Success FinishCommit() override { return Call("FinishCommit"); }

 private:
  Success Connect() override { return Call("Connect"); }
  void Disconnect() override { Call("Disconnect"); }

  QVRESULT Call(const std::string& name) {
    calls.push_back(name);
    return ThrowIfFailed(on_call(name));
  }

  void Mirror(Uid uid) {
    if (opened()) ThrowIfFailed(database().WriteItemToDatabase(0, {uid, items.at(uid).data()}));
  }

  const ContentType type_;
  const StoreFormat store_;
};

inline Owned<CA_DATA_CONTACT> Contact(StringView first_name, StringView last_name = {},
                                      std::initializer_list<StringView> numbers = {}) {
  Owned<CA_DATA_CONTACT> contact;
  const auto add = [&](DWORD type, DWORD sub_type, StringView text) {
    if (!text.empty()) AppendField(*contact, type, sub_type).value.text = NewBstr(text);
  };
  add(CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_FN, first_name);
  add(CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_LN, last_name);
  for (const StringView number : numbers) {
    add(CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL, number);
  }
  return contact;
}

// A caller's reference, which lasts as long as `item`.
inline CA_ID_LIST_ENTRY EntryOf(ItemRef& item) {
  return {CA_ID_LIST_ENTRY_SIZE, item.folder_id, item.item_id,
          item.id ? DWORD{sizeof(CA_ITEM_ID)} : 0, item.id ? &*item.id : nullptr};
}

// The phone "AB" with one TestContent, which has a handle, listed folders and an operation.
class ContentCoreTest : public PhoneTest {
 protected:
  static constexpr const WCHAR* kPhone = QVTEXT("AB");

  ContentCoreTest() { CAAPI_Initialize(CAAPI_VERSION, 0); }
  ~ContentCoreTest() override { CAAPI_Terminate(0); }

  void Open(ContentType type = ContentType::kContacts,
            StoreFormat store = StoreFormat::kFeaturePhone) {
    MakePhone(store == StoreFormat::kFeaturePhone ? "kel-messages" : "mav-secure", {}, kPhone);
    const ConnectivityUse connectivity;
    CHLVXDeviceInfo device;
    DWORD media = QV_MEDIA_ANY;
    ThrowIfFailed(device.Read(media, kPhone, false));

    content_ = std::make_shared<TestContent>(type, store);
    content_->Open(device, {});
    connection_ = CContentConnectionBase::Registry().Add(content_);
    content_->OpenContentDatabase();
    content_->MarkOpened();
    ThrowIfFailed(CABeginOperation(connection_, 0, &operation_));
    ListFolders();
  }

  void ListFolders() {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    ThrowIfFailed(CAGetFolderInfo(connection_, &root));
    CAFreeFolderInfoStructure(&root);
    content_->calls.clear();
  }

  static ItemList TakeList(CA_ID_LIST& list) {
    ItemList items;
    for (const CA_ID_LIST_ENTRY& entry : std::span(list.entries, list.count)) {
      items.emplace_back(ImportItemRef(entry)).result = entry.result;
    }
    CAFreeIdListStructure(&list);
    return items;
  }

  ItemList List(DWORD options = CA_LIST_DEFAULT) {
    CA_ID_LIST list{CA_ID_LIST_SIZE};
    ThrowIfFailed(CAGetIDList(connection_, 0, options, &list));
    content_->calls.clear();
    return TakeList(list);
  }

  // Answers the local id that the caller's reference has afterwards.
  template <class Record>
  DWORD Write(Owned<Record> record, ItemRef item = {}) {
    CA_ID_LIST_ENTRY entry = EntryOf(item);
    ThrowIfFailed(CAWriteItem(operation_, &entry, 0, CA_DATA_FORMAT_RECORD, record.get()));
    return entry.item_id;
  }

  void Delete(ItemRef item) {
    const CA_ID_LIST_ENTRY entry = EntryOf(item);
    ThrowIfFailed(CADeleteItem(operation_, &entry, 0));
  }

  QVRESULT Read(ItemRef item, DWORD options, ItemData data) {
    const CA_ID_LIST_ENTRY entry = EntryOf(item);
    return CAReadItem(operation_, &entry, options, static_cast<DWORD>(data.format()),
                      data.untyped());
  }

  // Leaves the entries in `results_`.
  QVRESULT Commit() {
    CA_COMMIT_OPTIONS record{CA_COMMIT_OPTIONS_SIZE};
    const QVRESULT result = CACommitOperations(operation_, &record);
    results_ = TakeList(record);
    return result;
  }

  std::vector<QVRESULT> Codes() const {
    std::vector<QVRESULT> codes;
    for (const ItemRef& entry : results_) codes.push_back(entry.result);
    return codes;
  }

  // Puts that many contacts on the phone, and lists them.
  ItemList AddContacts(int count) {
    for (int number = 0; number < count; ++number) Write(Contact(ToDecimal(number)));
    ThrowIfFailed(Commit());
    return List();
  }

  std::shared_ptr<TestContent> content_;
  CAHANDLE connection_ = nullptr;
  CAOPERATIONHANDLE operation_ = nullptr;
  ItemList results_;
};

}  // namespace qvtest
