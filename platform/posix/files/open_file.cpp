// CreateFileW and the calls that take its handle.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/errors.h"
#include "platform/posix/file_time.h"
#include "platform/posix/files/anchors.h"
#include "platform/posix/files/attributes.h"
#include "platform/posix/files/path.h"
#include "platform/posix/files/sharing.h"
#include "platform/posix/handles.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

constexpr DWORD kConcealed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr timespec kUnchanged = {0, UTIME_OMIT};

struct OpenRequest {
  bool creates() const { return disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING; }
  bool truncates() const {
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  }
  bool writes() const { return (access & GENERIC_WRITE) || truncates(); }
  bool deletes() const { return flags & FILE_FLAG_DELETE_ON_CLOSE; }

  DWORD uses() const {
    return (access & GENERIC_READ ? FILE_SHARE_READ : 0) | (writes() ? FILE_SHARE_WRITE : 0) |
           (deletes() ? FILE_SHARE_DELETE : 0);
  }

  String path;
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;  // With the attributes for a new file.
};

// As on Windows, the threads that share a handle share its position and must take turns.
class File final : public Object {
 public:
  File(OpenRequest request, std::string host_path, Descriptor descriptor)
      : request_(std::move(request)),
        host_path_(std::move(host_path)),
        descriptor_(std::move(descriptor)) {}

  ~File() override {
    if (request_.deletes()) {
      const AtPath at = At(host_path_);
      unlinkat(at.folder, at.name, 0);
    }
    ReleaseSharing(number());  // A child process may have a copy of the descriptor.
  }

  int number() const { return descriptor_.get(); }

  // `rights` holds every right that would allow the call.
  DWORD Permit(DWORD rights, Call call) const {
    return request_.access & rights ? InjectedError(call, request_.path) : ERROR_ACCESS_DENIED;
  }

  // For a call that any handle may make.
  DWORD Permit(Call call) const { return InjectedError(call, request_.path); }

  DWORD Write(const void* buffer, size_t bytes, size_t& written) {
    const size_t fitting = bytes - std::min<uint64_t>(bytes, MissingSpace(bytes));
    const DWORD error = WriteFully(number(), buffer, fitting, written);
    KeepWriteTime();
    return error || written == bytes ? error : ERROR_DISK_FULL;
  }

  DWORD EndHere() {
    if (MissingSpace(0) > 0) return ERROR_DISK_FULL;
    const DWORD error = ErrorOf(ftruncate(number(), position()));
    KeepWriteTime();
    return error;
  }

  DWORD SetTimes(timespec accessed, timespec written) {
    const timespec times[] = {accessed, written};
    if (futimens(number(), times) != 0) return ErrorFromErrno();
    if (written.tv_nsec != UTIME_OMIT) write_time_ = written;
    return ERROR_SUCCESS;
  }

  off_t position() const { return lseek(number(), 0, SEEK_CUR); }

  // Negative on failure.
  off_t size() const {
    struct stat status;
    return fstat(number(), &status) == 0 ? status.st_size : -1;
  }

  // Through the descriptor, as the file may have been moved.
  DWORD Examine(WIN32_FILE_ATTRIBUTE_DATA& data, FileIndex* index = nullptr) const {
    return DescribeOpen(number(), data, index);
  }

 private:
  // Takes the space for `bytes` more at the position from a test's disk; answers what it lacked.
  uint64_t MissingSpace(size_t bytes) const {
    if (!IsDiskLimited()) return 0;
    const uint64_t growth = std::max<off_t>(0, position() + static_cast<off_t>(bytes) - size());
    return growth - TakeDiskSpace(growth);
  }

  // A time that was set through a handle survives later writes through it.
  void KeepWriteTime() {
    if (write_time_) SetTimes(kUnchanged, *write_time_);
  }

  const OpenRequest request_;
  const std::string host_path_;
  const Descriptor descriptor_;
  std::optional<timespec> write_time_;
};

// The host would let the superuser write a read-only file, so we decide by the attributes.
DWORD CheckExisting(const OpenRequest& request, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    const bool allowed = (request.flags & FILE_FLAG_BACKUP_SEMANTICS) && !request.truncates() &&
                         request.disposition != CREATE_NEW;
    return allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  if (request.disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
  const bool changes_read_only =
      (attributes & FILE_ATTRIBUTE_READONLY) && (request.writes() || request.deletes());
  const bool replaces_concealed =
      request.disposition == CREATE_ALWAYS && (attributes & kConcealed & ~request.flags);
  return changes_read_only || replaces_concealed ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

DWORD OpenDescriptor(const OpenRequest& request, const HostPath& path, Descriptor& file) {
  int flags = O_CLOEXEC | O_NONBLOCK;  // A pipe under that name must not hold us.
  const AtPath at = At(path.text);
  DWORD attributes = 0;
  if (path.exists()) {
    attributes = AttributesOf(path.text);
    if (const DWORD error = CheckExisting(request, attributes)) return error;
    // A folder is opened for reading alone, so the host's rights to write into it are asked here.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && request.writes() &&
        faccessat(at.folder, at.name, W_OK, AT_EACCESS) != 0) {
      return ErrorFromErrno();
    }
  } else {
    if (!request.creates() || !path.usable()) return path.error;
    flags |= O_CREAT | (request.disposition == CREATE_NEW ? O_EXCL : 0);
  }
  flags |= request.writes() && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? O_RDWR : O_RDONLY;
  // A temporary file holds copies of the user's data in a folder that others share: it is the
  // user's own, as the user's temporary folder keeps it on Windows.
  const mode_t mode = (request.flags & FILE_ATTRIBUTE_TEMPORARY) ? S_IRUSR | S_IWUSR : DEFFILEMODE;
  file = Descriptor(openat(at.folder, at.name, flags, mode));
  if (file) return ERROR_SUCCESS;
  return errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno();
}

// Nothing is truncated before the share mode has been granted.
DWORD Prepare(const OpenRequest& request, const HostPath& path, const Descriptor& file) {
  if (!ClaimSharing(file.get(), request.uses(), request.share)) return ERROR_SHARING_VIOLATION;
  if (path.exists() && request.truncates() && ftruncate(file.get(), 0) != 0) {
    return ErrorFromErrno();
  }
  const bool fresh = !path.exists() || request.disposition == CREATE_ALWAYS;
  if (!fresh || !(request.flags & (kConcealed | FILE_ATTRIBUTE_READONLY))) return ERROR_SUCCESS;
  return StoreAttributes(path.text, request.flags);
}

template <class Action>
BOOL WithFile(HANDLE handle, Action action) {
  const auto file = FindHandle<File>(handle);
  return Report(file ? action(*file) : ERROR_INVALID_HANDLE);
}

template <class Action>
BOOL WithFile(HANDLE handle, DWORD rights, Call call, Action action) {
  return WithFile(handle, [&](File& file) {
    const DWORD error = file.Permit(rights, call);
    return error ? error : action(file);
  });
}

// Zero and negative times mean "leave it".
timespec TimeToSet(const FILETIME* time) {
  return time && TicksOf(*time) > 0 ? ToHostTime(*time) : kUnchanged;
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*,
                   DWORD disposition, DWORD flags_and_attributes, HANDLE) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  const OpenRequest request{String(ViewOf(path)), access, share, disposition, flags_and_attributes};
  const HostPath host = ResolveFor(Call::kOpenFile, request.path);
  Descriptor file;
  DWORD error = OpenDescriptor(request, host, file);
  if (!error) error = Prepare(request, host, file);
  if (error) return Fail(error, INVALID_HANDLE_VALUE);
  SetLastError(host.exists() && request.creates() ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return AddHandle(std::make_shared<File>(request, host.text, std::move(file)));
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* bytes_read, std::nullptr_t) {
  size_t done = 0;
  const BOOL result = WithFile(file, GENERIC_READ, Call::kReadFile, [&](File& source) {
    return ReadFully(source.number(), buffer, bytes, done);
  });
  *bytes_read = static_cast<DWORD>(done);
  return result;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* bytes_written, std::nullptr_t) {
  size_t done = 0;
  const BOOL result = WithFile(file, GENERIC_WRITE, Call::kWriteFile,
                               [&](File& target) { return target.Write(buffer, bytes, done); });
  *bytes_written = static_cast<DWORD>(done);
  return result;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD origin) {
  static_assert(FILE_BEGIN == SEEK_SET && FILE_CURRENT == SEEK_CUR && FILE_END == SEEK_END);
  if (origin > FILE_END) return Fail(ERROR_INVALID_PARAMETER);
  return WithFile(file, [&](File& target) -> DWORD {
    const off_t reached = lseek(target.number(), distance.QuadPart, static_cast<int>(origin));
    if (reached < 0) return distance.QuadPart < 0 ? ERROR_NEGATIVE_SEEK : ErrorFromErrno();
    if (position) position->QuadPart = reached;
    return ERROR_SUCCESS;
  });
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  return WithFile(file, [&](File& source) {
    if (const DWORD error = source.Permit(Call::kExamineFile)) return error;
    size->QuadPart = source.size();
    return ErrorOf(size->QuadPart);
  });
}

BOOL SetEndOfFile(HANDLE file) {
  return WithFile(file, GENERIC_WRITE, Call::kWriteFile,
                  [](File& target) { return target.EndHere(); });
}

BOOL FlushFileBuffers(HANDLE file) {
  return WithFile(file, GENERIC_WRITE, Call::kFlushFile,
                  [](File& target) { return ErrorOf(fsync(target.number())); });
}

BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!WithFile(file, [&](File& source) { return source.Examine(data); })) return FALSE;
  if (created) *created = data.ftCreationTime;
  if (accessed) *accessed = data.ftLastAccessTime;
  if (written) *written = data.ftLastWriteTime;
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  return WithFile(file, [&](File& source) {
    if (const DWORD error = source.Permit(Call::kExamineFile)) return error;
    FileIndex index;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (const DWORD error = source.Examine(data, &index)) return error;
    *information = {.dwFileAttributes = data.dwFileAttributes,
                    .ftCreationTime = data.ftCreationTime,
                    .ftLastAccessTime = data.ftLastAccessTime,
                    .ftLastWriteTime = data.ftLastWriteTime,
                    .dwVolumeSerialNumber = static_cast<DWORD>(index.volume),
                    .nFileSizeHigh = data.nFileSizeHigh,
                    .nFileSizeLow = data.nFileSizeLow,
                    .nNumberOfLinks = index.links,
                    .nFileIndexHigh = static_cast<DWORD>(index.index >> 32),
                    .nFileIndexLow = static_cast<DWORD>(index.index)};
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* accessed, const FILETIME* written) {
  return WithFile(
      file, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, Call::kSetFileTime,
      [&](File& target) { return target.SetTimes(TimeToSet(accessed), TimeToSet(written)); });
}
