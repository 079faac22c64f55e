#include "content/kel/bookmarks/bookmarks.h"

#include "content/core/capability/bookmarks_document.h"
#include "content/core/items/validation.h"
#include "content/kel/bookmarks/bookmark_file.h"
#include "content/kel/conversion.h"

namespace qvapi {
namespace {

uint64_t StampOf(const FILETIME& modified) {
  return uint64_t{modified.dwHighDateTime} << 32 | modified.dwLowDateTime;
}

}  // namespace

bool IsBookmarkRootPath(StringView path) {
  return path.find_first_not_of('\\') == StringView::npos;
}

// ---- The session.

Success CKelBookmarkContent::Connect() {
  root_path_ = device().bookmarks_folder;
  if (!root_path_.ends_with('\\')) root_path_ += '\\';
  DWORD media = device().media;
  return ThrowIfFailed(files_.Open(device_id(), media));
}

void CKelBookmarkContent::Disconnect() {
  listening_.reset();
  files_.Close();
}

void CKelBookmarkContent::RequireSession() const {
  if (!files_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
}

Success CKelBookmarkContent::EnableNotifications(DWORD state) {
  RequireSession();
  if (state == CA_REGISTER && !listening_) {
    listening_.emplace(files_, static_cast<IFSAPINotify*>(this));
  }
  if (state == CA_UNREGISTER) listening_.reset();
  return QV_OK;
}

DWORD CKelBookmarkContent::ConnectionLost(DWORD) {
  Guard([&] { MarkDisconnected(); });
  return 0;
}

Success CKelBookmarkContent::GetContentCapability(DWORD, String& document) {
  document = ReadBookmarkCapability(CapabilityDeviceParams(*this), kFeaturePhoneBookmarks);
  return QV_OK;
}

// ---- Files.

// The root's relative path is "\", so the full path of the root ends in two backslashes. Stored
// identifiers depend on that.
String CKelBookmarkContent::FullPath(StringView relative_path) const {
  return Concat(root_path_, relative_path);
}

QVRESULT CKelBookmarkContent::ReadBookmarkFile(StringView location, StringView name,
                                               ItemData data) {
  PhoneFileInfo file{.name = String(name)};
  PhoneBuffer contents;
  ThrowIfFailed(files_.Read(file, location, contents));
  Owned<CA_DATA_BOOKMARK> bookmark;
  ThrowIfFailed(DecodeBookmarkFile(contents.bytes(), bookmark));
  return DeliverRecord(ContentType::kBookmarks, std::move(bookmark), data);
}

// The phone tells whether a file exists, and its time, only by reading it.
QVRESULT CKelBookmarkContent::ProbeFile(StringView location, StringView name, uint64_t* stamp) {
  PhoneFileInfo file{.name = String(name)};
  PhoneBuffer contents;
  const QVRESULT result = files_.Read(file, location, contents);
  if (stamp) *stamp = Succeeded(result) ? StampOf(file.modified) : 0;
  return result;
}

// The first name that the folder lacks. Within a commit the numbers are probed upwards from the one
// last given, which is probed again.
String CKelBookmarkContent::MakeNewFileName(StringView location) {
  if (location != named_folder_) {
    next_number_ = 0;
    named_folder_ = location;
  }
  QVRESULT probe = ProbeFile(location, kFirstBookmarkFileName);
  if (probe == QV_ERR_FILE_NOT_FOUND) return String(kFirstBookmarkFileName);
  ThrowIfFailed(probe);

  for (DWORD number = next_number_; number <= 0xFFFF; ++number) {
    const String name = NumberedBookmarkFileName(static_cast<WORD>(number));
    probe = ProbeFile(location, name);
    if (probe == QV_ERR_FILE_NOT_FOUND) {
      next_number_ = static_cast<WORD>(number);
      return name;
    }
    ThrowIfFailed(probe);
  }
  ThrowError(QV_ERR_FAILED);  // Every name is taken.
}

Success CKelBookmarkContent::FinishCommit() {
  next_number_ = 0;
  named_folder_.clear();
  return QV_OK;
}

// ---- Listing.

QVRESULT CKelBookmarkContent::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  RequireSession();
  const String location = FullPath(folder.path);
  files_.Refresh();
  ThrowIfFailed(files_.SetCurrentFolder(location));
  PhoneFind find;
  ThrowIfFailed(files_.Find({}, find));

  std::vector<ListedItem> listed;
  for (bool listing = true; listing;) {
    PhoneFileInfo file;
    const QVRESULT next = find.NextFile(file);
    if (next == QV_ERR_NO_MORE_ITEMS) break;
    ThrowIfFailed(next);
    listing = ReportListedItem();  // The file that was cancelled at is still listed.
    const std::optional<Uid> uid = MakePathUid(file.name, location);
    if (!uid) {
      // A name or path too long to give an identifier is still the folder's: it is listed by its
      // local id alone, which reads nothing.
      items.push_back({.folder_id = folder.id,
                       .item_id = item_table().AddItem(
                           {.stamp = StampOf(file.modified), .strings = {file.name}})});
      continue;
    }
    const ListedItem& item =
        listed.emplace_back(ListedItem{*uid, StampOf(file.modified), file.name});
    items.push_back(AddListedItem(folder.id, {item.uid, item.stamp, {item.name}}));
  }
  // A part of the folder tells nothing of the rest.
  if (IsCancelled()) ThrowError(QV_ERR_CANCELLED);

  // A file that cannot be read keeps its old record, and the listing succeeds, as it does when
  // the database cannot be written.
  const auto read = [&](const ListedItem& item, ItemData data) {
    return ReadBookmarkFile(location, item.name, data);
  };
  CodeOfFailure([&] {
    return MirrorListing(folder.uid(), listed, {.format = DataFormat::kVersit, .read = read});
  });
  return QV_OK;
}

// ---- Items.

// A reference names a file by the uid alone: a local id is renumbered with every listing, and file
// names recur in every folder. So a name is used only when it gives that uid in the reference's
// folder.
CKelBookmarkContent::BookmarkFile CKelBookmarkContent::FindBookmarkFile(const ItemRef& item,
                                                                        Uid uid) {
  const QVRESULT refusal = item.id ? QV_ERR_NOT_SUPPORTED : QV_ERR_INVALID_PARAMETER;
  const std::optional<CFolderIDData> folder = folder_table().Find(item.folder_id);
  if (!folder) ThrowError(refusal);
  BookmarkFile file{folder->uid(), FullPath(folder->path), KnownFileName(item, uid)};
  if (file.name.empty() || MakePathUid(file.name, file.location) != uid) ThrowError(refusal);
  return file;
}

String CKelBookmarkContent::KnownFileName(const ItemRef& item, Uid uid) {
  const std::optional<CItemIDData> listed = item_table().Find(item.item_id);
  if (listed && listed->uid == uid && !listed->strings.empty()) return listed->strings.front();
  CDBCmdItemData stored;
  if (opened() && database().ReadItemRecord(uid, stored) == QV_OK) return stored.name;
  return {};
}

Success CKelBookmarkContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  RequireSession();
  ThrowIfFailed(CheckBookmarkReadFormat(data));
  const Uid uid = ResolveUid(item);
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    const BookmarkFile file = FindBookmarkFile(item, uid);
    ReadBookmarkFile(file.location, file.name, data);
    if (item.id)
      CodeOfFailure([&] { return MirrorItem(file.folder_uid, {uid, data, 0, file.name}); });
    return QV_OK;
  });
}

QVRESULT CKelBookmarkContent::CheckItemData(const ItemRef&, ItemData data) {
  // The write refuses other formats.
  return CodeOfFailure([&] { return ValidateBookmarkData(data, QV_OK); });
}

// A new bookmark gets a new file even when the reference carries an identifier, as a restore's
// does; the entry then gets the identifier of that file.
Success CKelBookmarkContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  RequireSession();
  if (!data.IsRecord() && !data.IsVersit()) ThrowError(QV_ERR_INVALID_PARAMETER);
  const CFolderIDData folder = RequireFolder(item);
  const String location = FullPath(folder.path);
  String name;
  if (!IsTemporaryId(item.item_id)) name = FindBookmarkFile(item, ResolveUid(item)).name;

  const WrittenRecord<CA_DATA_BOOKMARK> bookmark(GetContentType(), data);
  ThrowIfFailed(ValidateBookmarkRecord(*bookmark));
  const Bytes document = EncodeBookmarkFile(*bookmark);
  if (name.empty()) name = MakeNewFileName(location);
  const std::optional<Uid> uid = MakePathUid(name, location);
  if (!uid) ThrowError(QV_ERR_INVALID_PARAMETER);

  ThrowIfFailed(files_.Write(name, location, document));
  item.id = MakeId(*uid);
  // The phone has the bookmark now. What the database's copy needs and fails to get (the file's
  // time, a text for the library) is not the write's failure: a caller would write it again.
  if (opened()) {
    CodeOfFailure([&] {
      uint64_t stamp = 0;
      ProbeFile(location, name, &stamp);
      return MirrorItem(folder.uid(), {*uid, data, stamp, name});
    });
  }
  return QV_OK;
}

Success CKelBookmarkContent::DeleteItem(const ItemRef& item) {
  RequireSession();
  const BookmarkFile file = FindBookmarkFile(item, ResolveUid(item));
  return ThrowIfFailed(files_.Delete(file.name, file.location));
}

}  // namespace qvapi
