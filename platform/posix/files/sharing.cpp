#include "platform/posix/files/sharing.h"

#include <fcntl.h>

#include <mutex>

#include "platform/posix/files/anchors.h"
#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

// Each kind has a byte far beyond any data that marks its use and one that marks its refusal. The
// order keeps the marks of the most common claims in one range: reading while letting others read,
// and writing while letting nobody in.
enum Mark : off_t {
  kUsesRead,
  kForbidsWrite,
  kForbidsRead,
  kForbidsDelete,
  kUsesWrite,
  kUsesDelete,
  kMarkCount
};
constexpr off_t kFirstMark = off_t{1} << 62;
constexpr off_t kToTheEnd = 0;

struct Kind {
  DWORD bit;
  Mark uses;
  Mark forbids;
};
constexpr Kind kKinds[] = {{FILE_SHARE_READ, kUsesRead, kForbidsRead},
                           {FILE_SHARE_WRITE, kUsesWrite, kForbidsWrite},
                           {FILE_SHARE_DELETE, kUsesDelete, kForbidsDelete}};

// Two claims at the same moment would each see the other's marks, and both fail.
constinit std::mutex g_claim_mutex;

// Errors are ignored: a file system without locks has no share modes.
short Lock(int file, int command, short type, off_t first_mark, off_t count) {
  struct flock range = {
      .l_type = type, .l_whence = SEEK_SET, .l_start = kFirstMark + first_mark, .l_len = count};
  return fcntl(file, command, &range) == 0 ? range.l_type : F_UNLCK;
}

bool IsHeldByAnother(int file, off_t first_mark, off_t count) {
  return Lock(file, F_OFD_GETLK, F_WRLCK, first_mark, count) != F_UNLCK;
}

}  // namespace

// Every mark is set before any is tested, so that of two claims at once each sees the other's.
bool ClaimSharing(int file, DWORD uses, DWORD shares) {
  if (uses == 0) return true;  // Access to the attributes alone is not subject to sharing.
  bool mine[kMarkCount] = {};
  bool opposed[kMarkCount] = {};
  for (const Kind& kind : kKinds) {
    if (uses & kind.bit) mine[kind.uses] = opposed[kind.forbids] = true;
    if (!(shares & kind.bit)) mine[kind.forbids] = opposed[kind.uses] = true;
  }
  const std::lock_guard lock(g_claim_mutex);
  for (off_t start = 0, end; start < kMarkCount; start = end + 1) {
    for (end = start; end < kMarkCount && mine[end];) ++end;
    if (end > start) Lock(file, F_OFD_SETLK, F_RDLCK, start, end - start);
  }
  // A file that nobody else has open, the common case, is settled by one look at all the marks.
  if (!IsHeldByAnother(file, 0, kMarkCount)) return true;
  for (off_t mark = 0; mark < kMarkCount; ++mark) {
    if (opposed[mark] && IsHeldByAnother(file, mark, 1)) {
      ReleaseSharing(file);
      return false;
    }
  }
  return true;
}

void ReleaseSharing(int file) { Lock(file, F_OFD_SETLK, F_UNLCK, 0, kToTheEnd); }

bool MayDelete(const std::string& host_path) {
  const AtPath at = At(host_path);
  const Descriptor file(openat(at.folder, at.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return !file || ClaimSharing(file.get(), FILE_SHARE_DELETE, kShareAll);
}

}  // namespace qvapi::posix
