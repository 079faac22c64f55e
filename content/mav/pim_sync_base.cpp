// The connection, listing, reading and notifications of a smartphone content.
#include "content/mav/pim_sync_base.h"

#include "content/mav/message_folders.h"
#include "frame/device/versit_binding.h"
#include "frame/pc_file.h"

namespace qvapi {
namespace {

constexpr DWORD kProgressIntervalMs = 1'000;
constexpr DWORD kComplete = 100;
constexpr DWORD kFirstVersionWithCommitProgress = 33;

// Change notices name this folder, although smartphone contacts have only the root.
constexpr DWORD kChangedContactFolder = 1;

constexpr struct {
  ContentType type;
  DWORD bit;
} kContentBits[] = {
    {ContentType::kContacts, PIM_CONTENT_CONTACTS},
    {ContentType::kCalendar, PIM_CONTENT_CALENDAR},
    {ContentType::kNotes, PIM_CONTENT_NOTES},
    {ContentType::kSms, PIM_CONTENT_SMS},
    {ContentType::kMms, PIM_CONTENT_MMS},
    {ContentType::kBookmarks, PIM_CONTENT_BOOKMARKS},
    {ContentType::kCallerGroups, PIM_CONTENT_CALLER_GROUPS},
    {ContentType::kFiles, PIM_CONTENT_FILES},
};

}  // namespace

// ---- The connection.

DWORD CPIMSyncConnBase::content_bit() const {
  for (const auto& row : kContentBits) {
    if (row.type == GetContentType()) return row.bit;
  }
  ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
}

Success CPIMSyncConnBase::Connect() {
  access_.Init(device_id());
  DWORD mask = 0;
  ThrowIfFailed(access_.GetInterface()->Initialize(0, &mask));
  if (((mask | PIM_CONTENT_CALLER_GROUPS) & content_bit()) == 0) {
    ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  }
  Advise(GetDataStoreHandler());
  listening_ = Succeeded(StartListening());
  return QV_OK;
}

// The content works without a sink too, and then hears of no progress or change.
void CPIMSyncConnBase::Advise(const DataStore& store) {
  ComPtr<IConnectionPoint> point = store.FindConnectionPoint();
  if (!point) return;
  sink_ = StoreSink::Create(*this);
  if (Failed(point->Advise(sink_.get(), &cookie_))) {
    cookie_ = PIM_NO_COOKIE;
    return;
  }
  sink_point_ = std::move(point);
}

void CPIMSyncConnBase::Disconnect() {
  if (std::exchange(listening_, false)) StopListening();
  if (sink_) sink_->Detach();
  if (const auto point = std::exchange(sink_point_, {})) {
    point->Unadvise(std::exchange(cookie_, PIM_NO_COOKIE));
  }
  sink_.reset();
  pending_.clear();
  access_.Uninit();
}

DataStore CPIMSyncConnBase::GetDataStoreHandler() const {
  return {*access_.GetInterface(), content_bit()};
}

QVRESULT CPIMSyncConnBase::StartOperation(DWORD mode,
                                          std::span<const StoreOperation* const> operations) {
  return CodeOfFailure([&] {
    Variant objects = MakeOperationArray(operations);
    ClearCancelled();
    return access_.GetInterface()->StartOperation(content_bit(), mode, device().media, cookie_,
                                                  &objects);
  });
}

// ---- Listing and reading.

QVRESULT CPIMSyncConnBase::Synchronize(DWORD mode,
                                       std::span<const StoreOperation* const> operations) {
  const QVRESULT result = StartOperation(mode, operations);
  WaitForNotifications();
  return ThrowIfFailed(MapHandlerError(result));
}

Success CPIMSyncConnBase::RefreshContent(DWORD mode) {
  if (mode == CA_LIST_FULL_REFRESH) return Synchronize(PIM_MODE_FULL_REFRESH, {});
  return Synchronize(GetContentType() == ContentType::kFiles ? mode : PIM_MODE_DEFAULT, {});
}

QVRESULT CPIMSyncConnBase::RunOperation(const StoreRequest& request) {
  const StoreOperation operation = GetDataStoreHandler().Prepare(request);
  const StoreOperation* const operations[] = {&operation};
  return Synchronize(PIM_MODE_DEFAULT, operations);
}

Success CPIMSyncConnBase::GetFolderInfo(Folder& root) {
  root = MakeRootFolder();
  RegisterFolderInfoTree(root);
  return QV_OK;
}

Success CPIMSyncConnBase::GetFolderInfo2(DWORD options, Folder& root) {
  if (FolderInfoFromDatabase(options, FolderDepth::kRootOnly, root)) return QV_OK;
  RefreshContent(options);
  return GetFolderInfo(root);
}

Success CPIMSyncConnBase::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  BeginListing();
  const CFolderIDData folder = folder_table().Get(folder_id);
  if (ListFromDatabase(folder_id, folder.uid(), options, items)) return QV_OK;
  return ListFromHandler(folder_id, options, items);
}

QVRESULT CPIMSyncConnBase::ListFromHandler(DWORD folder_id, DWORD options, ItemList& items,
                                           std::optional<StringView> handler_folder) {
  if (options != kListWithoutRefresh) {
    if (const QVRESULT refreshed = RefreshContent(options).code(); refreshed != QV_OK)
      return refreshed;
  }
  items = AddListedItems(folder_id, GetDataStoreHandler().GetHandlerIDList(handler_folder));
  return QV_OK;
}

QVRESULT CPIMSyncConnBase::ReadVersitItem(Uid uid, ItemData data) const {
  const StoreItem item = GetDataStoreHandler().ReadHandlerItem(uid);
  if (data.IsVersit()) {
    AssignBytes(data.As<CA_DATA_VERSIT>(), item.body);
    return QV_OK;
  }
  const CA_DATA_VERSIT versit = VersitView(item.body);
  return ThrowIfFailed(
      ConvertFromVersit(VersitKindOf(GetContentType()).value(), &versit, data.untyped()));
}

void CPIMSyncConnBase::RequireKnownFolder(const ItemRef& item) {
  if (!item.id && !folder_table().Find(item.folder_id)) ThrowError(QV_ERR_INVALID_PARAMETER);
}

String CPIMSyncConnBase::FindDeviceInfoFile() {
  std::optional<DataStore> store;
  if (Failed(CodeOfFailure([&] { store = GetDataStoreHandler(); }))) {
    ThrowError(QV_ERR_REQUEST_FAILED);
  }

  String path;
  store->GetDeviceInfoPath(path);
  if (path.empty()) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  if (GetPcEntry(path) == PcEntry::kFile) return path;

  RefreshContent(PIM_MODE_DEFAULT);
  ThrowIfFailed(store->GetDeviceInfoPath(path));
  if (path.empty() || GetPcEntry(path) != PcEntry::kFile) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  return path;
}

// ---- Notifications, on the threads of the handler and of the connectivity library.

bool CPIMSyncConnBase::IsProgressDue(DWORD percent) {
  const uint64_t now = Clock::Get().TicksMs();
  if (percent != kComplete && last_progress_ms_ && now - *last_progress_ms_ < kProgressIntervalMs) {
    return false;
  }
  last_progress_ms_ = now;
  return true;
}

QVRESULT CPIMSyncConnBase::OnStoreProgress(DWORD percent) {
  if (IsProgressDue(percent)) {
    if (committing_ && client_version() >= kFirstVersionWithCommitProgress &&
        PostOperationProgress(percent) == QV_ERR_CANCELLED) {
      SetCancelled();
    }
    if (!IsDisconnected() && PostNotification(CA_NOTIFY_PROGRESS, percent) == QV_ERR_CANCELLED) {
      SetCancelled();
    }
  }
  return IsCancelled() ? QV_ERR_CANCELLED : QV_OK;
}

std::optional<ItemRef> CPIMSyncConnBase::MakeChangeRecord(const WCHAR* id,
                                                          const WCHAR* folder) const {
  std::optional<DWORD> folder_id;
  if (GetContentType() == ContentType::kContacts) folder_id = kChangedContactFolder;
  if (IsMessageContent(GetContentType())) {
    if (const auto* known = FindHandlerMessageFolder(ViewOf(folder))) folder_id = known->id;
  }
  const std::optional<Uid> uid = ParseUnsigned(ViewOf(id));
  if (!folder_id || !uid) return std::nullopt;
  return ItemRef{.folder_id = *folder_id, .id = MakeId(*uid)};
}

void CPIMSyncConnBase::OnStoreChange(DWORD type, DWORD value, const WCHAR* id,
                                     const WCHAR* folder) {
  if (!IsDisconnected()) PostNotification(type, value, MakeChangeRecord(id, folder));
}

// The connectivity library calls in here, so nothing may leave.
void CPIMSyncConnBase::DeviceRemoved(const WCHAR* removed_id, DWORD) {
  Guard([&] {
    if (ViewOf(removed_id) == device_id()) MarkDisconnected();
  });
}

}  // namespace qvapi
