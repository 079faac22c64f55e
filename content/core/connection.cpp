/*
 * Holds what the content connections share: life cycle, default answers, identifiers, database
 * listing and progress. Open stores the device and settings and prepares the helpers before it
 * calls the derived Connect, and Close takes things down again. A listing first clears the item
 * table and then fills it, and later calls find an item's uid through that table or through its
 * full identifier. Operation buffers are held weakly under a mutex and handed out as a snapshot,
 * so they can be posted to without the lock.
 */
#include "content/core/connection.h"

#include "content/core/item_id.h"
#include "content/core/operation_buffer.h"

namespace qvapi {
namespace {

// The generation of the item records that the converter makes for a client.
DWORD ConversionLevel(DWORD client_version) {
  constexpr DWORD kOldestLevel = 12;
  constexpr struct {
    DWORD first_version;
    DWORD level;
  } kLevels[] = {{44, kOldestLevel}, {42, 16}, {40, 15}, {37, 14}, {36, 13}};
  // The first row that fits wins, so the rows must stay in falling order of version. Version 43
  // gives level 16, 38 gives 14, and both 35 and 44 give 12.
  for (const auto& row : kLevels) {
    if (client_version >= row.first_version) return row.level;
  }
  return kOldestLevel;
}

}  // namespace

// Both exist from construction on, so Close can use them without a test even if Open was not
// called.
CContentConnectionBase::CContentConnectionBase()
    : database_(std::make_shared<ContentDatabase>()),
      mailbox_(std::make_shared<CNotifyMailbox>()) {}

CContentConnectionBase::~CContentConnectionBase() = default;

// ---- Life cycle.

Success CContentConnectionBase::Open(const CHLVXDeviceInfo& device,
                                     const ConnectionSettings& settings) {
  device_ = device;
  settings_ = settings;
  connectivity_.emplace();
  converter_.emplace(ZRAPI(), ConversionLevel(settings.client_version));
  parser_.emplace(TUBAPI(), kTubApiVersion);
  mailbox_->Start();
  // Set before Connect, so that Close still calls Disconnect after a Connect that threw and left
  // things half open.
  connected_ = true;
  return Connect();
}

QVRESULT CContentConnectionBase::Close() {
  // Walks a snapshot, so the mutex is not held while a buffer closes, and the list may change
  // meanwhile.
  for (const std::shared_ptr<COperationBuffer>& buffer : operation_buffers()) {
    // The buffers of the backup handlers have no handle.
    if (COperationBuffer::Registry().Close(buffer->handle()) == QV_ERR_INVALID_HANDLE) {
      buffer->Close();
    }
  }
  database_->CloseContentDatabase();
  // The exchange keeps a second Close from disconnecting again. A failure is swallowed so that the
  // mailbox is still stopped.
  if (std::exchange(connected_, false)) CodeOfFailure([&] { Disconnect(); });
  mailbox_->Stop();
  return QV_OK;
}

// Needs the device from Open, and a store format that may depend on Connect: the combined
// phonebook answers a fallback until its contacts are open.
Success CContentConnectionBase::OpenContentDatabase() {
  return ThrowIfFailed(
      database_->OpenContentDatabase(device_id(), GetContentType(), GetStoreFormat()));
}

// ---- What a content does unless it says otherwise.

Success CContentConnectionBase::GetContentCapability(DWORD, String&) {
  ThrowError(QV_ERR_NOT_SUPPORTED);
}

Success CContentConnectionBase::GetVersitCapability(DWORD, CA_DATA_VERSIT&) {
  ThrowError(QV_ERR_NOT_SUPPORTED);
}

// Leaves the details as the caller passed them and still succeeds, unlike the capability calls
// above, which throw.
Success CContentConnectionBase::GetFolderDetails(const CA_ITEM_ID&, DWORD, CA_FOLDER_DETAILS&) {
  return QV_OK;
}

Success CContentConnectionBase::GetFolderPath(DWORD folder_id, String& path) {
  // Any code but QV_OK is thrown, and path is left unchanged on this and the next failure.
  if (const QVRESULT support = CheckFolderOperationSupport(); support != QV_OK) ThrowError(support);
  const std::optional<CFolderIDData> folder = folder_table_.Find(folder_id);
  if (!folder) ThrowError(QV_ERR_NOT_FOUND);
  path = folder->path;
  return QV_OK;
}

Success CContentConnectionBase::GetIDList2(const CA_ITEM_ID& folder, DWORD options,
                                           ItemList& items) {
  // Finds the folder's number and goes on to GetIDList, so a content that implements only that one
  // serves both calls.
  const std::optional<DWORD> folder_id = folder_table_.FindFolderByAttributes(folder);
  if (!folder_id) ThrowError(QV_ERR_INVALID_PARAMETER);
  return GetIDList(*folder_id, options, items);
}

Success CContentConnectionBase::FreeItemData(ItemData data) {
  ReleaseItemData(GetContentType(), data);
  return QV_OK;
}

// Knows only what has been listed since BeginListing last cleared the table; the full identifier
// is not looked at.
QVRESULT CContentConnectionBase::CheckItemID(const ItemRef& item) {
  return item_table_.Find(item.item_id) ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

QVRESULT CContentConnectionBase::CheckFieldData(const ItemRef&, const CA_FIELD_DATA&) {
  return QV_ERR_NOT_SUPPORTED;
}

// The temporary id fills both number fields, and GetFolderPath then finds the folder under it.
Success CContentConnectionBase::AddPendingFolder(DWORD temporary_id, StringView path) {
  folder_table_.AddFolder({.id = temporary_id, .type_word = temporary_id, .path = String(path)});
  return QV_OK;
}

Success CContentConnectionBase::WriteField(const ItemRef&, const CA_FIELD_DATA&) {
  ThrowError(QV_ERR_NOT_SUPPORTED);
}

Success CContentConnectionBase::DeleteField(const ItemRef&, const CA_FIELD_DATA&) {
  ThrowError(QV_ERR_NOT_SUPPORTED);
}

Success CContentConnectionBase::CreateFolder(const ItemRef&, const String&) {
  ThrowError(QV_ERR_NOT_SUPPORTED);
}

Success CContentConnectionBase::DeleteFolder(const ItemRef&) { ThrowError(QV_ERR_NOT_SUPPORTED); }

Success CContentConnectionBase::RenameFolder(const ItemRef&, const String&) {
  ThrowError(QV_ERR_NOT_SUPPORTED);
}

// Answers nothing where ResolveUid would throw, and the commit then collects no uid. A full
// identifier that does not parse is not looked up in the table instead.
std::optional<Uid> CContentConnectionBase::CollectDeletedItemUid(const ItemRef& item) {
  if (item.id) return ParseId(*item.id);
  const std::optional<CItemIDData> listed = item_table_.Find(item.item_id);
  return listed ? std::optional(listed->uid) : std::nullopt;
}

Success CContentConnectionBase::RemoveCollectedItems(std::span<const Uid> uids) {
  // Other phones, and connections without an open database, have nothing removed here, which
  // counts as success.
  if (!opened_ || !device_.IsFeaturePhone()) return QV_OK;
  return ThrowIfFailed(database_->DeleteItemsFromDatabase(uids));
}

// ---- Notifications and operation buffers.

QVRESULT CContentConnectionBase::PostNotification(DWORD type, DWORD value,
                                                  std::optional<ItemRef> item) {
  // Without listeners the answer is QV_OK, so a listing that nobody follows is not cancelled by
  // this route.
  return mailbox_->HasListeners() ? mailbox_->Post({type, value, item}) : QV_OK;
}

void CContentConnectionBase::MarkDisconnected() {
  // Only the call that finds the flag still false posts, so a loss noticed several times is
  // reported once.
  if (!disconnected_.exchange(true)) mailbox_->Post({.type = CA_NOTIFY_CONNECTION_LOST});
}

void CContentConnectionBase::AddOperationBuffer(COperationBuffer& buffer) {
  const std::lock_guard lock(buffers_mutex_);
  // The list holds weak pointers and does not keep a buffer alive. The buffer must already belong
  // to a shared_ptr, or shared_from_this throws.
  buffers_.push_back(std::static_pointer_cast<COperationBuffer>(buffer.shared_from_this()));
}

void CContentConnectionBase::RemoveOperationBuffer(const COperationBuffer& buffer) {
  const std::weak_ptr<const CHandleBase> owner = buffer.weak_from_this();
  const std::lock_guard lock(buffers_mutex_);
  std::erase_if(buffers_, [&](const std::weak_ptr<COperationBuffer>& listed) {
    // Two pointers share an owner when neither comes before the other. This also works once the
    // last shared_ptr is gone, when lock would give null and the entry could not be matched.
    return !listed.owner_before(owner) && !owner.owner_before(listed);
  });
}

std::vector<std::shared_ptr<COperationBuffer>> CContentConnectionBase::operation_buffers() const {
  std::vector<std::shared_ptr<COperationBuffer>> buffers;
  const std::lock_guard lock(buffers_mutex_);
  // Buffers that are already gone are skipped; the others are kept alive by the copy after the
  // mutex is released.
  for (const std::weak_ptr<COperationBuffer>& listed : buffers_) {
    if (auto buffer = listed.lock()) buffers.push_back(std::move(buffer));
  }
  return buffers;
}

QVRESULT CContentConnectionBase::PostOperationProgress(DWORD percent) {
  QVRESULT result = QV_OK;
  for (const std::shared_ptr<COperationBuffer>& buffer : operation_buffers()) {
    if (!buffer->HasListeners()) continue;
    buffer->PostResult({.kind = OperationKind::kProgress, .percent = percent});
    // One cancelled buffer is enough for a cancelled answer, but the loop goes on so that the
    // remaining listeners get the progress too.
    if (Failed(buffer->CheckCancelled())) result = QV_ERR_CANCELLED;
  }
  return result;
}

// ---- Identifiers.

CA_ITEM_ID CContentConnectionBase::MakeId(Uid uid) const {
  return MakeItemId(device_id(), GetContentType(), uid);
}

// The counterpart of MakeId, with the same device and content type. It answers nothing when the
// identifier does not fit them, which LoadCallerGroups relies on to spot foreign members.
std::optional<Uid> CContentConnectionBase::ParseId(const CA_ITEM_ID& id) const {
  return ParseItemId(id, device_id(), GetContentType());
}

// The caller chooses the failure only for an item missing from the table; an identifier that does
// not parse gives QV_ERR_NOT_FOUND whatever was passed.
Uid CContentConnectionBase::ResolveUid(const ItemRef& item, QVRESULT unknown) const {
  if (!item.id) {
    const std::optional<CItemIDData> listed = item_table_.Find(item.item_id);
    if (!listed) ThrowError(unknown);
    return listed->uid;
  }
  const std::optional<Uid> uid = ParseId(*item.id);
  if (!uid) ThrowError(QV_ERR_NOT_FOUND);
  return *uid;
}

Uid CContentConnectionBase::ResolveUidForWrite(const ItemRef& item, QVRESULT unknown) const {
  // Zero stands for an item still to be created: it has a temporary number and no identifier, so
  // there is nothing to look up.
  return !item.id && IsTemporaryId(item.item_id) ? 0 : ResolveUid(item, unknown);
}

Uid CContentConnectionBase::ResolveUidForRead(const ItemRef& item, QVRESULT unknown) const {
  // The answer is dropped, so this matters only through a failure, which then comes before one
  // about the item.
  if (!item.id) folder_table_.Get(item.folder_id);
  return ResolveUid(item, unknown);
}

// ---- Listing and reading.

bool CContentConnectionBase::UsesDatabase(DWORD options) const {
  return opened_ && (options & (CA_LIST_DATABASE_FIRST | CA_LIST_DATABASE_ONLY)) != 0;
}

bool CContentConnectionBase::ReadsDatabase(DWORD options) const {
  // The default is compared as a whole value and becomes database first. UsesDatabase tests the
  // list flags, so the read flags have to share their bits.
  return UsesDatabase(options == CA_READ_DEFAULT ? CA_READ_DATABASE_FIRST : options);
}

// Item numbers from the previous listing stop resolving here, so this must come before the first
// AddListedItem of a new one.
void CContentConnectionBase::BeginListing() {
  ClearCancelled();
  item_table_.Clear();
}

// Answers false once the listing is cancelled, which tells the caller to stop; the cancel is
// remembered until ClearCancelled.
bool CContentConnectionBase::ReportListedItem() {
  if (PostNotification(CA_NOTIFY_PROGRESS) == QV_ERR_CANCELLED) SetCancelled();
  return !IsCancelled();
}

void CContentConnectionBase::ClearCancelled() {
  // Both flags have to go, or a cancel left in the mailbox could end the next listing at its first
  // item.
  cancelled_ = false;
  mailbox_->ClearCancelled();
}

ItemRef CContentConnectionBase::AddListedItem(DWORD folder_id, CItemIDData item) {
  // Made first, because the item is moved into the table on the next line.
  const CA_ITEM_ID id = MakeId(item.uid);
  return {.folder_id = folder_id, .item_id = item_table_.AddItem(std::move(item)), .id = id};
}

ItemList CContentConnectionBase::AddListedItems(DWORD folder_id, std::span<const Uid> uids) {
  ItemList items;
  items.reserve(uids.size());
  for (const Uid uid : uids) items.push_back(AddListedItem(folder_id, {.uid = uid}));
  return items;
}

// True means that the listing is answered, false that the phone should be asked. With database
// first, three uids give true and none gives false; with database only, an empty list is an answer
// too.
bool CContentConnectionBase::ListFromDatabase(DWORD folder_id, Uid folder_uid, DWORD options,
                                              ItemList& items) {
  if (!UsesDatabase(options)) return false;
  const bool only = (options & CA_LIST_DATABASE_ONLY) != 0;
  std::vector<Uid> uids;
  const QVRESULT listed = database_->GetDatabaseIDList(folder_uid, uids);
  // Not found is no failure for a database-first listing: the list stays empty, and the phone is
  // asked next.
  if (Failed(listed) && listed != QV_ERR_NOT_FOUND && !only &&
      database_failure_rule().ends_first_listing) {
    ThrowError(listed);
  }
  items = AddListedItems(folder_id, uids);
  return !items.empty() || only;
}

std::optional<QVRESULT> CContentConnectionBase::ReadFromDatabase(Uid uid, DWORD options,
                                                                 ItemData data) {
  if (!ReadsDatabase(options)) return std::nullopt;
  // With database only, whatever the database answers is final, failures included.
  if (options & CA_READ_DATABASE_ONLY) return database_->ReadItemFromDatabase(uid, data);
  // With database first, anything but QV_OK counts as no answer, and the empty result sends the
  // caller to the phone.
  if (CodeOfFailure([&] { return ReadStoredItem(uid, data); }) != QV_OK) return std::nullopt;
  return QV_OK;
}

QVRESULT CContentConnectionBase::ReadStoredItem(Uid uid, ItemData data) {
  return database_->ReadItemFromDatabase(uid, data);
}

void CContentConnectionBase::PurgeDeletedItems(Uid folder_uid, std::span<const Uid> present) {
  // The result is dropped, so a failure code from the purge does not reach the caller.
  if (opened_) database_->RemoveItemsFromDatabase(folder_uid, present);
}

}  // namespace qvapi
