#include "frame/device/phone_file_system.h"

#include <algorithm>
#include <limits>

namespace qvapi {
namespace {

// The library answers 0 for success, though the phone's library counts any status of 0 or more as
// one. A positive status is neither a result code nor a sign that the call did what it was asked: a
// caller would take a file that was never written for one that was. It is a status without a
// mapping.
QVRESULT Checked(QVRESULT result) {
  return Failed(result) || result == QV_OK ? result : QV_ERR_UNKNOWN;
}

// A text as an argument of the library: zero-terminated, and null when it is empty.
class Argument {
 public:
  explicit Argument(StringView text) : text_(text) {}
  operator const WCHAR*() const { return text_.empty() ? nullptr : text_.c_str(); }

 private:
  const String text_;
};

void FreeLibraryString(BSTR text) { VEXUFreeString(text); }
using LibraryString = Unique<BSTR, FreeLibraryString>;

BSTR NewLibraryString(StringView text) {
  if (text.empty()) return nullptr;
  const BSTR copy = VEXUAllocString(Argument(text));
  if (!copy) ThrowError(QV_ERR_OUT_OF_MEMORY);
  return copy;
}

// A file record whose strings are the library's, whichever side filled them in.
struct FileRecord : VEXUAPI_FILE_INFO {
  FileRecord() : VEXUAPI_FILE_INFO() {}
  FileRecord(const PhoneFileInfo& file, size_t bytes) : FileRecord() {
    name = NewLibraryString(file.name);
    attributes = file.attributes;
    modified = file.modified;
    size = static_cast<DWORD>(bytes);
    mime_type = NewLibraryString(file.mime_type);
  }
  FileRecord(const FileRecord&) = delete;
  FileRecord& operator=(const FileRecord&) = delete;
  ~FileRecord() {
    if (name || mime_type) VEXUFreeFileInfo(this);
  }
};

bool FitsInRecord(ByteView bytes) { return bytes.size() <= std::numeric_limits<DWORD>::max(); }

}  // namespace

PhoneFileInfo PhoneFileInfo::From(const VEXUAPI_FILE_INFO& record) {
  return {String(ViewOf(record.name)), record.attributes, record.modified, record.size,
          String(ViewOf(record.mime_type))};
}

void PhoneBuffer::Free(BYTE* data) { VEXUFreeMemory(data); }

void PhoneFind::End(VEXU_FIND find) { VEXUFindEnd(find); }

QVRESULT PhoneFind::NextFile(PhoneFileInfo& file) {
  FileRecord record;
  const QVRESULT result = Checked(VEXUFindNextFile(find_.get(), &record));
  if (Succeeded(result)) file = PhoneFileInfo::From(record);
  return result;
}

QVRESULT PhoneFind::NextFolder(PhoneFolderInfo& folder) {
  VEXUAPI_FOLDER_INFO record{};
  const QVRESULT result = Checked(VEXUFindNextFolder(find_.get(), &record));
  if (Failed(result)) return result;
  const ScopeExit release([&] { VEXUFreeFolderInfo(&record); });
  folder = {String(ViewOf(record.name)), record.attributes, record.modified,
            String(ViewOf(record.memory_type))};
  return result;
}

void PhoneListing::Free(VEXUAPI_FOLDER_CONTENT* root) {
  VEXUFreeFolderListing(root);
  delete root;
}

std::span<const VEXUAPI_FILE_INFO> FilesOf(const VEXUAPI_FOLDER_CONTENT& folder) {
  return {folder.files, folder.files ? folder.file_count : 0};
}

std::span<const VEXUAPI_FOLDER_CONTENT> SubFoldersOf(const VEXUAPI_FOLDER_CONTENT& folder) {
  return {folder.sub_folders, folder.sub_folders ? folder.sub_folder_count : 0};
}

const VEXUAPI_FOLDER_DETAILS& DetailsOf(const VEXUAPI_FOLDER_CONTENT& folder) {
  static constexpr VEXUAPI_FOLDER_DETAILS kNone{};
  return folder.folder ? *folder.folder : kNone;
}

StringView MemoryTypeOf(const VEXUAPI_FOLDER_CONTENT& folder) {
  return ViewOf(DetailsOf(folder).memory_type);
}

QVRESULT PhoneFileSystem::Open(StringView device_id, DWORD& media) {
  Close();
  VEXU_SESSION session = nullptr;
  DWORD connection_id = 0;
  const QVRESULT result =
      VEXUOpenFileSystem(String(device_id).c_str(), &media, &session, &connection_id);
  const std::lock_guard lock(mutex_);
  if (Succeeded(result)) session_ = session;
  return result;
}

QVRESULT PhoneFileSystem::Open(StringView device_id) {
  DWORD media = QV_MEDIA_ANY;
  return Open(device_id, media);
}

QVRESULT PhoneFileSystem::Close() {
  std::unique_lock lock(mutex_);
  const VEXU_SESSION session = std::exchange(session_, nullptr);
  lock.unlock();
  return session ? VEXUCloseFileSystem(session) : QV_OK;
}

QVRESULT PhoneFileSystem::Cancel() {
  const std::lock_guard lock(mutex_);
  return session_ ? VEXUCancel(session_) : QV_OK;
}

VEXU_SESSION PhoneFileSystem::handle() const {
  const std::lock_guard lock(mutex_);
  return session_;
}

QVRESULT PhoneFileSystem::Refresh() { return Checked(VEXURefreshFileSystem(handle())); }

QVRESULT PhoneFileSystem::GetMemoryTypes(std::vector<String>& types) {
  types.clear();
  LibraryString list;
  const QVRESULT result = Checked(VEXUGetMemoryTypes(handle(), list.put()));
  for (const StringView type : Split(ViewOf(list.get()), ',')) {
    if (!type.empty()) types.emplace_back(type);
  }
  return result;
}

QVRESULT PhoneFileSystem::GetMemoryValues(StringView type, MemoryValues& values) {
  return Checked(
      VEXUGetMemoryValues(handle(), Argument(type), &values.free, &values.total, &values.used));
}

QVRESULT PhoneFileSystem::SetCurrentFolder(StringView folder) {
  return Checked(VEXUSetCurrentFolder(handle(), Argument(folder)));
}

QVRESULT PhoneFileSystem::GetCurrentFolder(String& folder) {
  LibraryString path;
  const QVRESULT result = Checked(VEXUGetCurrentFolder(handle(), path.put()));
  folder = ViewOf(path.get());
  return result;
}

QVRESULT PhoneFileSystem::CreateFolder(StringView name, StringView parent) {
  return Checked(VEXUCreateFolder(handle(), Argument(name), Argument(parent)));
}

QVRESULT PhoneFileSystem::DeleteFolder(StringView name, StringView parent) {
  return Checked(
      VEXUDeleteFolder(handle(), Argument(name), VEXU_DELETE_WITH_FILES, Argument(parent)));
}

QVRESULT PhoneFileSystem::RenameFolder(StringView name, StringView new_name, StringView parent) {
  return Checked(VEXURenameFolder(handle(), Argument(name), Argument(new_name), Argument(parent)));
}

QVRESULT PhoneFileSystem::Find(StringView folder, PhoneFind& find, DWORD options) {
  return Checked(VEXUFindBegin(handle(), options, find.find_.put(), Argument(folder)));
}

QVRESULT PhoneFileSystem::List(DWORD options, StringView folder, PhoneListing& listing) {
  auto root = std::make_unique<VEXUAPI_FOLDER_CONTENT>();
  root->size = sizeof *root;
  const QVRESULT result =
      Checked(VEXUGetFolderListing(handle(), options, 0, Argument(folder), root.get(), 0));
  listing.root_.reset(Succeeded(result) ? root.release() : nullptr);
  return result;
}

QVRESULT PhoneFileSystem::GetFileInfo(StringView name, StringView folder, PhoneFileInfo& file) {
  FileRecord record;
  const QVRESULT result =
      Checked(VEXUGetFileInfo(handle(), Argument(name), &record, Argument(folder)));
  if (Succeeded(result)) file = PhoneFileInfo::From(record);
  return result;
}

QVRESULT PhoneFileSystem::Delete(StringView name, StringView folder) {
  return Checked(VEXUDeleteFile(handle(), Argument(name), Argument(folder)));
}

QVRESULT PhoneFileSystem::Read(PhoneFileInfo& file, StringView folder, PhoneBuffer& contents) {
  contents = {};
  return ReadInto(file, folder, contents);
}

QVRESULT PhoneFileSystem::Exchange(StringView mime_type, ByteView request, PhoneBuffer& reply) {
  if (!FitsInRecord(request)) return QV_ERR_FILE_TOO_BIG;
  PhoneBuffer buffer;
  buffer.data_.reset(VEXUAllocMemory(static_cast<DWORD>(request.size())));
  if (!buffer.data_) return QV_ERR_OUT_OF_MEMORY;
  buffer.size_ = request.size();
  std::ranges::copy(request, buffer.data_.get());

  PhoneFileInfo service{.mime_type = String(mime_type)};
  const QVRESULT result = ReadInto(service, {}, buffer);
  reply = std::move(buffer);
  return result;
}

// What `buffer` holds goes out as the request.
QVRESULT PhoneFileSystem::ReadInto(PhoneFileInfo& file, StringView folder, PhoneBuffer& buffer) {
  FileRecord record({.name = file.name, .mime_type = file.mime_type}, buffer.bytes().size());
  const Argument folder_argument(folder);
  BYTE* data = buffer.data_.release();
  const QVRESULT result = Checked(VEXUReadFile(handle(), &record, &data, 0, folder_argument));
  buffer.data_.reset(data);
  buffer.size_ = Succeeded(result) ? record.size : 0;
  if (Succeeded(result)) file = PhoneFileInfo::From(record);
  return result;
}

QVRESULT PhoneFileSystem::Write(const PhoneFileInfo& file, StringView folder, ByteView contents) {
  if (!FitsInRecord(contents)) return QV_ERR_FILE_TOO_BIG;
  const FileRecord record(file, contents.size());
  return Checked(VEXUWriteFile(handle(), &record, contents.data(), Argument(folder)));
}

QVRESULT PhoneFileSystem::Write(StringView name, StringView folder, ByteView contents) {
  const PhoneFileInfo file{.name = String(name), .attributes = VEXU_ATTRIBUTES_DEFAULT};
  return Write(file, folder, contents);
}

QVRESULT PhoneFileSystem::CopyToPc(StringView name, StringView folder, StringView pc_path,
                                   DWORD flags) {
  return Checked(VEXUCopyFile(handle(), VEXU_COPY_TO_PC | flags, Argument(name), Argument(folder),
                              Argument(pc_path)));
}

QVRESULT PhoneFileSystem::CopyToPhone(StringView name, StringView pc_path, StringView folder,
                                      DWORD flags) {
  return Checked(VEXUCopyFile(handle(), VEXU_COPY_TO_PHONE | flags, Argument(name),
                              Argument(pc_path), Argument(folder)));
}

}  // namespace qvapi
