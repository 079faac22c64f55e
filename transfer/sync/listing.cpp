/*
 * Builds the listing of one side: entries for folders and files, nodes that index them by
 * lower-case path, and the texts that both point to. A folder entry is made first, MakeRoom gives
 * it arrays, and then AddSubFolder and AddFileNode fill the next free place, ask the host's filter
 * and index the entry through AddNode. Nodes, entries and texts do not move once stored, so they
 * can refer to one another by address until the listing is cleared.
 */
#include "transfer/sync/listing.h"

namespace qvapi {

namespace {

constexpr size_t kBlockWords = 64 * 1024;

// A BSTR's length word comes just before its first unit; the word before that keeps the text
// aligned as a block is.
constexpr size_t kHeaderWords = 2;

}  // namespace

BSTR TextStore::Store(StringView text) {
  const size_t bytes = text.size() * sizeof(WCHAR);
  // The text and its ending zero are rounded up to 8 bytes, so that the next record stays aligned
  // too: "abc" takes 6 + 2 = 8 bytes, thus 2 words, and 4 with the header.
  const size_t words = kHeaderWords + (bytes + sizeof(WCHAR) + 7) / 8 * 2;
  if (used_ + words > size_) {
    // A text longer than a block gets a block of its own size. The unused rest of the block before
    // is given up, as only the last one is filled.
    size_ = std::max(words, kBlockWords);
    blocks_.push_back(std::make_unique_for_overwrite<uint32_t[]>(size_));
    used_ = 0;
  }
  uint32_t* record = blocks_.back().get() + used_;
  used_ += words;
  record[kHeaderWords - 1] = static_cast<uint32_t>(bytes);
  auto* units = reinterpret_cast<WCHAR*>(record + kHeaderWords);
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  return units;
}

size_t NodeList::Hash(StringView key) {
  uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
  for (const WCHAR unit : key) hash = (hash ^ unit) * 0x100000001B3;
  // SlotOf uses only the low bits, so the high ones are mixed into them.
  return static_cast<size_t>(hash ^ hash >> 29);
}

// Needs a table with at least one free slot, or the probe would not end. Add sees to that by
// keeping half of the slots free.
size_t NodeList::SlotOf(StringView key, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  while (slots_[slot].node && (slots_[slot].hash != hash || slots_[slot].node->folded_key != key)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void NodeList::Grow() { Rehash(std::max<size_t>(64, slots_.size() * 2)); }

void NodeList::Reserve(size_t count) {
  // The length stays a power of two and the table at most half full: for 100 nodes, 64 doubles to
  // 128 and then 256.
  size_t slot_count = std::max<size_t>(64, slots_.size());
  while (slot_count < count * 2) slot_count *= 2;
  if (slot_count > slots_.size()) Rehash(slot_count);
}

// Only the slots are rebuilt, from the hashes kept in the nodes.
void NodeList::Rehash(size_t slot_count) {
  slots_.assign(slot_count, {});
  for (const SyncListNode& node : nodes_) {
    slots_[SlotOf(node.folded_key, node.key_hash)] = {node.key_hash, &node};
  }
}

const SyncListNode* NodeList::Find(StringView key, size_t hash) const {
  return slots_.empty() ? nullptr : slots_[SlotOf(key, hash)].node;
}

const SyncListNode* NodeList::Find(StringView folded_key) const {
  return Find(folded_key, Hash(folded_key));
}

const SyncListNode* NodeList::FindLike(const SyncListNode& node) const {
  return Find(node.folded_key, node.key_hash);
}

bool NodeList::Add(SyncListNode node, StringView folded_key, TextStore& texts) {
  // Growing comes before the slot is looked up, as a rehash would leave the reference dangling.
  if ((nodes_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t hash = Hash(folded_key);
  Slot& slot = slots_[SlotOf(folded_key, hash)];
  if (slot.node) return false;
  node.folded_key = texts.Keep(folded_key);
  node.key_hash = hash;
  slot = {hash, &nodes_.emplace_back(node)};
  return true;
}

// A parent path "\music" and a name "b" give "\music\b\"; an empty path and name give "\", the key
// of the root.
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

void CAbstractSyncItem::Expect(size_t folders, size_t files) {
  storage_.folders.Reserve(folders);
  storage_.files.Reserve(files);
}

// The counts must cover all entries that will be tried, as the arrays do not grow afterwards.
void CAbstractSyncItem::MakeRoom(FolderEntry& folder, size_t sub_folders, size_t files) {
  if (sub_folders > 0) folder.sub_folders = storage_.folder_arrays.emplace_back(sub_folders).data();
  if (files > 0) folder.files = storage_.file_arrays.emplace_back(files).data();
}

CAbstractSyncItem::Added CAbstractSyncItem::AddNode(NodeList& list, SyncListNode node,
                                                    StringView folded_folder_key, StringView name) {
  key_.assign(folded_folder_key).append(name);
  const size_t name_start = folded_folder_key.size();
  // AddFolderNode passes no folder key and the whole path as the name, so for a folder all of it
  // is folded here.
  CharLowerBuffW(key_.data() + name_start, static_cast<DWORD>(key_.size() - name_start));
  node.owner = this;
  return list.Add(node, key_, storage_.texts) ? Added::kKept : Added::kDuplicate;
}

CAbstractSyncItem::Added CAbstractSyncItem::AddFolderNode(SyncHost& host, FolderEntry& folder) {
  if (!host.Keeps(folder)) return Added::kLeftOut;
  return AddNode(storage_.folders, {.folder = &folder}, {}, FolderKey(folder));
}

CAbstractSyncItem::Added CAbstractSyncItem::AddSubFolder(SyncHost& host, FolderEntry& parent,
                                                         const EntryFacts& facts) {
  FolderEntry& folder = parent.sub_folders[parent.sub_folder_count];
  folder = MakeFolderEntry(facts, &parent, FolderKey(parent));
  const Added added = AddFolderNode(host, folder);
  // An entry that is left out or a duplicate has no node and is not counted, so the next one
  // overwrites its place.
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
  // Files added in a row to one folder share its folded key. The address is enough to recognise
  // the folder, as entries do not move.
  if (storage_.keyed_folder != &parent) {
    storage_.keyed_folder = &parent;
    storage_.folder_key = FolderKey(parent);
    CharLowerBuffW(storage_.folder_key.data(), static_cast<DWORD>(storage_.folder_key.size()));
  }
  const Added added = AddNode(storage_.files, {.file = &file}, storage_.folder_key, facts.name);
  if (added == Added::kKept) ++parent.file_count;
  return added;
}

}  // namespace qvapi
