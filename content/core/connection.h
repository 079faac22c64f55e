// The interface that every content class implements, and what they all share (docs/content.md).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "content/core/database/client.h"
#include "content/core/folder_tree.h"
#include "content/core/id_tables.h"
#include "content/core/item_ref.h"
#include "content/core/mailbox.h"
#include "frame/device/device_info.h"
#include "frame/device/sibling.h"
#include "frame/exports/handles.h"
#include "frame/threads/lock.h"

namespace qvapi {

class COperationBuffer;

struct ConnectionSettings {
  DWORD client_version = CAAPI_VERSION;
  Access access_word = Access::kNone;
};

// The memories of a feature phone's contacts, which are the type words of their folders.
inline constexpr DWORD kPhoneContactsMemory = 5;
inline constexpr DWORD kSimMemory = 6;

// The local ids, and the uids, of those memories' folders. The first repeats the root.
inline constexpr DWORD kPhoneMemoryFolder = 1;
inline constexpr DWORD kSimMemoryFolder = 2;

// A restore may set this bit beside the device type in its write context.
inline constexpr DWORD kMarkedSource = 0x80000000;

// How a commit (CommitRun) goes for a content. A smartphone content's are the defaults: it only
// collects the operations, and sends them all in CommitChanges.
struct CommitRules {
  // The phone does each operation at once. Its entry holds the operation's own result and the
  // identifier that the phone gave, each is reported as it is done, a deleted item's uid is
  // collected for the database (CollectDeletedItemUid), and the commit answers a success when any
  // operation succeeded and CommitChanges did not fail.
  bool performs_at_once = false;
  // BeginCommit and EndCommit hold a session of the phone around the operations.
  bool holds_session = false;
  // PrepareItemWrite comes before a write of an item that the phone already has.
  bool prepares_rewrites = false;
  // FinishCommit comes last of all.
  bool finishes = false;
};

struct WriteOptions {
  DWORD options = CA_WRITE_DEFAULT;
  DWORD context = 0;  // From a restore: the device type of the phone that was backed up.
};

// One content of one phone. A connection is made with make_shared, opened once and closed before it
// is let go; ConnectionOwner sees to that. It has a handle only if QVOpenCA made it.
//
// Failures. The Check functions (CheckIDListSupport, CheckFieldOperationSupport,
// CheckFolderOperationSupport, CheckItemID, CheckItemData, CheckFieldData, CheckFieldsKept) answer
// QV_OK or why not and throw no Failure: their callers branch on that answer, and they read any
// Failure of their parts through CodeOfFailure. Every other operation, the life cycle (Open,
// Close, OpenContentDatabase, Connect) included, answers QV_OK or another success only (a Success;
// Close keeps the QVRESULT of every handle), and throws every failure as a Failure: those it finds
// itself and those that its parts (the phone, the database, a codec) answer as codes. So a caller
// reads an operation's failure in one place. The exports read it through their Guard. A caller that
// branches on a failure, or goes on after one, reads it through CodeOfFailure: each operation of a
// commit (CommitRun), the combined phonebook's caller groups, the phone's read after a failed
// stored one (ReadStoredOrFromPhone), a message read from its other files, each item of a mirrored
// listing, the backup workers. Any other caller lets it pass. Memory running out and faults of ours
// are no result and go on to the boundary. What Disconnect throws is dropped. Each protected helper
// says whether it answers its failure or throws it. Operations come one at a time, and only while
// the connection is open. The phone's threads may use the notification functions and the tables.
class CContentConnectionBase : public CHandleBaseCA {
 public:
  CContentConnectionBase();
  ~CContentConnectionBase() override;

  // ---- Life cycle.

  // Starts the mailbox and connects. Close is owed after a failure too.
  Success Open(const CHLVXDeviceInfo& device, const ConnectionSettings& settings);

  // Ends the listed operation buffers, disconnects, closes the database and stops the mailbox.
  // Harmless when repeated.
  QVRESULT Close() final;

  // Opens database(), which alone does not make the content use it.
  Success OpenContentDatabase();

  // Sets the opened flag: from here on the content reads from and mirrors into its database.
  // QVOpenCA does so; the backup handlers do not.
  void MarkOpened() { opened_ = true; }

  // ---- What the content is.

  virtual ContentType GetContentType() const = 0;
  virtual StoreFormat GetStoreFormat() const = 0;
  bool HasFeaturePhoneStore() const { return GetStoreFormat() == StoreFormat::kFeaturePhone; }

  // Each answers QV_OK, or why not.
  virtual QVRESULT CheckIDListSupport() { return QV_ERR_NOT_SUPPORTED; }  // CA_LIST_DATABASE_ONLY
  virtual QVRESULT CheckFieldOperationSupport() { return QV_ERR_NOT_SUPPORTED; }
  virtual QVRESULT CheckFolderOperationSupport() { return QV_ERR_NOT_SUPPORTED; }

  // The folder to whose changes the change log is confined; 0 for all.
  virtual Uid CheckChangeLogSupport() { return 0; }

  // The capability document. `target` is 0, or what the request without a connection named.
  virtual Success GetContentCapability(DWORD target, String& document);

  // The sample vCard, into an empty record.
  virtual Success GetVersitCapability(DWORD target, CA_DATA_VERSIT& sample);

  // ---- Folders and listings. The out arguments are empty when they are handed in.

  // Brings a smartphone's own copy of the content up to date.
  virtual Success RefreshContent(DWORD /*mode*/) { return QV_OK; }

  // Runs before the GetFolderInfo of CAGetFolderInfo.
  virtual Success PrepareFolderInfo() { return QV_OK; }

  // These refill the folder table (see RegisterFolderInfoTree). A root that is left empty leaves
  // the caller's record untouched.
  virtual Success GetFolderInfo(Folder& root) = 0;
  virtual Success GetFolderInfo2(DWORD options, Folder& root) = 0;

  virtual Success GetFolderDetails(const CA_ITEM_ID& folder, DWORD folder_id,
                                   CA_FOLDER_DETAILS& details);

  // By default: with folder operations, the table's path or QV_ERR_NOT_FOUND; else what
  // CheckFolderOperationSupport answers.
  virtual Success GetFolderPath(DWORD folder_id, String& path);

  // Refills the item table (see BeginListing). The caller gets `items` after a failure too.
  virtual Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) = 0;

  // By default: GetIDList of the table's folder with that identifier.
  virtual Success GetIDList2(const CA_ITEM_ID& folder, DWORD options, ItemList& items);

  // ---- Reading.

  virtual Success ReadItem(const ItemRef& item, DWORD options, ItemData data) = 0;

  // By default: ReleaseItemData.
  virtual Success FreeItemData(ItemData data);

  // Marks a message as read on the phone.
  virtual Success UpdateMessageStatus(const ItemRef& /*item*/) { return QV_OK; }

  // ---- Buffering: the checks of what a caller hands to an operation buffer.

  // QV_OK for a known local id, else QV_ERR_INVALID_PARAMETER. By default the item table decides.
  virtual QVRESULT CheckItemID(const ItemRef& item);

  // `data` is still the caller's, so nothing in it can be trusted (see items/validation.h).
  virtual QVRESULT CheckItemData(const ItemRef& item, ItemData data) = 0;
  virtual QVRESULT CheckFieldData(const ItemRef& item, const CA_FIELD_DATA& field);
  // Whether a new item of `data` written into that folder would keep every field:
  // QV_ERR_DEVICE_NOT_SUPPORTED when the phone would take it without some of them, with their
  // number in `left_out`. By default every field is kept.
  virtual QVRESULT CheckFieldsKept(const ItemRef& /*item*/, ItemData /*data*/, size_t& left_out) {
    left_out = 0;
    return QV_OK;
  }

  // A folder's creation was buffered. By default the table gets it, with its id as the type word.
  virtual Success AddPendingFolder(DWORD temporary_id, StringView path);

  // ---- Committing, in the order of the calls. Data is the buffer's copy and may be changed.

  // Which of the calls below a commit makes, and how it reads their results.
  virtual CommitRules commit_rules() const { return {}; }

  // Where the rules hold a session. A failure leaves everything buffered.
  virtual Success BeginCommit() { return QV_OK; }

  // The next operation's outcome belongs in this entry of CommitChanges' results.
  virtual void SetResultIndex(size_t /*index*/) {}

  // Where the rules prepare rewrites, before an item that has a real local id is written.
  virtual Success PrepareItemWrite(const ItemRef& /*item*/) { return QV_OK; }

  // A content that performs each operation at once leaves the written item's identifier in `item`.
  virtual Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) = 0;
  virtual Success DeleteItem(const ItemRef& item) = 0;
  virtual Success WriteField(const ItemRef& item, const CA_FIELD_DATA& field);
  virtual Success DeleteField(const ItemRef& item, const CA_FIELD_DATA& key);

  // The new folder's temporary id is `folder.item_id`; the other two act on `folder.folder_id`.
  virtual Success CreateFolder(const ItemRef& folder, const String& path);
  virtual Success DeleteFolder(const ItemRef& folder);
  virtual Success RenameFolder(const ItemRef& folder, const String& name);

  // Where each operation is performed at once: the uid of each item after its DeleteItem, and the
  // removal of those that were deleted from the database.
  virtual std::optional<Uid> CollectDeletedItemUid(const ItemRef& item);
  virtual Success RemoveCollectedItems(std::span<const Uid> uids);

  // The end of BeginCommit's session, unless the phone has gone.
  virtual Success EndCommit() { return QV_OK; }

  // A smartphone content now sends what it has collected, and settles the entries that hold
  // QV_ERR_STORE_PENDING. There is one entry for each operation.
  virtual Success CommitChanges(std::span<ItemRef> /*results*/) { return QV_OK; }

  // In place of CommitChanges when the commit ends early: drop what was collected.
  virtual Success AfterCommit() { return QV_OK; }

  // Where the rules finish, last of all.
  virtual Success FinishCommit() { return QV_OK; }

  // ---- Notifications.

  // Switches the phone's reports on or off: CA_REGISTER, CA_REGISTER_WITH_DETAILS or CA_UNREGISTER.
  virtual Success EnableNotifications(DWORD /*state*/) { return QV_OK; }

  CNotifyMailbox& mailbox() const { return *mailbox_; }

  // Posts only while there are listeners. QV_ERR_CANCELLED once one of them has cancelled.
  QVRESULT PostNotification(DWORD type, DWORD value = 0, std::optional<ItemRef> item = {});

  // So that the caller has heard of an operation by the time that it returns.
  void WaitForNotifications() { mailbox_->WaitIdle(); }

  // The phone has gone, for the rest of the connection's life. The first call tells the listeners.
  void MarkDisconnected();
  bool IsDisconnected() const { return disconnected_; }

  // ---- Calls from callers. The items that a call has in hand belong to the connection, so a
  // caller's call claims it for as long as it runs; a claim that another thread holds is not had.
  // The holder's own thread may claim it again.

  std::unique_lock<CriticalSection> TryClaimForCall() {
    return std::unique_lock(call_claim_, std::try_to_lock);
  }

  // ---- Operation buffers. A listed one hears of progress, and ends with the connection.

  void AddOperationBuffer(COperationBuffer& buffer);
  void RemoveOperationBuffer(const COperationBuffer& buffer);
  std::vector<std::shared_ptr<COperationBuffer>> operation_buffers() const;

  // Posts CA_OPERATION_PROGRESS to each that has listeners. QV_ERR_CANCELLED if one is cancelled.
  QVRESULT PostOperationProgress(DWORD percent);

  // ---- Facts and state.

  const CHLVXDeviceInfo& device() const { return device_; }
  const String& device_id() const { return device_.device_id; }
  DWORD client_version() const { return settings_.client_version; }
  Access access_word() const { return settings_.access_word; }
  bool opened() const { return opened_; }

  ContentDatabase& database() const { return *database_; }
  const std::shared_ptr<ContentDatabase>& shared_database() const { return database_; }
  CFolderIDTable& folder_table() { return folder_table_; }
  CItemIDTable& item_table() { return item_table_; }

  // CA_CONTENT_PHONEBOOK in the contacts connection of the combined phonebook, else 0.
  DWORD owner_target() const { return owner_target_; }
  void set_owner_target(DWORD target) { owner_target_ = target; }

  // Whether the phone's contacts carry their caller groups as fields.
  bool has_group_field() const { return has_group_field_; }
  void set_has_group_field(bool value) { has_group_field_ = value; }

  // ---- Identifiers.

  CA_ITEM_ID MakeId(Uid uid) const;
  std::optional<Uid> ParseId(const CA_ITEM_ID& id) const;

  // The uid of the reference's identifier, or else of its local id. Throws QV_ERR_NOT_FOUND for a
  // foreign identifier, and `unknown` for a local id that the item table does not hold.
  Uid ResolveUid(const ItemRef& item, QVRESULT unknown = QV_ERR_INVALID_PARAMETER) const;

  // The same, but 0 for a new item.
  Uid ResolveUidForWrite(const ItemRef& item, QVRESULT unknown = QV_ERR_INVALID_PARAMETER) const;

  // The same as ResolveUid, where a local id also needs a folder of the table.
  Uid ResolveUidForRead(const ItemRef& item, QVRESULT unknown = QV_ERR_INVALID_PARAMETER) const;

 protected:
  // Reaches the phone of device(). Disconnect follows once, whether this succeeds or throws, and
  // must leave no thread of the phone able to call the content.
  virtual Success Connect() = 0;
  virtual void Disconnect() = 0;

  // ---- Building folder trees.

  // Folder 0, named "\", with the identifier of uid 0.
  Folder MakeRootFolder(DWORD attributes = kItemFolderAttributes) const;

  // Makes the tree the content of the folder table, and completes its identifiers and local ids.
  // Messages, files and feature-phone contacts keep the ids they bring (of the first two, a folder
  // 0 stays out of the table), a smartphone calendar takes them from the uids, and the others are
  // numbered in the order of ForEachFolder. The type word is the local id, but the uid for
  // smartphone bookmarks and the memory for feature-phone contacts.
  void RegisterFolderInfoTree(Folder& root);

  // Gives the root the sub-folders that the database has. The user's message folders get id 0.
  // Answers the database's failure, and throws none, since its callers look elsewhere after one.
  QVRESULT ReadDatabaseFolderTree(Folder& root);

  enum class FolderDepth { kRootOnly, kTree };

  // The database's part of GetFolderInfo2, which clears the folder table: true when it has dealt
  // with the request, and false when the phone is to be asked. `renumber`, when given, sets the
  // ids of the stored tree before the table gets it.
  bool FolderInfoFromDatabase(DWORD options, FolderDepth depth, Folder& root,
                              DWORD root_attributes = kItemFolderAttributes,
                              void (*renumber)(Folder&) = nullptr);

  // Makes the database's folders those of the tree. Does nothing unless opened(). Answers the
  // database's last failure, and throws none, since some listings go on after it.
  QVRESULT RegisterFolderTree(const Folder& root);

  // Lists every folder from the phone, for the sake of the mirror. Answers the last result, and
  // throws none, since some listings go on after it.
  QVRESULT LoadFolderTreeIDs(const Folder& root);

  // ---- Listing and reading.

  // Whether the options of a listing ask for the database, and the content uses it.
  bool UsesDatabase(DWORD options) const;

  // The same for the options of a read, where CA_READ_DEFAULT asks for the database first.
  bool ReadsDatabase(DWORD options) const;

  // What a content makes of its database when it fails where the options asked for it. A listing
  // that finds nothing stored (QV_ERR_NOT_FOUND) has an empty database, never a failed one.
  struct DatabaseFailureRule {
    // Under CA_READ_DATABASE_ONLY: the failure is the read's answer. Else the phone is read after
    // it, and only a failure of the phone too tells it.
    bool final_for_read = true;
    // Under CA_LIST_DATABASE_ONLY, of GetFolderInfo2: the root left as it was is the answer.
    // Else the phone is asked.
    bool final_for_folders = true;
    // Under CA_LIST_DATABASE_FIRST, of GetIDList: the failure ends the listing. Else the phone is
    // asked, as for an empty database.
    bool ends_first_listing = false;
  };
  virtual DatabaseFailureRule database_failure_rule() const { return {}; }

  // Clears the item table and forgets an earlier cancel.
  void BeginListing();

  // Tells the listeners of one more item. False once the listing is cancelled.
  bool ReportListedItem();

  // The operation cancel flag. Clearing it clears the mailbox's too.
  bool IsCancelled() const { return cancelled_; }
  void SetCancelled() { cancelled_ = true; }
  void ClearCancelled();

  // These enter items into the item table and make their entries.
  ItemRef AddListedItem(DWORD folder_id, CItemIDData item);
  ItemList AddListedItems(DWORD folder_id, std::span<const Uid> uids);

  // The database's part of GetIDList: true when it has dealt with the request, and false when the
  // phone is to be asked. Throws the database's failure where the content's rule says that it ends
  // the listing.
  bool ListFromDatabase(DWORD folder_id, Uid folder_uid, DWORD options, ItemList& items);

  // Reads an item from the database when the options let it, and else through `read_phone`. A
  // stored item is given what the database does not keep (FinishStoredRecord). Under
  // CA_READ_DATABASE_ONLY a failure of the database is the read's, unless the content's rule looks
  // on the phone after it: then only a failure of the phone too tells it. Answers a success and
  // throws the failure, the database's or that of `read_phone`, which may answer or throw it.
  template <class PhoneRead>
  QVRESULT ReadStoredOrFromPhone(const ItemRef& item, Uid uid, DWORD options, ItemData data,
                                 PhoneRead&& read_phone) {
    const std::optional<QVRESULT> stored = ReadFromDatabase(uid, options, data);
    if (!stored) return ThrowIfFailed(read_phone());
    if (Failed(*stored) && !database_failure_rule().final_for_read) {
      if (Succeeded(CodeOfFailure(read_phone))) return QV_OK;
      ThrowError(*stored);
    }
    return ThrowIfFailed(data.IsRecord() ? FinishStoredRecord(item, data, *stored) : *stored);
  }

  // The parts of ReadStoredOrFromPhone that differ by content (content/core/stored_records.h).
  // ReadStoredItem reads a stored item before the phone may be asked, and answers the database's
  // code, on which the read branches; by default the database reads into `data` itself.
  // FinishStoredRecord gives a stored record what the database does not keep, and answers
  // `result`, which the read throws when it is a failure; by default nothing.
  virtual QVRESULT ReadStoredItem(Uid uid, ItemData data);
  virtual QVRESULT FinishStoredRecord(const ItemRef& /*item*/, ItemData /*data*/,
                                      QVRESULT result) const {
    return result;
  }

  // Drops from the database's folder what the phone no longer has. Does nothing unless opened().
  void PurgeDeletedItems(Uid folder_uid, std::span<const Uid> present);

 private:
  // The database's part of a read: the result, or nothing when the phone is to be asked. Throws
  // no Failure.
  std::optional<QVRESULT> ReadFromDatabase(Uid uid, DWORD options, ItemData data);

  CHLVXDeviceInfo device_;
  ConnectionSettings settings_;
  std::optional<ConnectivityUse> connectivity_;
  std::optional<SiblingUse> converter_;
  std::optional<SiblingUse> parser_;
  const std::shared_ptr<ContentDatabase> database_;
  const std::shared_ptr<CNotifyMailbox> mailbox_;
  CFolderIDTable folder_table_;
  CItemIDTable item_table_;

  CriticalSection call_claim_;
  mutable std::mutex buffers_mutex_;
  std::vector<std::weak_ptr<COperationBuffer>> buffers_;

  bool connected_ = false;
  bool opened_ = false;
  DWORD owner_target_ = 0;
  bool has_group_field_ = false;
  std::atomic<bool> cancelled_ = false;
  std::atomic<bool> disconnected_ = false;
};

// Owns a connection or an operation buffer that has no handle, and closes it when it goes.
template <class T>
class ClosingPtr {
 public:
  ClosingPtr() = default;
  explicit ClosingPtr(std::shared_ptr<T> object) : object_(std::move(object)) {}
  ClosingPtr(ClosingPtr&&) noexcept = default;
  ClosingPtr& operator=(ClosingPtr other) noexcept {
    object_.swap(other.object_);
    return *this;
  }
  ~ClosingPtr() {
    if (object_) CleanUp([&] { return object_->Close(); });
  }

  T* operator->() const { return object_.get(); }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { *this = ClosingPtr(); }
  [[nodiscard]] std::shared_ptr<T> release() { return std::move(object_); }

 private:
  std::shared_ptr<T> object_;
};

using ConnectionOwner = ClosingPtr<CContentConnectionBase>;

}  // namespace qvapi
