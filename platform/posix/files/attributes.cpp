/*
 * Translates between Windows file attributes and what the host keeps: mode bits, time stamps and
 * one extended attribute of a single byte. Reading goes through statx, then the extended attribute
 * where the mode says there may be one, and Fill puts the answer together. Writing goes through
 * StoreAttributes, which must keep the extended attribute and the marking bit in step, since a
 * file without the bit is described without looking at the attribute.
 */
#include "platform/posix/files/attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/posix/errors.h"
#include "platform/posix/file_time.h"
#include "platform/posix/files/anchors.h"
#include "platform/posix/files/path.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

constexpr char kExtendedName[] = "user.qvapi.attributes";
constexpr mode_t kWritable = S_IWUSR | S_IWGRP | S_IWOTH;

// A file that carries the extended attribute also carries this bit, which the host ignores on a
// file, so that describing one of the many files without it takes no second call. A folder's
// attribute is always read.
constexpr mode_t kMarked = S_ISVTX;

bool MayCarryExtended(mode_t mode) { return S_ISDIR(mode) || (mode & kMarked); }

// Keeps just the bits that the mode cannot express. Hidden, read-only and archive together (0x23)
// leave 0x02 for a file, whose read-only state is in its mode, but 0x03 for a folder.
BYTE ExtendedPart(DWORD attributes, mode_t mode) {
  return attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       (S_ISDIR(mode) ? FILE_ATTRIBUTE_READONLY : 0));
}

// The result of getxattr is not needed: when there is no attribute, or it cannot be read, `stored`
// stays zero, which means no extra attributes.
BYTE ReadExtended(const std::string& path, mode_t mode) {
  BYTE stored = 0;
  getxattr(path.c_str(), kExtendedName, &stored, sizeof stored);
  return ExtendedPart(stored, mode);
}

// Newer hosts read an extended attribute relative to an open folder; older ones walk the path.
BYTE ReadExtendedIn(int folder, const char* name, const std::string& path, mode_t mode) {
  constexpr long kGetXattrAt = 464;
  static std::atomic<bool> has_call = true;
  struct {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
  } arguments = {};
  BYTE stored = 0;
  arguments.value = reinterpret_cast<uintptr_t>(&stored);
  arguments.size = sizeof stored;
  // ENOSYS alone means that the host lacks the call, and is remembered for the whole process. Any
  // other failure is an answer, with `stored` still zero, and asking again by path would gain
  // nothing.
  if (has_call &&
      (syscall(kGetXattrAt, folder, name, 0, kExtendedName, &arguments, sizeof arguments) >= 0 ||
       errno != ENOSYS)) {
    return ExtendedPart(stored, mode);
  }
  has_call = false;
  return ReadExtended(path, mode);
}

// `mode` follows the wanted mode even if chmod fails, and an unchanged mode costs no call. The
// mask takes off the file type, which `mode` still carries for the callers' S_ISDIR tests.
DWORD ChangeMode(const std::string& path, mode_t& mode, mode_t wanted) {
  if (std::exchange(mode, wanted) == wanted) return ERROR_SUCCESS;
  return ErrorOf(chmod(path.c_str(), wanted & ALLPERMS));
}

FILETIME FromStamp(statx_timestamp stamp) { return FromHostTime({stamp.tv_sec, stamp.tv_nsec}); }

bool Examine(int folder, const char* name, int flags, struct statx& status) {
  return statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME, &status) == 0;
}

}  // namespace

DWORD Describe(const std::string& host_path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  const AtPath at = At(host_path);
  return DescribeIn(at.folder, at.name, host_path, data);
}

namespace {

void Fill(const struct statx& status, DWORD attributes, bool is_link,
          WIN32_FILE_ATTRIBUTE_DATA& data) {
  uint64_t size = 0;
  if (S_ISDIR(status.stx_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attributes |=
        FILE_ATTRIBUTE_ARCHIVE | (status.stx_mode & S_IWUSR ? 0 : FILE_ATTRIBUTE_READONLY);
    size = status.stx_size;
  }
  if (is_link) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  // Not every file system records a birth time, so the mask is asked and the write time stands in.
  // The size is split in two: 5 GiB gives a high part of 1 and a low part of 1,073,741,824.
  data = {attributes,
          FromStamp(status.stx_mask & STATX_BTIME ? status.stx_btime : status.stx_mtime),
          FromStamp(status.stx_atime),
          FromStamp(status.stx_mtime),
          static_cast<DWORD>(size >> 32),
          static_cast<DWORD>(size)};
}

}  // namespace

DWORD DescribeIn(int folder, const char* name, const std::string& host_path,
                 WIN32_FILE_ATTRIBUTE_DATA& data) {
  struct statx status = {};
  if (!Examine(folder, name, AT_SYMLINK_NOFOLLOW, status)) return ErrorFromErrno();
  const bool is_link = S_ISLNK(status.stx_mode);
  // A link is described by its target, with the reparse flag added by Fill. If the target cannot
  // be examined, the link's own status stays, so a dangling link is still found.
  if (struct statx target = {}; is_link && Examine(folder, name, 0, target)) status = target;

  DWORD attributes = 0;
  if (MayCarryExtended(status.stx_mode)) {
    attributes = folder == AT_FDCWD ? ReadExtended(host_path, status.stx_mode)
                                    : ReadExtendedIn(folder, name, host_path, status.stx_mode);
  }
  Fill(status, attributes, is_link, data);
  return ERROR_SUCCESS;
}

DWORD DescribeOpen(int file, WIN32_FILE_ATTRIBUTE_DATA& data, FileIndex* index) {
  struct statx status = {};
  if (!Examine(file, "", AT_EMPTY_PATH, status)) return ErrorFromErrno();
  if (index) {
    *index = {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino,
              status.stx_nlink};
  }
  BYTE stored = 0;
  if (MayCarryExtended(status.stx_mode)) fgetxattr(file, kExtendedName, &stored, sizeof stored);
  Fill(status, ExtendedPart(stored, status.stx_mode), /*is_link=*/false, data);
  return ERROR_SUCCESS;
}

// Describe writes `data` only on success, so the zeroes set here are the answer for a failure.
DWORD AttributesOf(const std::string& host_path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  Describe(host_path, data);
  return data.dwFileAttributes;
}

// For a file of mode 0644, hidden and read-only stores 0x02 in the extended attribute and ends
// with mode 01444. Links are followed, so the target is what changes.
DWORD StoreAttributes(const std::string& host_path, DWORD attributes) {
  struct stat status;
  const AtPath at = At(host_path);
  if (fstatat(at.folder, at.name, &status, 0) != 0) return ErrorFromErrno();
  const mode_t old_mode = status.st_mode;
  mode_t mode = old_mode;

  const BYTE extended = ExtendedPart(attributes, mode);
  if (extended != ReadExtended(host_path, mode)) {
    // Only who may write a file may change its extended attributes.
    if (const DWORD error = ChangeMode(host_path, mode, mode | S_IWUSR)) return error;
    // A file system without extended attributes is no failure: the mode can still be set. After
    // any other error the write permission that may have been lent above is taken back.
    if (setxattr(host_path.c_str(), kExtendedName, &extended, sizeof extended, 0) != 0 &&
        errno != ENOTSUP) {
      const DWORD error = ErrorFromErrno();
      ChangeMode(host_path, mode, old_mode);
      return error;
    }
  }
  // A folder's read-only state is in the extended attribute, so its mode goes back to what it was.
  if (S_ISDIR(mode)) return ChangeMode(host_path, mode, old_mode);
  const mode_t marked = extended != 0 ? mode | kMarked : mode & ~kMarked;
  // Read-only takes away everybody's write permission; clearing it gives permission back to the
  // owner and leaves the group's and others' bits as they are.
  return ChangeMode(host_path, mode,
                    attributes & FILE_ATTRIBUTE_READONLY ? marked & ~kWritable : marked | S_IWUSR);
}

}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

BOOL GetFileAttributesExW(const WCHAR* path, GET_FILEEX_INFO_LEVELS, void* attribute_data) {
  auto& data = *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(attribute_data);
  if (const DWORD error = InjectedError(Call::kGetAttributes, ViewOf(path))) return Fail(error);
  // The path as written is tried first, which spares resolving it when it already leads somewhere.
  // The error reported in the end comes from the resolved path.
  if (Describe(AsWritten(ViewOf(path)), data) == ERROR_SUCCESS) return TRUE;
  const HostPath file = Resolve(ViewOf(path));
  return file.exists() ? Report(Describe(file.text, data)) : Fail(file.error);
}

DWORD GetFileAttributesW(const WCHAR* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(path, GetFileExInfoStandard, &data) ? data.dwFileAttributes
                                                                  : INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributesW(const WCHAR* path, DWORD attributes) {
  const HostPath file = ResolveFor(Call::kSetAttributes, ViewOf(path));
  return Report(file.exists() ? StoreAttributes(file.text, attributes) : file.error);
}
