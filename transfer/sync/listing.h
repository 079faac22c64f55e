// The folders and files of one side of a run.
//
// An entry knows only its place below the root, so any item can locate an entry of another in its
// own folder. That is how a copy finds its target.
#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/owners.h"
#include "transfer/sync/host.h"

namespace qvapi {

class CAbstractSyncItem;

struct SyncListNode {
  String folded_key;  // The path below the root in one case, as "\music\b.mp3", "\music\" or "\".
  const CAbstractSyncItem* owner = nullptr;
  FileEntry* file = nullptr;  // One of these two.
  FolderEntry* folder = nullptr;
};

// Nodes in the order of the scan, no two with keys that differ only in case.
class NodeList {
 public:
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }
  size_t size() const { return nodes_.size(); }

  // Null when there is none.
  const SyncListNode* Find(StringView folded_key) const;

  // False when the key is taken.
  bool Add(SyncListNode node);

 private:
  std::deque<SyncListNode> nodes_;
  std::unordered_map<StringView, const SyncListNode*> index_;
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

 protected:
  // `identity` is what callers see as the owner of the folder entries.
  explicit CAbstractSyncItem(void* identity) : identity_(identity) {}
  ~CAbstractSyncItem() = default;

  // An entry without a parent or a node: a root, or a folder of the listing log.
  FolderEntry& MakeDetachedFolder(const EntryFacts& facts, StringView parent_path);

  // Call it once, before anything is added to the folder.
  void MakeRoom(FolderEntry& folder, size_t sub_folders, size_t files);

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
    std::vector<Bstr> texts;
  };

  BSTR Store(StringView text);
  FolderEntry MakeFolderEntry(const EntryFacts& facts, FolderEntry* parent, StringView parent_path);
  Added AddNode(NodeList& list, SyncListNode node, StringView key);

  void* const identity_;
  Storage storage_;
};

}  // namespace qvapi
