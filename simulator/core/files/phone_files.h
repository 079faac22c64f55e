// A phone's file system, over the folders below drives/. It is what the connectivity library
// serves, and what stores and tests use directly.
//
// Paths are whole: "C:\Data\a.txt", with any number of backslashes before, between and after the
// names. Functions refuse with the phone's codes. Any thread may call them.
//
// A memory is a card's FAT or the phone's own memory. Both keep the attribute bits and refuse what
// they forbid: a file without the write bit is not replaced, one without the delete bit is not
// deleted, and one without the read bit is not handed out to the PC. A FAT keeps of them only
// whether a file is read-only, refuses more names, and keeps local time in steps of two seconds,
// which it tells in UTC by the zone in force when it is asked.
#pragma once

#include <fstream>

#include "simulator/core/files/file_details.h"
#include "simulator/core/files/host_folders.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

inline constexpr StringView kRootPath = QVTEXT("\\\\");

// A file or folder as the phone reports it.
struct FileEntry {
  String name;
  String location;  // The path of the folder that contains it.
  String path;      // A folder's ends with a backslash.
  bool is_folder = false;
  DWORD attributes = 0;
  FILETIME modified{};
  uint64_t size = 0;
  String mime_type;
  String memory_type;
  std::optional<DWORD> reported_file_count;
  int rank = 0;
};

struct Memory {
  String drive;  // Its folder below drives/.
  String name;   // Its folder in the root. Without one, its contents lie in the root itself.
  String type;
  uint64_t size = 0;
  bool is_fat = false;  // A card's file system; the phone memory otherwise.
};

class PhoneFiles {
 public:
  explicit PhoneFiles(Phone& phone);

  // Makes the folders and files that the profile gives a new phone.
  void Format();

  std::vector<Memory> Memories() const;
  Memory MemoryOfType(StringView type) const;  // The first memory for an empty type.
  uint64_t UsedBytes(const Memory& memory);
  void SetFreeBytes(StringView type, uint64_t bytes);  // By changing the memory's size.

  // Takes note of the files that others have put into the drives.
  void Recount();

  std::optional<FileEntry> Find(StringView path);
  bool Exists(StringView path) { return Find(path).has_value(); }
  FileEntry File(StringView path);
  FileEntry Folder(StringView path);
  std::vector<FileEntry> List(StringView folder);

  std::ifstream Open(StringView path);
  std::ifstream HandOut(StringView path);  // To the PC, which a file without the read bit refuses.
  Bytes Read(StringView path);

  // Replaces a file, and never makes a folder. Without a time, the file gets the present one, and
  // always a later one than it had. The time is in UTC.
  void Write(StringView path, ByteView contents, const FileDetails& details = {});
  void Delete(StringView path);

  void CreateFolder(StringView path);
  void DeleteFolder(StringView path);  // With its files; refused while it has sub-folders.
  void RenameFolder(StringView path, StringView new_name);

  // For stores and tests: these two make the folders that are missing.
  void CreateFolders(StringView path);
  void Put(StringView path, ByteView contents, const FileDetails& details = {});
  void SetDetails(StringView path, const FileDetails& details);

  // A Write in pieces, of which nothing shows until it is committed.
  class Upload {
   public:
    Upload(PhoneFiles& files, StringView path);
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;
    ~Upload();

    void Append(ByteView bytes);
    void Commit(const FileDetails& details);

   private:
    PhoneFiles& files_;
    const String path_;
    std::filesystem::path staged_;
    std::ofstream stream_;
    uint64_t size_ = 0;
  };

 private:
  // An entry that exists. The root has a host folder only when a memory lies in it.
  struct Node {
    bool is_memory() const { return host_name.empty(); }  // Or the root.
    String key() const { return FileDetailsTable::KeyOf(parent_key, host_name); }

    std::filesystem::path host;
    String parent_key;
    String host_name;
    String name;
    String location;
    String path;
    bool is_folder = true;
    Memory memory;
  };

  // Where a path leads: to `node`, or to the name `missing` in the folder `node`.
  struct Place {
    Node node;
    String missing;
    bool is_last = true;  // No names follow the missing one.
  };

  Node Root() const;
  Node MemoryNode(const Memory& memory) const;
  Node Child(const Node& folder, StringView host_name, StringView name) const;
  std::optional<Node> Step(const Node& folder, StringView& rest);
  Place Resolve(StringView path);
  Node ExistingFile(StringView path);
  Node ExistingFolder(StringView path);
  Node FileTarget(StringView path);
  Node NewChild(const Place& place, QVRESULT refused_in_root) const;
  void Permit(const Node& node, DWORD attribute);  // Refuses what the attribute bit forbids.
  FileEntry EntryOf(const Node& node, const FileDetails& details) const;
  FileEntry EntryOf(const Node& node);

  void Install(const std::filesystem::path& staged, uint64_t size, StringView path,
               FileDetails details);
  void StoreDetails(const Node& node, FileDetails details);
  void Remove(const Node& node, uint64_t bytes);
  uint64_t& Used(const Memory& memory);

  Phone& phone_;
  FileDetailsTable details_;
  HostFolders host_;
  std::map<String, uint64_t> used_bytes_;  // By drive; counted when it is first needed.
};

}  // namespace qvsim
