// The folders and files of one side of a run.
//
// An entry knows only its place below the root, so any item can locate an entry of another in its
// own folder. That is how a copy finds its target.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/owners.h"
#include "transfer/sync/host.h"

namespace qvapi {

class CAbstractSyncItem;

struct SyncListNode {
  StringView
      folded_key;  // The path below the root in one case, as "\music\b.mp3", "\music\" or "\".
  const CAbstractSyncItem* owner = nullptr;
  FileEntry* file = nullptr;  // One of these two.
  FolderEntry* folder = nullptr;
  size_t key_hash = 0;           // Of the folded key, worked out once.
  mutable bool handled = false;  // By the plan being made.
};

// Texts that live as long as a listing, in a few large blocks. Each text ends with a zero.
class TextStore {
 public:
  // In the form of a BSTR, which callers only read and never free.
  BSTR Store(StringView text);
  StringView Keep(StringView text) { return {Store(text), text.size()}; }

 private:
  std::vector<std::unique_ptr<uint32_t[]>> blocks_;
  size_t used_ = 0;  // Of the last block, in words.
  size_t size_ = 0;
};

// Nodes in the order of the scan, no two with keys that differ only in case.
class NodeList {
 public:
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }
  size_t size() const { return nodes_.size(); }

  // Null when there is none.
  const SyncListNode* Find(StringView folded_key) const;
  // The node of this list with the key of a node of any list.
  const SyncListNode* FindLike(const SyncListNode& node) const;

  // False when the key is taken. Otherwise the node takes a copy of the key, kept in `texts`.
  bool Add(SyncListNode node, StringView folded_key, TextStore& texts);

  // Makes room for that many nodes in all, so that the list does not grow on the way.
  void Reserve(size_t count);

 private:
  static size_t Hash(StringView key);
  size_t SlotOf(StringView key, size_t hash) const;  // Of the key, or the empty slot for it.
  const SyncListNode* Find(StringView key, size_t hash) const;
  void Grow();
  void Rehash(size_t slot_count);

  struct Slot {
    size_t hash;
    const SyncListNode* node;  // Null for an empty slot.
  };

  std::deque<SyncListNode> nodes_;
  std::vector<Slot> slots_;  // Open addressing; a power of two long.
};

// What a scan knows of a file or folder before it becomes an entry.
struct EntryFacts {
  String name;
  DWORD attributes = 0;
  FILETIME modified{};
  uint64_t size = 0;
};

// The folder's own path below the root, with a backslash at both ends.
String FolderKey(const FolderEntry& folder);

// The node's path below the root, spelled as in its item.
String KeyOf(const SyncListNode& node);

// A listing. Its entries keep their addresses until it is cleared.
class CAbstractSyncItem {
 public:
  enum class Added { kKept, kLeftOut, kDuplicate };

  const NodeList& files() const { return storage_.files; }
  const NodeList& folders() const { return storage_.folders; }

  void ClearListing() { storage_ = {}; }

  // Whether two names that differ only in case can be two files here, as in a case-sensitive PC
  // folder: then a file whose name is not spelled as the previous listing has it may be the case
  // twin of the one that was listed, and is not taken for it.
  virtual bool TellsCaseApart() const { return false; }

  // A time as a file here can have it: the nearest that the side's clock holds.
  virtual FILETIME AsHeld(FILETIME time) const { return time; }

 protected:
  // `identity` is what callers see as the owner of the folder entries.
  explicit CAbstractSyncItem(void* identity) : identity_(identity) {}
  ~CAbstractSyncItem() = default;

  // An entry without a parent or a node: a root, or a folder of the listing log.
  FolderEntry& MakeDetachedFolder(const EntryFacts& facts, StringView parent_path);

  // Call it once, before anything is added to the folder.
  void MakeRoom(FolderEntry& folder, size_t sub_folders, size_t files);

  // What a scan expects to add in all; a hint.
  void Expect(size_t folders, size_t files);

  // Each asks the filters. A sub-folder or file that is kept becomes the folder's last.
  Added AddFolderNode(SyncHost& host, FolderEntry& folder);
  Added AddSubFolder(SyncHost& host, FolderEntry& parent, const EntryFacts& facts);
  Added AddFileNode(SyncHost& host, FolderEntry& parent, const EntryFacts& facts);

 private:
  struct Storage {
    NodeList files;
    NodeList folders;
    std::deque<std::vector<FolderEntry>> folder_arrays;
    std::deque<std::vector<FileEntry>> file_arrays;
    TextStore texts;
    const FolderEntry* keyed_folder = nullptr;  // The last folder that received a file,
    String folder_key;                          // and its key, folded.
  };

  BSTR Store(StringView text) { return storage_.texts.Store(text); }
  FolderEntry MakeFolderEntry(const EntryFacts& facts, FolderEntry* parent, StringView parent_path);
  // The key is the folder's key, already in one case, and the name, which is folded here.
  Added AddNode(NodeList& list, SyncListNode node, StringView folded_folder_key, StringView name);

  void* const identity_;
  Storage storage_;
  String key_;  // Room to fold a key in.
};

}  // namespace qvapi
