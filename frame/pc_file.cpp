#include "frame/pc_file.h"

#include <algorithm>
#include <atomic>

namespace qvapi {
namespace {

constexpr StringView kSeparators = QVTEXT("\\/");
constexpr size_t kMaxTransfer = 1 << 30;  // A system call takes a 32-bit count.
constexpr int kTemporaryNameAttempts = 1000;

QVRESULT LastError() { return SystemResult(GetLastError()); }
QVRESULT ResultOf(BOOL succeeded) { return succeeded ? QV_OK : LastError(); }

DWORD TransferSize(size_t bytes) { return static_cast<DWORD>(std::min(bytes, kMaxTransfer)); }

UniqueHandle OpenHandle(const String& path, DWORD access, DWORD share, DWORD disposition,
                        DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return UniqueHandle(
      CreateFileW(path.c_str(), access, share, nullptr, disposition, attributes, nullptr));
}

}  // namespace

QVRESULT MapFileError(QVRESULT system_result) {
  switch (system_result) {
    case SystemResult(ERROR_FILE_NOT_FOUND):
      return QV_ERR_FILE_NOT_FOUND;
    case SystemResult(ERROR_PATH_NOT_FOUND):
      return QV_ERR_PATH_NOT_FOUND;
    case SystemResult(ERROR_ACCESS_DENIED):
      return QV_ERR_ACCESS_DENIED;
    default:
      return system_result;
  }
}

bool IsDiskFull(QVRESULT system_result) {
  constexpr DWORD kDriveLocked = 108;
  return system_result == SystemResult(ERROR_DISK_FULL) ||
         system_result == SystemResult(ERROR_HANDLE_DISK_FULL) ||
         system_result == SystemResult(kDriveLocked);
}

QVRESULT PcFile::Open(const String& path, Mode mode) {
  Close();
  handle_ = mode == Mode::kRead ? OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)
                                : OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0,
                                             mode == Mode::kCreate ? CREATE_ALWAYS : OPEN_ALWAYS);
  return handle_ ? QV_OK : MapFileError(LastError());
}

QVRESULT PcFile::ReadSome(std::span<uint8_t> buffer, size_t& bytes_read) {
  for (bytes_read = 0; bytes_read < buffer.size();) {
    const auto rest = buffer.subspan(bytes_read);
    DWORD count = 0;
    if (!ReadFile(handle_.get(), rest.data(), TransferSize(rest.size()), &count, nullptr)) {
      return LastError();
    }
    if (count == 0) break;
    bytes_read += count;
  }
  return QV_OK;
}

QVRESULT PcFile::Read(std::span<uint8_t> buffer) {
  size_t bytes_read = 0;
  if (const QVRESULT result = ReadSome(buffer, bytes_read); Failed(result)) return result;
  return bytes_read == buffer.size() ? QV_OK : SystemResult(ERROR_HANDLE_EOF);
}

QVRESULT PcFile::Write(ByteView bytes) {
  while (!bytes.empty()) {
    DWORD count = 0;
    if (!WriteFile(handle_.get(), bytes.data(), TransferSize(bytes.size()), &count, nullptr)) {
      return LastError();
    }
    if (count == 0) return SystemResult(ERROR_WRITE_FAULT);
    bytes = bytes.subspan(count);
  }
  return QV_OK;
}

QVRESULT PcFile::Seek(uint64_t offset) {
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return ResultOf(SetFilePointerEx(handle_.get(), distance, nullptr, FILE_BEGIN));
}

QVRESULT PcFile::GetSize(uint64_t& size) const {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(handle_.get(), &value)) return LastError();
  size = static_cast<uint64_t>(value.QuadPart);
  return QV_OK;
}

QVRESULT PcFile::Truncate(uint64_t size) {
  if (const QVRESULT result = Seek(size); Failed(result)) return result;
  return ResultOf(SetEndOfFile(handle_.get()));
}

QVRESULT PcFile::SetTimes(FILETIME utc) {
  return ResultOf(SetFileTime(handle_.get(), &utc, &utc, &utc));
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) DeleteFileW(path_.c_str());
}

QVRESULT TemporaryFile::Create(StringView prefix, StringView extension) {
  WCHAR folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return QV_ERR_FAILED;

  // A name can be taken only by what an earlier process of the same id has left behind.
  static std::atomic<DWORD> next_number = 0;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    String path = Concat(folder, prefix, ToHex(GetCurrentProcessId()), QVTEXT("-"),
                         ToHex(next_number++), extension);
    if (OpenHandle(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY)) {
      path_ = std::move(path);
      return QV_OK;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  return SystemResult(ERROR_FILE_EXISTS);
}

PcPathParts SplitPcPath(StringView path) {
  size_t cut = path.find_last_of(kSeparators) + 1;
  if (cut == 0 && path.size() >= 2 && path[1] == ':') cut = 2;
  return {path.substr(0, cut), path.substr(cut)};
}

String JoinPcPath(StringView folder, StringView name) {
  const bool separated = folder.empty() || kSeparators.find(folder.back()) != StringView::npos;
  return Concat(folder, separated ? QVTEXT("") : QVTEXT("\\"), name);
}

StringView WithoutTrailingSeparators(StringView path) {
  return path.substr(0, path.find_last_not_of(kSeparators) + 1);
}

StringView ExtensionOf(StringView name) {
  const size_t stop = name.rfind('.');
  return stop == StringView::npos ? StringView() : name.substr(stop + 1);
}

StringView StemOf(StringView name) { return name.substr(0, name.rfind('.')); }

PcEntry GetPcEntry(const String& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PcEntry::kMissing;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? PcEntry::kFolder : PcEntry::kFile;
}

String UnusedSiblingPath(StringView path, StringView kept_end) {
  const std::string digits = std::to_string(100000 + GetCurrentThreadId() % 100000).substr(1);
  const StringView head = path.substr(0, path.size() - std::min(kept_end.size(), path.size()));
  for (WCHAR letter = QVTEXT('a'); letter <= QVTEXT('z'); ++letter) {
    String sibling = String(head) + letter;
    for (char digit : digits) sibling.push_back(static_cast<WCHAR>(digit));
    sibling += path.substr(head.size());
    if (GetPcEntry(sibling) == PcEntry::kMissing) return sibling;
  }
  ThrowError(QV_ERR_OUT_OF_MEMORY);
}

QVRESULT CreatePcFolder(const String& path) {
  const QVRESULT result = ResultOf(CreateDirectoryW(path.c_str(), nullptr));
  return Failed(result) && GetPcEntry(path) == PcEntry::kFolder ? QV_OK : result;
}

bool IsSafeName(StringView name) {
  const auto leads_elsewhere = [](WCHAR unit) {
    return unit == '\\' || unit == '/' || unit == ':' || unit == 0;
  };
  return std::ranges::none_of(name, leads_elsewhere) &&
         name.find_first_not_of(QVTEXT(". ")) != StringView::npos;
}

bool IsDeviceName(StringView name) {
  static constexpr StringView kDevices[] = {QVTEXT("con"), QVTEXT("prn"),    QVTEXT("aux"),
                                            QVTEXT("nul"), QVTEXT("conin$"), QVTEXT("conout$")};
  static constexpr StringView kPorts[] = {QVTEXT("com"), QVTEXT("lpt")};
  String stem = ToLower(name.substr(0, name.find('.')));
  stem.erase(stem.find_last_not_of(' ') + 1);
  if (stem.empty() || stem.back() < '1' || stem.back() > '9') {
    return std::ranges::count(kDevices, stem) != 0;
  }
  stem.pop_back();
  return std::ranges::count(kPorts, stem) != 0;
}

}  // namespace qvapi
