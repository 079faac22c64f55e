#include "transfer/sync/listing.h"

namespace qvapi {

const SyncListNode* NodeList::Find(StringView folded_key) const {
  const auto found = index_.find(folded_key);
  return found == index_.end() ? nullptr : found->second;
}

bool NodeList::Add(SyncListNode node) {
  const SyncListNode& added = nodes_.emplace_back(std::move(node));
  if (index_.emplace(added.folded_key, &added).second) return true;
  nodes_.pop_back();
  return false;
}

String FolderKey(const FolderEntry& folder) {
  String key(ViewOf(folder.parent_path));
  if (!key.ends_with('\\')) key += '\\';
  if (!ViewOf(folder.name).empty()) key.append(folder.name) += '\\';
  return key;
}

String KeyOf(const SyncListNode& node) {
  if (!node.file) return FolderKey(*node.folder);
  return FolderKey(*node.file->parent).append(ViewOf(node.file->name));
}

BSTR CAbstractSyncItem::Store(StringView text) { return storage_.texts.emplace_back(text).get(); }

FolderEntry CAbstractSyncItem::MakeFolderEntry(const EntryFacts& facts, FolderEntry* parent,
                                               StringView parent_path) {
  return {.size = sizeof(FolderEntry),
          .parent = parent,
          .name = parent || !facts.name.empty() ? Store(facts.name) : nullptr,
          .attributes = facts.attributes,
          .modified = facts.modified,
          .parent_path = Store(parent_path),
          .owner = identity_};
}

FolderEntry& CAbstractSyncItem::MakeDetachedFolder(const EntryFacts& facts,
                                                   StringView parent_path) {
  return storage_.folder_arrays.emplace_back(1, MakeFolderEntry(facts, nullptr, parent_path))[0];
}

void CAbstractSyncItem::MakeRoom(FolderEntry& folder, size_t sub_folders, size_t files) {
  if (sub_folders > 0) folder.sub_folders = storage_.folder_arrays.emplace_back(sub_folders).data();
  if (files > 0) folder.files = storage_.file_arrays.emplace_back(files).data();
}

CAbstractSyncItem::Added CAbstractSyncItem::AddNode(NodeList& list, SyncListNode node,
                                                    StringView key) {
  node.folded_key = ToLower(key);
  node.owner = this;
  return list.Add(std::move(node)) ? Added::kKept : Added::kDuplicate;
}

CAbstractSyncItem::Added CAbstractSyncItem::AddFolderNode(SyncHost& host, FolderEntry& folder) {
  if (!host.Keeps(folder)) return Added::kLeftOut;
  return AddNode(storage_.folders, {.folder = &folder}, FolderKey(folder));
}

CAbstractSyncItem::Added CAbstractSyncItem::AddSubFolder(SyncHost& host, FolderEntry& parent,
                                                         const EntryFacts& facts) {
  FolderEntry& folder = parent.sub_folders[parent.sub_folder_count];
  folder = MakeFolderEntry(facts, &parent, FolderKey(parent));
  const Added added = AddFolderNode(host, folder);
  if (added == Added::kKept) ++parent.sub_folder_count;
  return added;
}

CAbstractSyncItem::Added CAbstractSyncItem::AddFileNode(SyncHost& host, FolderEntry& parent,
                                                        const EntryFacts& facts) {
  FileEntry& file = parent.files[parent.file_count];
  file = {.size = sizeof(FileEntry),
          .parent = &parent,
          .name = Store(facts.name),
          .attributes = facts.attributes,
          .modified = facts.modified,
          .file_size = facts.size};
  if (!host.Keeps(file)) return Added::kLeftOut;
  const Added added =
      AddNode(storage_.files, {.file = &file}, FolderKey(parent).append(facts.name));
  if (added == Added::kKept) ++parent.file_count;
  return added;
}

}  // namespace qvapi
