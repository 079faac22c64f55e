#include "simulator/core/files/phone_files.h"

#include <qvapi/file_info.h>

#include <algorithm>

#include "platform/win32.h"

namespace qvsim {
namespace {

namespace fs = std::filesystem;

constexpr WCHAR kSeparator = '\\';
constexpr uint64_t kDefaultMemorySize = uint64_t{1} << 30;

StringView SkipSeparators(StringView path) {
  return path.substr(std::min(path.find_first_not_of(kSeparator), path.size()));
}

StringView FirstName(StringView path) { return path.substr(0, path.find(kSeparator)); }

// A name that a test has given may itself hold separators.
bool BeginsWithName(StringView path, StringView name) {
  return !name.empty() && path.starts_with(name) &&
         (path.size() == name.size() || path[name.size()] == kSeparator);
}

std::string MemoryKey(StringView drive, std::string_view value) {
  return "memory." + ToUtf8(drive) + "." + std::string(value);
}

// A FAT refuses besides a name that ends in a full stop or a blank, and the names of DOS devices
// with any extension.
bool TakesName(const Memory& memory, StringView name) {
  constexpr size_t kMaxFatName = 255;
  if (!IsStorableName(name)) return false;
  if (!memory.is_fat) return true;
  if (name.size() > kMaxFatName || name.back() == '.' || name.back() == ' ') return false;
  StringView base = name.substr(0, name.find('.'));
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  const String device = qvapi::ToLowerAscii(base);
  for (const StringView reserved : {QVTEXT("con"), QVTEXT("prn"), QVTEXT("aux"), QVTEXT("nul")}) {
    if (device == reserved) return false;
  }
  const bool numbered = device.size() == 4 && device[3] >= '1' && device[3] <= '9';
  return !(numbered && (device.starts_with(QVTEXT("com")) || device.starts_with(QVTEXT("lpt"))));
}

// How a memory keeps a time: a FAT as local time, in steps of two seconds.
int64_t KeptTime(const Memory& memory, FILETIME utc) {
  if (!memory.is_fat) return ToSeconds(utc);
  FILETIME local{};
  FileTimeToLocalFileTime(&utc, &local);
  const int64_t seconds = ToSeconds(local);
  return seconds - (seconds % 2 + 2) % 2;
}

FILETIME ReportedTime(const Memory& memory, int64_t kept) {
  const FILETIME kept_time = ToFileTime(kept);
  FILETIME time = kept_time;
  if (memory.is_fat) LocalFileTimeToFileTime(&kept_time, &time);
  return time;
}

DWORD AttributesOf(const FileDetails& details) {
  return details.attributes.value_or(VEXU_ATTRIBUTES_DEFAULT);
}

void SortForListing(std::vector<FileEntry>& entries) {
  std::map<std::tuple<int, String, String, size_t>, FileEntry> sorted;
  for (FileEntry& entry : entries) {
    std::tuple key(entry.rank, qvapi::ToLower(entry.name), entry.name, sorted.size());
    sorted.emplace(std::move(key), std::move(entry));
  }
  entries.clear();
  for (auto& [key, entry] : sorted) entries.push_back(std::move(entry));
}

}  // namespace

PhoneFiles::PhoneFiles(Phone& phone) : phone_(phone), details_(phone.database()) {}

void PhoneFiles::Format() {
  for (const Memory& memory : Memories()) MemoryNode(memory);
  const Profile profile = phone_.profile();
  for (const char* prefix : {"folder.", "folders."}) {
    for (const std::string& key : profile.KeysBeginningWith(prefix)) {
      for (const String& folder : profile.List(key)) {
        // Overrides may have taken away the drive that the folder lies on.
        const Place place = Resolve(folder);
        if (!place.node.host.empty() && IsStorableName(place.missing)) CreateFolders(folder);
      }
    }
  }
  constexpr std::string_view kFilePrefix = "file.";
  for (const std::string& key : profile.KeysBeginningWith(kFilePrefix)) {
    const String path = FromUtf8(key.substr(kFilePrefix.size()));
    if (Resolve(path).is_last) Write(path, ToBytes(ToUtf8(profile.Text(key))));
  }
}

// ---- Memories ---------------------------------------------------------------------------------

std::vector<Memory> PhoneFiles::Memories() const {
  const Profile profile = phone_.profile();
  std::vector<Memory> memories;
  for (const String& drive : profile.List("memories")) {
    memories.push_back({.drive = drive,
                        .name = profile.Text(MemoryKey(drive, "name"), Concat(drive, ':')),
                        .type = profile.Text(MemoryKey(drive, "type")),
                        .size = profile.Number(MemoryKey(drive, "size"), kDefaultMemorySize)});
    Memory& memory = memories.back();
    const String file_system =
        profile.Text(MemoryKey(drive, "file_system"),
                     memory.type == QVTEXT("MMC") ? QVTEXT("fat") : QVTEXT("phone"));
    memory.is_fat = qvapi::EqualsIgnoreCase(file_system, QVTEXT("fat"));
  }
  return memories;
}

Memory PhoneFiles::MemoryOfType(StringView type) const {
  for (const Memory& memory : Memories()) {
    if (type.empty() || memory.type == type) return memory;
  }
  Refuse(QV_ERR_INVALID_PARAMETER);
}

uint64_t PhoneFiles::UsedBytes(const Memory& memory) {
  const auto lock = phone_.Lock();
  used_bytes_.erase(memory.drive);
  return Used(memory);
}

void PhoneFiles::SetFreeBytes(StringView type, uint64_t bytes) {
  const Memory memory = MemoryOfType(type);
  phone_.Set({{MemoryKey(memory.drive, "size"), UsedBytes(memory) + bytes}});
}

void PhoneFiles::Recount() {
  const auto lock = phone_.Lock();
  used_bytes_.clear();
}

uint64_t& PhoneFiles::Used(const Memory& memory) {
  if (!used_bytes_.contains(memory.drive)) {
    used_bytes_.emplace(memory.drive, BytesBelow(MemoryNode(memory).host));
  }
  return used_bytes_.at(memory.drive);
}

// ---- Paths ------------------------------------------------------------------------------------

PhoneFiles::Node PhoneFiles::Root() const {
  for (const Memory& memory : Memories()) {
    if (memory.name.empty()) return MemoryNode(memory);
  }
  return {.path = String(kRootPath)};
}

// Makes the drive's folder too, since a memory can be added to the profile at any time.
PhoneFiles::Node PhoneFiles::MemoryNode(const Memory& memory) const {
  Node node{.host = phone_.folder() / "drives" / ToHostPath(memory.drive),
            .parent_key = memory.drive,
            .name = memory.name,
            .path = String(kRootPath),
            .memory = memory};
  if (!memory.name.empty()) {
    node.location = kRootPath;
    node.path += memory.name + kSeparator;
  }
  fs::create_directories(node.host);
  return node;
}

PhoneFiles::Node PhoneFiles::Child(const Node& folder, StringView host_name,
                                   StringView name) const {
  Node child{.host = folder.host / ToHostPath(host_name),
             .parent_key = folder.key(),
             .host_name = String(host_name),
             .name = String(name),
             .location = folder.path,
             .path = Concat(folder.path, name),
             .memory = folder.memory};
  child.is_folder = fs::is_directory(child.host);
  if (child.is_folder) child.path += kSeparator;
  return child;
}

// Takes the entry with which `rest` begins off it. Only names that the host has listed enter a
// host path, so no path leaves the phone's folder.
std::optional<PhoneFiles::Node> PhoneFiles::Step(const Node& folder, StringView& rest) {
  const StringView name = FirstName(rest);
  if (folder.path == kRootPath) {
    for (const Memory& memory : Memories()) {
      if (!qvapi::EqualsIgnoreCase(memory.name, name)) continue;
      rest.remove_prefix(name.size());
      return MemoryNode(memory);
    }
  }
  if (folder.host.empty() || !folder.is_folder) return std::nullopt;

  for (const auto& alias : details_.Aliases(folder.key())) {
    const StringView claimed = SkipSeparators(alias.reported_name);
    if (!BeginsWithName(rest, claimed) || !host_.Find(folder.host, alias.name)) continue;
    rest.remove_prefix(claimed.size());
    return Child(folder, alias.name, alias.reported_name);
  }
  const auto host_name = IsStorableName(name) ? host_.Find(folder.host, name) : std::nullopt;
  if (!host_name) return std::nullopt;
  rest.remove_prefix(name.size());
  return Child(folder, *host_name, *host_name);
}

PhoneFiles::Place PhoneFiles::Resolve(StringView path) {
  const auto lock = phone_.Lock();
  Node node = Root();
  for (path = SkipSeparators(path); !path.empty(); path = SkipSeparators(path)) {
    std::optional<Node> next = Step(node, path);
    if (!next) {
      const StringView name = FirstName(path);
      const bool is_last = node.is_folder && SkipSeparators(path.substr(name.size())).empty();
      return {std::move(node), String(name), is_last};
    }
    node = std::move(*next);
  }
  return {std::move(node)};
}

PhoneFiles::Node PhoneFiles::ExistingFile(StringView path) {
  Place place = Resolve(path);
  if (!place.is_last) Refuse(QV_ERR_PATH_NOT_FOUND);
  if (!place.missing.empty() || place.node.is_folder) Refuse(QV_ERR_FILE_NOT_FOUND);
  return std::move(place.node);
}

PhoneFiles::Node PhoneFiles::ExistingFolder(StringView path) {
  Place place = Resolve(path);
  if (!place.missing.empty() || !place.node.is_folder) Refuse(QV_ERR_PATH_NOT_FOUND);
  return std::move(place.node);
}

PhoneFiles::Node PhoneFiles::NewChild(const Place& place, QVRESULT refused_in_root) const {
  if (!place.is_last) Refuse(QV_ERR_PATH_NOT_FOUND);
  if (place.node.host.empty()) Refuse(refused_in_root);
  if (!TakesName(place.node.memory, place.missing)) Refuse(QV_ERR_BAD_FILE_NAME);
  return Child(place.node, place.missing, place.missing);
}

PhoneFiles::Node PhoneFiles::FileTarget(StringView path) {
  const auto lock = phone_.Lock();
  Place place = Resolve(path);
  if (!place.missing.empty()) return NewChild(place, QV_ERR_ACCESS_DENIED);
  if (place.node.is_folder) Refuse(QV_ERR_ACCESS_DENIED);
  Permit(place.node, VEXU_ATTRIBUTE_WRITE);
  return std::move(place.node);
}

void PhoneFiles::Permit(const Node& node, DWORD attribute) {
  if (AttributesOf(details_.Get(node.parent_key, node.host_name)) & attribute) return;
  Refuse(attribute == VEXU_ATTRIBUTE_READ ? QV_ERR_FILE_PROTECTED : QV_ERR_ACCESS_DENIED);
}

// ---- Reading ----------------------------------------------------------------------------------

FileEntry PhoneFiles::EntryOf(const Node& node, const FileDetails& details) const {
  FileEntry entry{.name = node.name,
                  .location = node.location,
                  .path = node.path,
                  .is_folder = node.is_folder,
                  .attributes = AttributesOf(details),
                  .mime_type = details.mime_type.value_or(String()),
                  .memory_type = node.memory.type,
                  .reported_file_count = details.reported_file_count,
                  .rank = details.rank.value_or(0)};
  if (node.host.empty()) return entry;
  entry.modified = ReportedTime(
      node.memory, details.modified ? ToSeconds(*details.modified) : HostTime(node.host));
  if (!node.is_folder) {
    entry.size = details.reported_size ? *details.reported_size : fs::file_size(node.host);
  }
  return entry;
}

FileEntry PhoneFiles::EntryOf(const Node& node) {
  return EntryOf(node, details_.Get(node.parent_key, node.host_name));
}

std::optional<FileEntry> PhoneFiles::Find(StringView path) {
  const auto lock = phone_.Lock();
  const Place place = Resolve(path);
  if (!place.missing.empty()) return std::nullopt;
  return EntryOf(place.node);
}

FileEntry PhoneFiles::File(StringView path) {
  const auto lock = phone_.Lock();
  return EntryOf(ExistingFile(path));
}

FileEntry PhoneFiles::Folder(StringView path) {
  const auto lock = phone_.Lock();
  return EntryOf(ExistingFolder(path));
}

std::vector<FileEntry> PhoneFiles::List(StringView path) {
  const auto lock = phone_.Lock();
  const Node folder = ExistingFolder(path);
  std::vector<FileEntry> entries;
  if (!folder.host.empty()) {
    const std::map<String, FileDetails> known = details_.InFolder(folder.key());
    for (const fs::directory_entry& found : fs::directory_iterator(folder.host)) {
      const String name = FromHostPath(found.path().filename());
      const auto listed = known.find(name);
      const FileDetails details = listed == known.end() ? FileDetails() : listed->second;
      entries.push_back(
          EntryOf(Child(folder, name, details.reported_name.value_or(name)), details));
    }
    SortForListing(entries);
  }
  if (folder.path == kRootPath) {
    for (const Memory& memory : Memories()) {
      if (!memory.name.empty()) entries.push_back(EntryOf(MemoryNode(memory)));
    }
  }
  return entries;
}

std::ifstream PhoneFiles::HandOut(StringView path) {
  const auto lock = phone_.Lock();
  Permit(ExistingFile(path), VEXU_ATTRIBUTE_READ);
  return Open(path);
}

std::ifstream PhoneFiles::Open(StringView path) {
  std::ifstream stream(ExistingFile(path).host, std::ios::binary);
  if (!stream) Refuse(QV_ERR_ACCESS_DENIED);
  return stream;
}

Bytes PhoneFiles::Read(StringView path) {
  std::ifstream stream = Open(path);
  Bytes contents(static_cast<size_t>(stream.seekg(0, std::ios::end).tellg()));
  if (!stream.seekg(0).read(reinterpret_cast<char*>(contents.data()), std::ssize(contents))) {
    Refuse(QV_ERR_FILE_READ);
  }
  return contents;
}

// ---- Writing ----------------------------------------------------------------------------------

PhoneFiles::Upload::Upload(PhoneFiles& files, StringView path) : files_(files), path_(path) {
  static std::atomic<unsigned> serial = 0;
  files_.FileTarget(path_);
  staged_ = files_.phone_.folder() /
            ("upload-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
  stream_.open(staged_, std::ios::binary);
}

PhoneFiles::Upload::~Upload() {
  stream_.close();
  std::error_code ignored;
  fs::remove(staged_, ignored);
}

void PhoneFiles::Upload::Append(ByteView bytes) {
  stream_.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  size_ += bytes.size();
}

void PhoneFiles::Upload::Commit(const FileDetails& details) {
  stream_.close();
  if (!stream_) throw std::runtime_error("Cannot write " + staged_.string());
  files_.Install(staged_, size_, path_, details);
}

void PhoneFiles::Install(const fs::path& staged, uint64_t size, StringView path,
                         FileDetails details) {
  const auto lock = phone_.Lock();
  const Node file = FileTarget(path);
  const bool replaces = fs::exists(file.host);
  uint64_t& used = Used(file.memory);
  const uint64_t others =
      used - (replaces ? std::min<uint64_t>(used, fs::file_size(file.host)) : 0);
  if (others + size > file.memory.size) Refuse(QV_ERR_DEVICE_MEMORY_LOW);

  if (!details.modified) {
    const int64_t step = file.memory.is_fat ? 2 : 1;
    const int64_t had = replaces ? ToSeconds(EntryOf(file).modified) + step : 0;
    details.modified = ToFileTime(std::max(Now(), had));
  }
  fs::rename(staged, file.host);
  host_.Added(file.host);
  used = others + size;

  Transaction transaction(phone_.database());
  details_.ForgetContents(file.parent_key, file.host_name);
  StoreDetails(file, std::move(details));
  transaction.Commit();
}

// A file's time is the host's, so that it shows when others change the file. Both are kept as
// the memory keeps them.
void PhoneFiles::StoreDetails(const Node& node, FileDetails details) {
  if (node.memory.is_fat && details.attributes) {
    constexpr DWORD kWritable = VEXU_ATTRIBUTE_WRITE | VEXU_ATTRIBUTE_DELETE;
    const bool read_only = (*details.attributes & kWritable) != kWritable;
    *details.attributes = (*details.attributes & ~VEXU_ATTRIBUTES_DEFAULT) |
                          (read_only ? VEXU_ATTRIBUTE_READ : VEXU_ATTRIBUTES_DEFAULT);
  }
  if (details.modified) {
    const int64_t kept = KeptTime(node.memory, *details.modified);
    details.modified = ToFileTime(kept);
    if (!node.is_folder) {
      SetHostTime(node.host, kept);
      details.modified.reset();
    }
  }
  details_.Update(node.parent_key, node.host_name, details);
}

void PhoneFiles::Write(StringView path, ByteView contents, const FileDetails& details) {
  Upload upload(*this, path);
  upload.Append(contents);
  upload.Commit(details);
}

void PhoneFiles::Put(StringView path, ByteView contents, const FileDetails& details) {
  CreateFolders(path.substr(0, path.rfind(kSeparator) + 1));
  Write(path, contents, details);
}

void PhoneFiles::SetDetails(StringView path, const FileDetails& details) {
  const auto lock = phone_.Lock();
  const Place place = Resolve(path);
  if (!place.missing.empty()) Refuse(QV_ERR_FILE_NOT_FOUND);
  StoreDetails(place.node, details);
}

void PhoneFiles::Remove(const Node& node, uint64_t bytes) {
  uint64_t& used = Used(node.memory);
  fs::remove_all(node.host);
  used -= std::min(used, bytes);
  host_.Removed(node.host);
  details_.Remove(node.parent_key, node.host_name);
}

void PhoneFiles::Delete(StringView path) {
  const auto lock = phone_.Lock();
  const Node file = ExistingFile(path);
  Permit(file, VEXU_ATTRIBUTE_DELETE);
  Remove(file, fs::file_size(file.host));
}

void PhoneFiles::CreateFolder(StringView path) {
  const auto lock = phone_.Lock();
  const Place place = Resolve(path);
  if (place.missing.empty()) {
    Refuse(place.node.is_folder ? QV_ERR_FOLDER_EXISTS : QV_ERR_ALREADY_EXISTS);
  }
  const Node folder = NewChild(place, QV_ERR_FOLDER_NAME_RESERVED);
  fs::create_directory(folder.host);
  host_.Added(folder.host);
  // A FAT keeps the time at which a folder was made.
  if (folder.memory.is_fat) StoreDetails(folder, {.modified = ToFileTime(Now())});
}

void PhoneFiles::CreateFolders(StringView path) {
  const auto lock = phone_.Lock();
  for (Place place = Resolve(path); !place.missing.empty(); place = Resolve(path)) {
    CreateFolder(Concat(place.node.path, kSeparator, place.missing));
  }
}

void PhoneFiles::DeleteFolder(StringView path) {
  const auto lock = phone_.Lock();
  const Node folder = ExistingFolder(path);
  if (folder.is_memory()) Refuse(QV_ERR_FOLDER_PROTECTED);
  Permit(folder, VEXU_ATTRIBUTE_DELETE);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.host)) {
    if (entry.is_directory()) Refuse(QV_ERR_FOLDER_REFUSED);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.host)) {
    const String name = FromHostPath(entry.path().filename());
    Permit(Child(folder, name, name), VEXU_ATTRIBUTE_DELETE);
  }
  Remove(folder, BytesBelow(folder.host));
}

void PhoneFiles::RenameFolder(StringView path, StringView new_name) {
  const auto lock = phone_.Lock();
  const Node folder = ExistingFolder(path);
  if (folder.is_memory()) Refuse(QV_ERR_FOLDER_PROTECTED);
  if (!TakesName(folder.memory, new_name)) Refuse(QV_ERR_BAD_FILE_NAME);
  const Place taken = Resolve(Concat(folder.location, new_name));
  if (taken.missing.empty() && taken.node.host != folder.host) Refuse(QV_ERR_FOLDER_EXISTS);

  const fs::path target = folder.host.parent_path() / ToHostPath(new_name);
  fs::rename(folder.host, target);
  host_.Removed(folder.host);
  host_.Added(target);
  details_.Rename(folder.parent_key, folder.host_name, new_name);
}

}  // namespace qvsim
