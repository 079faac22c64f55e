#include "content/mav/file_sync/file_sync.h"

#include <algorithm>

#include "content/core/items/arrays.h"
#include "content/mav/file_sync/playlist.h"

namespace qvapi {
namespace {

// The database's folders of files, and those of them that take writes.
constexpr DWORD kFileFolders[] = {1, 2, 3, 10, 11, 12};
constexpr DWORD kPlaylistFolder = 2;
constexpr DWORD kAlbumFolder = 3;

// A folder listing counts as complete with this many folders of files.
constexpr size_t kLeastFileFolders = 2;

bool IsFileFolder(DWORD folder_id) { return std::ranges::count(kFileFolders, folder_id) != 0; }

bool IsWritableFolder(DWORD folder_id) {
  return folder_id == kPlaylistFolder || folder_id == kAlbumFolder;
}

// An item that a write adds has a local id of none of the listings. Reads and deletes look every
// local id up.
bool IsNewItem(const ItemRef& item) { return !item.id && item.item_id >= 0x10000; }

template <class Details>
bool HasSize(const Details* details) {
  return !details || (IsReadable(details, sizeof(DWORD)) && details->size == sizeof(Details));
}

// The sizes of the details and of a playlist's entries, each when it is there.
bool HasValidDetails(const CA_DATA_FILE& file) {
  switch (file.details_kind) {
    case CA_FILE_KIND_16:
      return HasSize(file.details.kind16);
    case CA_FILE_KIND_32:
      return HasSize(file.details.kind32);
    case CA_FILE_KIND_48:
      return HasSize(file.details.kind48);
    case CA_FILE_KIND_PLAYLIST:
    case CA_FILE_KIND_ALBUM: {
      const CA_PLAYLIST* playlist = file.details.playlist;
      if (!playlist) return true;
      if (!HasSize(playlist)) return false;
      const auto entries = ReadableSpan(playlist->entries, playlist->entry_count);
      return std::ranges::all_of(entries, [](const CA_PLAYLIST_ENTRY& entry) {
        return entry.size == CA_PLAYLIST_ENTRY_SIZE;
      });
    }
    default:
      return true;
  }
}

}  // namespace

void CMavFileSyncContent::RequireDatabase() const {
  if (!opened()) ThrowError(QV_ERR_DEVICE_DISCONNECTED);
}

Uid CMavFileSyncContent::ResolveFileUid(const ItemRef& item) const {
  if (!item.id) return ResolveUid(item);
  const std::optional<Uid> uid = ParseId(*item.id);
  if (!uid) ThrowError(QV_ERR_INVALID_PARAMETER);
  return *uid;
}

// ---- Listing, from the database.

Success CMavFileSyncContent::GetFolderInfo2(DWORD options, Folder& root) {
  RequireDatabase();
  const DWORD refresh_mode = (options & CA_LIST_FILE_REFRESH_MASK) << 12;
  const DWORD listing = options & ~CA_LIST_FILE_REFRESH_MASK;
  for (bool refresh = listing == 0;; refresh = true) {
    folder_table().Clear();
    if (refresh) RefreshContent(refresh_mode);
    Folder tree = MakeRootFolder();
    QVRESULT result = database().CheckDatabaseFolder();
    if (Succeeded(result)) result = ReadDatabaseFolderTree(tree);
    if (Succeeded(result)) {
      RegisterFolderInfoTree(tree);
      root = tree;
    }
    const bool complete = Succeeded(result) && tree.subfolders.size() >= kLeastFileFolders;
    if (complete || refresh || (listing & CA_LIST_DATABASE_ONLY)) return ThrowIfFailed(result);
  }
}

Success CMavFileSyncContent::GetIDList(DWORD folder_id, DWORD options, ItemList& items) {
  RequireDatabase();
  BeginListing();
  if (!IsFileFolder(folder_id)) ThrowError(QV_ERR_INVALID_PARAMETER);
  for (;;) {
    const bool refresh = options == CA_LIST_DEFAULT;
    if (refresh) RefreshContent(0);
    std::vector<Uid> uids;
    QVRESULT result = database().GetDatabaseIDList(folder_id, uids);
    if (Succeeded(result)) items = AddListedItems(folder_id, uids);
    if (options & CA_LIST_DATABASE_ONLY) result = QV_OK;
    if (Succeeded(result) || refresh || options == kListWithoutRefresh) {
      return ThrowIfFailed(result);
    }
    options = CA_LIST_DEFAULT;
  }
}

Success CMavFileSyncContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  RequireDatabase();
  if (!data.IsRecord()) ThrowError(QV_ERR_NOT_SUPPORTED);
  const CA_DATA_FILE& file = data.As<CA_DATA_FILE>();
  const bool empty = !file.name && file.stamp.dwLowDateTime == 0 &&
                     file.stamp.dwHighDateTime == 0 && file.status == 0 && file.details_kind == 0 &&
                     !file.details.playlist && file.reserved == 0;
  if (!empty || (!item.id && !IsFileFolder(item.folder_id))) ThrowError(QV_ERR_INVALID_PARAMETER);

  const Uid uid = ResolveFileUid(item);
  if (options == CA_READ_WITHOUT_DETAILS) {
    return ThrowIfFailed(database().ReadItemFromDatabase2(uid, data.As<CA_DATA_FILE>()));
  }
  return ThrowIfFailed(database().ReadItemFromDatabase(uid, data));
}

// A read whose details could not be had leaves their kind without a record.
Success CMavFileSyncContent::FreeItemData(ItemData data) {
  if (!data.IsRecord()) ThrowError(QV_ERR_NOT_SUPPORTED);
  CA_DATA_FILE& file = data.As<CA_DATA_FILE>();
  if (!HasValidDetails(file)) ThrowError(QV_ERR_INVALID_PARAMETER);
  ReleaseRecord(file);
  file = {};
  return QV_OK;
}

// ---- Writing playlists.

QVRESULT CMavFileSyncContent::CheckItemData(const ItemRef&, ItemData data) {
  if (!data.IsRecord()) return QV_ERR_NOT_SUPPORTED;
  return CodeOfFailure([&] { return CheckPlaylistFile(data.As<CA_DATA_FILE>()); });
}

Success CMavFileSyncContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  if (!data.IsRecord()) ThrowError(QV_ERR_NOT_SUPPORTED);
  if (!IsWritableFolder(item.folder_id)) ThrowError(QV_ERR_FOLDER_PROTECTED);
  const String folder = folder_table().Get(item.folder_id).path;
  const Uid uid = IsNewItem(item) ? 0 : ResolveFileUid(item);
  const Bytes text = BuildPlaylistText(data.As<CA_DATA_FILE>());
  WriteHandlerItem(uid, text, PIM_FORMAT_NONE, folder);
  return QV_OK;
}

Success CMavFileSyncContent::DeleteItem(const ItemRef& item) {
  if (!IsWritableFolder(item.folder_id)) ThrowError(QV_ERR_FOLDER_PROTECTED);
  DeleteHandlerItem(ResolveFileUid(item));
  return QV_OK;
}

}  // namespace qvapi
