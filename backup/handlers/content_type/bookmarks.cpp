// Bookmarks: a sub-section for each folder that holds some, depth first, named by its path.
#include <set>

#include "backup/core/file/sections.h"
#include "backup/core/phone_path.h"
#include "backup/handlers/content_type/message_folders.h"
#include "backup/handlers/content_type/workers.h"

namespace qvapi {
namespace {

// A feature phone keeps its bookmarks in its files, a smartphone in its own store.
Access BookmarkAccess(const CDECTHandler& handler) {
  return handler.platform().feature_phone ? Access::kFileSystem : Access::kPimHandler;
}

class BookmarkBackup {
 public:
  BookmarkBackup(CDECTHandler& handler, OpenContent& open) : handler_(handler), open_(open) {}

  // Also notes what the folders below the root hold. A folder that cannot be listed leaves its
  // bookmarks to the root, under which a smartphone lists them too: they are stored there, once,
  // and the failure is told.
  DWORD Count(const Folder& folder, bool is_root = true) {
    ItemList items;
    DWORD count = 0;
    const QVRESULT listed = List(folder, items);
    if (Succeeded(listed)) {
      for (const ItemRef& item : items) {
        if (!is_root && item.id) below_root_.insert(KeyOf(*item.id));
      }
      count += static_cast<DWORD>(items.size());
    } else if (!IsMissingContentFolder(listed)) {
      handler_.Report(
          {.notify_class = DE_NOTIFY_FAILURE, .content = DE_CONTENT_BOOKMARKS, .value2 = listed});
    }
    for (const Folder& sub : folder.subfolders) count += Count(sub, false);
    return count;
  }

  QVRESULT Write(const Folder& folder, bool is_root = true) {
    QVRESULT result = WriteFolder(folder, is_root);
    for (const Folder& sub : folder.subfolders) {
      result = handler_.CheckStepResult(result);
      if (result != QV_OK) break;
      result = Write(sub, false);
    }
    return handler_.cancelled() ? QV_ERR_CANCELLED : result;
  }

  DWORD stored() const { return stored_; }

 private:
  QVRESULT List(const Folder& folder, ItemList& items) {
    return ListItems(*open_.connection, folder.id, handler_.platform().list_options, items);
  }

  QVRESULT WriteFolder(const Folder& folder, bool is_root) {
    ItemList items;
    QVRESULT result = List(folder, items);
    // A smartphone lists under its root the bookmarks of every folder. Each is stored once: a
    // folder's own listing leaves out what the root has stored already.
    std::erase_if(items, [&](const ItemRef& item) {
      return item.id && (is_root ? below_root_ : in_root_).count(KeyOf(*item.id));
    });
    if (Failed(result)) {
      if (!IsMissingContentFolder(result))
        handler_.Report(
            {.notify_class = DE_NOTIFY_FAILURE, .content = DE_CONTENT_BOOKMARKS, .value2 = result});
      return IsMissingContentFolder(result) ? QV_OK : result;
    }
    if (items.empty()) return QV_OK;
    handler_.file().BeginSubSection(folder.id);
    String path;
    result = CodeOfFailure([&] { return open_.connection->GetFolderPath(folder.id, path); });
    if (Failed(result)) {
      handler_.file().AbortSubSection();
      return result;
    }
    const uint64_t count_at =
        WriteFolderHead(handler_.file(), path, static_cast<DWORD>(items.size()));
    DWORD stored = 0;
    std::vector<std::string> written;
    for (const ItemRef& item : items) {
      result = handler_.CheckStepResult(result);
      if (result != QV_OK) break;
      if (handler_.cancelled()) {
        result = QV_ERR_CANCELLED;
        break;
      }
      Owned<CA_DATA_VERSIT> versit;
      const QVRESULT read = open_.buffer->ReadItem(item, 0, ItemData(versit));
      handler_.Report({.notify_class = DE_NOTIFY_PROGRESS,
                       .content = DE_CONTENT_BOOKMARKS,
                       .value2 = handler_.progress().AdvanceProgress()});
      if (Failed(read)) {
        handler_.Report(
            {.notify_class = DE_NOTIFY_FAILURE, .content = DE_CONTENT_BOOKMARKS, .value2 = read});
        result = handler_.CheckStepResult(read);
        continue;
      }
      WriteVersitRecord(handler_.file(), versit->kind,
                        {versit->data, versit->data ? versit->length : 0});
      if (is_root && item.id) written.push_back(KeyOf(*item.id));
      ++stored;
      result = QV_OK;
    }
    if (result != QV_OK || stored == 0) {
      handler_.file().AbortSubSection();
      return result;
    }
    EndFolder(handler_.file(), count_at, items.size(), stored);
    in_root_.insert(written.begin(), written.end());
    stored_ += stored;
    return QV_OK;
  }

  static std::string KeyOf(const CA_ITEM_ID& id) {
    return std::string(reinterpret_cast<const char*>(&id), sizeof(id));
  }

  CDECTHandler& handler_;
  OpenContent& open_;
  DWORD stored_ = 0;
  std::set<std::string> below_root_;
  std::set<std::string> in_root_;  // What the root has stored.
};

QVRESULT BackUpBookmarkFolders(CDECTHandler& handler) {
  if (handler.platform().feature_phone &&
      handler.device().access.bookmarks != Access::kFileSystem) {
    return QV_ERR_DEVICE_NOT_SUPPORTED;
  }
  OpenContent open;
  Folder root;
  QVRESULT result = OpenUpToDate(handler, CA_CONTENT_BOOKMARKS, DE_CONTENT_BOOKMARKS, 0, 0, open,
                                 root, BookmarkAccess(handler));
  if (Failed(result)) return result;
  BookmarkBackup backup(handler, open);
  const DWORD count = backup.Count(root);
  if (count == 0) return QV_ERR_NOT_FOUND;
  handler.progress().InitProgressStep(count);
  result = backup.Write(root);
  if (result == QV_OK && backup.stored() == 0 && !handler.platform().feature_phone) {
    return QV_ERR_NOT_FOUND;
  }
  if (result == QV_OK) handler.file().SetSectionFlags(backup.stored());
  return result;
}

// A smartphone takes some paths only as a folder of the top level.
QVRESULT CreateBookmarkFolder(CDECTHandler& handler, OpenContent& open, StringView path,
                              ItemRef& folder) {
  QVRESULT result = open.buffer->CreateFolder(folder, path);
  if (result != QV_ERR_FOLDER_NAME_RESERVED || handler.platform().feature_phone) return result;
  const DevicePathParts parts = SplitDevicePath(path);
  if (parts.first.empty() || parts.first == path) return result;
  folder = {};
  return open.buffer->CreateFolder(folder, parts.first);
}

QVRESULT RestoreBookmarkFolders(CDECTHandler& handler) {
  CFileAccess& file = handler.file();
  const Access expected = BookmarkAccess(handler);
  if (handler.device().access.bookmarks != expected) return QV_ERR_DEVICE_NOT_SUPPORTED;
  std::vector<StoredFolder<VersitRecord>> stored;
  for (DWORD id : file.ListSubSectionIds(kBookmarksSection)) {
    if (Failed(file.FindSubSection(id))) continue;
    const FolderHead head = ReadFolderHead(file);
    StoredFolder<VersitRecord> folder{.id = id, .name = head.name};
    for (DWORD i = 0; i < head.count; ++i) folder.records.push_back(ReadVersitRecord(file));
    file.EndSubSection();
    stored.push_back(std::move(folder));
  }

  OpenContent open;
  Folder root;
  QVRESULT result =
      OpenUpToDate(handler, CA_CONTENT_BOOKMARKS, DE_CONTENT_BOOKMARKS, 0, 0, open, root, expected);
  if (Failed(result)) return result;

  // A refused folder or bookmark is skipped alone; when all are, the last refusal is the answer.
  RecordWrites writes(handler, DE_CONTENT_BOOKMARKS, 0);
  for (StoredFolder<VersitRecord>& folder : stored) {
    if (handler.cancelled()) return QV_ERR_CANCELLED;
    ItemRef target;
    result = CreateBookmarkFolder(handler, open, folder.name, target);
    if (Failed(result) && result != QV_ERR_FOLDER_EXISTS) {
      if (const QVRESULT ends = handler.CheckStepResult(result); ends != QV_OK) return ends;
      writes.Take(result);
      continue;
    }
    for (VersitRecord& record : folder.records) {
      ItemRef reference{.folder_id = target.item_id};
      CA_DATA_VERSIT data = VersitData(record);
      const QVRESULT written = open.buffer->WriteItem(reference, 0, ItemData(data));
      if (const QVRESULT ends = handler.CheckStepResult(written); ends != QV_OK) return ends;
      writes.Take(written);
    }
  }
  if (handler.cancelled()) return QV_ERR_CANCELLED;
  if (writes.taken() == 0) return writes.refusal();
  if (handler.ClearsFirst(false)) {
    result = ClearAtOnce(handler, open, [&] { return ClearContent(handler, open, root); });
    if (result != QV_OK) return result;
  }
  CommitResults results;
  return handler.CommitRestore(open, DE_CONTENT_BOOKMARKS, 0, results);
}

QVRESULT RunBookmarks(CDECTHandler& handler, const std::function<QVRESULT()>& body) {
  ContentNotices notices(handler, DE_CONTENT_BOOKMARKS);
  QVRESULT result = body();
  if (result == QV_ERR_STORE_NOT_SUPPORTED) result = QV_ERR_DEVICE_NOT_SUPPORTED;
  return notices.End(result);
}

}  // namespace

QVRESULT BackUpBookmarks(CDECTHandler& handler, DWORD) {
  return RunBookmarks(handler, [&] {
    return InSection(handler, kBookmarksSection, [&] { return BackUpBookmarkFolders(handler); });
  });
}

QVRESULT RestoreBookmarks(CDECTHandler& handler, DWORD) {
  return RunBookmarks(handler, [&] {
    if (!(handler.file().info().ct.content & DE_CONTENT_BOOKMARKS)) return QV_OK;
    return FromSection(handler, kBookmarksSection, [&] { return RestoreBookmarkFolders(handler); });
  });
}

}  // namespace qvapi
