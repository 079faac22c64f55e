#include "platform/posix/errors.h"

#include <cerrno>

namespace qvapi::posix {
namespace {

struct ErrorMapping {
  int host;
  DWORD win32;
};

constexpr ErrorMapping kErrors[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EINVAL, ERROR_INVALID_PARAMETER},
};

thread_local constinit DWORD t_last_error = ERROR_SUCCESS;

}  // namespace

DWORD ErrorFromErrno() {
  for (const auto& [host, win32] : kErrors) {
    if (host == errno) return win32;
  }
  return ERROR_GEN_FAILURE;
}

}  // namespace qvapi::posix

DWORD GetLastError() { return qvapi::posix::t_last_error; }

void SetLastError(DWORD error) { qvapi::posix::t_last_error = error; }
