// How a connection numbers its folders, and keeps them in step with its database.
#include <unordered_set>

#include "content/core/connection.h"

namespace qvapi {
namespace {

using UidSet = std::unordered_set<Uid>;

bool Is(const CContentConnectionBase& content, ContentType type, StoreFormat store) {
  return content.GetContentType() == type && content.GetStoreFormat() == store;
}

bool IsFeaturePhoneContacts(const CContentConnectionBase& content) {
  return Is(content, ContentType::kContacts, StoreFormat::kFeaturePhone);
}

bool IsSmartphoneCalendar(const CContentConnectionBase& content) {
  return Is(content, ContentType::kCalendar, StoreFormat::kSmartphone);
}

// In these, a folder 0 is the root or is not numbered yet, and cannot be listed.
bool HasFixedFolderIds(const CContentConnectionBase& content) {
  return IsMessageContent(content.GetContentType()) ||
         content.GetContentType() == ContentType::kFiles;
}

DWORD LocalIdOf(const CContentConnectionBase& content, const Folder& folder, DWORD position) {
  if (HasFixedFolderIds(content) || IsFeaturePhoneContacts(content)) return folder.id;
  return IsSmartphoneCalendar(content) ? LowWord(GetUidFromItemId(folder.item_id)) : position;
}

DWORD TypeWordOf(const CContentConnectionBase& content, const Folder& folder) {
  if (IsFeaturePhoneContacts(content) && folder.id <= kSimMemoryFolder) {
    return folder.id == kSimMemoryFolder ? kSimMemory : kPhoneContactsMemory;
  }
  if (Is(content, ContentType::kBookmarks, StoreFormat::kSmartphone)) {
    return LowWord(GetUidFromItemId(folder.item_id));
  }
  return folder.id;
}

const PredefinedMessageFolder* FindPredefined(const CDBCmdFolderItemData& stored,
                                              StoreFormat store) {
  for (const PredefinedMessageFolder& known : kPredefinedMessageFolders) {
    const bool matches = store == StoreFormat::kFeaturePhone
                             ? EqualsIgnoreCase(stored.name, known.name)
                             : stored.uid == known.smartphone_uid &&
                                   EqualsIgnoreCase(stored.name, ViewOf(known.smartphone_name));
    if (matches) return &known;
  }
  return nullptr;
}

// Whether the description of a smartphone's calendar says that it is not synchronised.
bool IsUnsynchronised(StringView description) {
  constexpr size_t kLongestPlainDescription = 50;
  const size_t status = description.find(QVTEXT("X-QELVO-SYNCSTATUS"));
  return description.size() > kLongestPlainDescription && status != StringView::npos &&
         description.find(QVTEXT("<XVal>0</XVal>"), status) != StringView::npos;
}

Folder FolderFromDatabase(const CContentConnectionBase& content, const CDBCmdFolderItemData& stored,
                          StringView parent_path) {
  Folder folder{.attributes = kItemFolderAttributes,
                .name = stored.name,
                .path = stored.name,
                .item_id = content.MakeId(stored.uid)};
  if (IsMessageContent(content.GetContentType())) {
    if (const PredefinedMessageFolder* known = FindPredefined(stored, content.GetStoreFormat())) {
      folder.id = known->id;
      folder.name = known->name;
    } else {
      folder.path = kUserFolderPrefix + stored.name;
    }
    return folder;
  }

  if (!parent_path.empty()) folder.path = Concat(parent_path, QVTEXT("\\"), stored.name);
  if (IsFeaturePhoneContacts(content) || IsSmartphoneCalendar(content) ||
      content.GetContentType() == ContentType::kFiles) {
    folder.id = LowWord(stored.uid);
  }
  if (IsSmartphoneCalendar(content) && IsUnsynchronised(stored.extra_text)) folder.attributes = 0;
  return folder;
}

std::vector<Folder> ReadSubfolders(const CContentConnectionBase& content, Uid parent,
                                   StringView parent_path, UidSet& visited) {
  if (!visited.insert(parent).second) ThrowError(QV_ERR_FAILED);  // The folders form a loop.
  std::vector<CDBCmdFolderItemData> children;
  ThrowIfFailed(content.database().GetDatabaseSubfolders(parent, children));

  std::vector<Folder> folders;
  for (const CDBCmdFolderItemData& child : children) {
    Folder& folder = folders.emplace_back(FolderFromDatabase(content, child, parent_path));
    folder.subfolders = ReadSubfolders(content, child.uid, folder.path, visited);
  }
  return folders;
}

void WriteFolders(const CContentConnectionBase& content, const Folder& folder, Uid parent,
                  UidSet& written) {
  const std::optional<Uid> uid = content.ParseId(folder.item_id);
  if (!uid) return;
  if (content.GetContentType() == ContentType::kContacts && *uid == kPhoneMemoryFolder) return;
  ThrowIfFailed(content.database().CreateDatabaseFolder(*uid, folder.name, parent));
  written.insert(*uid);
  for (const Folder& child : folder.subfolders) WriteFolders(content, child, *uid, written);
}

}  // namespace

Folder CContentConnectionBase::MakeRootFolder(DWORD attributes) const {
  return {.attributes = attributes,
          .name = kRootFolderName,
          .path = kRootFolderName,
          .item_id = MakeId(0)};
}

void CContentConnectionBase::RegisterFolderInfoTree(Folder& root) {
  folder_table_.Clear();
  DWORD position = 0;
  ForEachFolder(root, [&](Folder& folder) {
    if (folder.item_id == CA_ITEM_ID{}) {
      if (const auto uid = MakePathUid(folder.name, folder.path)) folder.item_id = MakeId(*uid);
    }
    folder.id = LocalIdOf(*this, folder, position++);
    if (folder.id == 0 && HasFixedFolderIds(*this)) return;
    folder_table_.AddFolder({.id = folder.id,
                             .type_word = TypeWordOf(*this, folder),
                             .attributes = folder.attributes,
                             .name = folder.name,
                             .path = folder.path,
                             .item_id = folder.item_id});
  });
}

QVRESULT CContentConnectionBase::ReadDatabaseFolderTree(Folder& root) {
  const std::optional<Uid> uid = ParseId(root.item_id);
  if (!uid) return QV_ERR_FAILED;
  return CodeOfFailure([&] {
    UidSet visited;
    root.subfolders = ReadSubfolders(*this, *uid, {}, visited);
  });
}

bool CContentConnectionBase::FolderInfoFromDatabase(DWORD options, FolderDepth depth, Folder& root,
                                                    DWORD root_attributes,
                                                    void (*renumber)(Folder&)) {
  folder_table_.Clear();
  if (!UsesDatabase(options)) return false;
  Folder stored = MakeRootFolder(root_attributes);
  if (Failed(database_->CheckDatabaseFolder()) ||
      (depth == FolderDepth::kTree && Failed(ReadDatabaseFolderTree(stored)))) {
    return (options & CA_LIST_DATABASE_ONLY) != 0 && database_failure_rule().final_for_folders;
  }
  if (renumber) renumber(stored);
  RegisterFolderInfoTree(stored);
  root = std::move(stored);
  return true;
}

QVRESULT CContentConnectionBase::RegisterFolderTree(const Folder& root) {
  if (!opened_) return QV_OK;
  return CodeOfFailure([&] {
    UidSet current;
    WriteFolders(*this, root, 0, current);
    std::vector<Uid> stored;
    QVRESULT result = database_->GetDatabaseFolderList(stored);
    for (const Uid uid : stored) {
      if (!current.contains(uid)) result = database_->DeleteDatabaseFolder(uid);
    }
    return result;
  });
}

QVRESULT CContentConnectionBase::LoadFolderTreeIDs(const Folder& root) {
  QVRESULT result = QV_OK;
  ForEachFolder(root, [&](const Folder& folder) {
    ItemList items;
    result = CodeOfFailure([&] { return GetIDList(folder.id, CA_LIST_DEFAULT, items); });
    item_table_.Clear();
  });
  return result;
}

}  // namespace qvapi
