#include "platform/posix/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posix/errors.h"
#include "platform/posix/files/anchors.h"

namespace qvapi::posix {
namespace {

// Leaves room for a digest and a suffix within the host's 255 bytes.
constexpr size_t kMaxEncodedLength = 200;

template <class Move>
DWORD MoveFully(size_t size, size_t& done, Move move) {
  for (done = 0; done < size;) {
    const ssize_t moved = TEMP_FAILURE_RETRY(move());
    if (moved <= 0) return ErrorOf(moved);
    done += moved;
  }
  return ERROR_SUCCESS;
}

bool IsPlainUnit(WCHAR unit) {
  const WCHAR lower = ToLowerAscii(unit);
  return (lower >= 'a' && lower <= 'z') || (unit >= '0' && unit <= '9') ||
         StringView(u" -_{}").find(unit) != StringView::npos;
}

}  // namespace

DWORD ReadFully(int file, void* buffer, size_t size, size_t& done) {
  return MoveFully(size, done,
                   [&] { return read(file, static_cast<BYTE*>(buffer) + done, size - done); });
}

DWORD WriteFully(int file, const void* buffer, size_t size, size_t& done) {
  return MoveFully(size, done, [&] {
    return write(file, static_cast<const BYTE*>(buffer) + done, size - done);
  });
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder) {
  const AtPath at = At(folder);
  const int descriptor = openat(at.folder, at.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(
      descriptor >= 0 ? fdopendir(descriptor) : nullptr, &closedir);
  if (!stream) {
    if (descriptor >= 0) close(descriptor);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (!entry) break;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) return std::nullopt;
  return names;
}

bool IsFolder(const std::string& path) {
  struct stat status;
  const AtPath at = At(path);
  return fstatat(at.folder, at.name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

DWORD MakeFolders(const std::string& path) {
  if (IsFolder(path)) return ERROR_SUCCESS;
  if (const size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    if (const DWORD error = MakeFolders(path.substr(0, slash))) return error;
  }
  const AtPath at = At(path);
  const DWORD error = ErrorOf(mkdirat(at.folder, at.name, S_IRWXU));
  return IsFolder(path) ? ERROR_SUCCESS : error;  // Another process may have been quicker.
}

std::string EncodeName(StringView name) {
  std::string encoded;
  for (const WCHAR unit : name) {
    encoded +=
        IsPlainUnit(unit) ? std::string(1, static_cast<char>(unit)) : '%' + ToUtf8(ToHex(unit, 4));
  }
  if (encoded.size() <= kMaxEncodedLength) return encoded;
  return encoded.substr(0, kMaxEncodedLength) + '~' +
         std::to_string(std::hash<std::string>()(encoded));
}

std::string FolderFromVariable(const char* name, const std::string& fallback) {
  const std::string folder = ReadVariable(name).value_or("");
  return folder.empty() ? fallback : folder;
}

std::string XdgFolder(const char* variable, const char* below_home) {
  return FolderFromVariable(variable, FolderFromVariable("HOME", ".") + '/' + below_home) +
         "/qvapi";
}

String FromAnsi(const char* text) {
  const auto length = static_cast<int>(text ? std::strlen(text) : 0);
  String wide(length, 0);
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length));
  return wide;
}

DWORD CopyOut(StringView text, WCHAR* buffer, DWORD capacity) {
  const auto length = static_cast<DWORD>(text.size());
  if (length >= capacity) return length + 1;
  buffer[text.copy(buffer, length)] = 0;
  return length;
}

}  // namespace qvapi::posix
