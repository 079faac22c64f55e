#include "platform/posix/files/sharing.h"

#include <fcntl.h>

#include <mutex>

#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

// The byte for a FILE_SHARE_ bit lies that far behind one of these.
constexpr off_t kUsedMarks = off_t{1} << 62;
constexpr off_t kForbiddenMarks = kUsedMarks + kShareAll + 1;
constexpr off_t kToTheEnd = 0;

// Two claims at the same moment would each see the other's marks, and both fail.
constinit std::mutex g_claim_mutex;

// Errors are ignored: a file system without locks has no share modes.
short Lock(int file, int command, short type, off_t start, off_t length) {
  struct flock range = {.l_type = type, .l_whence = SEEK_SET, .l_start = start, .l_len = length};
  return fcntl(file, command, &range) == 0 ? range.l_type : F_UNLCK;
}

bool MarkUnlessOpposed(int file, off_t mark, off_t opposite) {
  Lock(file, F_OFD_SETLK, F_RDLCK, mark, 1);
  return Lock(file, F_OFD_GETLK, F_WRLCK, opposite, 1) == F_UNLCK;
}

}  // namespace

bool ClaimSharing(int file, DWORD uses, DWORD shares) {
  if (uses == 0) return true;  // Access to the attributes alone is not subject to sharing.
  const std::lock_guard lock(g_claim_mutex);
  for (const DWORD kind : {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE}) {
    const off_t used = kUsedMarks + kind;
    const off_t forbidden = kForbiddenMarks + kind;
    if (((uses & kind) && !MarkUnlessOpposed(file, used, forbidden)) ||
        (!(shares & kind) && !MarkUnlessOpposed(file, forbidden, used))) {
      ReleaseSharing(file);
      return false;
    }
  }
  return true;
}

void ReleaseSharing(int file) { Lock(file, F_OFD_SETLK, F_UNLCK, kUsedMarks, kToTheEnd); }

bool MayDelete(const std::string& host_path) {
  const Descriptor file(open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return !file || ClaimSharing(file.get(), FILE_SHARE_DELETE, kShareAll);
}

}  // namespace qvapi::posix
