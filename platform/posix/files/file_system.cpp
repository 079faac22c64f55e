// The calls that make, copy, move and remove files and folders by name.

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/owners.h"
#include "platform/posix/errors.h"
#include "platform/posix/files/anchors.h"
#include "platform/posix/files/attributes.h"
#include "platform/posix/files/path.h"
#include "platform/posix/files/sharing.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

constexpr DWORD kCopyBlockSize = 128 * 1024;

// Removes a link itself and not its target. Callers check beforehand whether the file may go.
int Unlink(const std::string& path) {
  const AtPath at = At(path);
  return unlinkat(at.folder, at.name, 0);
}

// Why the file cannot be deleted or replaced, if there is a reason.
DWORD CheckRemovable(const std::string& path) {
  // A path that cannot be examined has attributes of zero and passes this test.
  if (AttributesOf(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
    return ERROR_ACCESS_DENIED;
  }
  return MayDelete(path) ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION;
}

DWORD CopyContents(HANDLE source, HANDLE target) {
  const auto block = std::make_unique_for_overwrite<BYTE[]>(kCopyBlockSize);
  // A block that comes back short ends the loop. A file of 300,000 bytes takes blocks of 131,072,
  // 131,072 and 37,856; one of exactly 131,072 takes a second, empty read.
  for (DWORD size = kCopyBlockSize, written; size == kCopyBlockSize;) {
    if (!ReadFile(source, block.get(), kCopyBlockSize, &size, nullptr) ||
        !WriteFile(target, block.get(), size, &written, nullptr)) {
      return GetLastError();
    }
  }
  FILETIME time;
  // The write time is set after the last write, which would otherwise replace it with the present.
  const bool dated =
      GetFileTime(source, nullptr, nullptr, &time) && SetFileTime(target, nullptr, nullptr, &time);
  return dated ? ERROR_SUCCESS : GetLastError();
}

DWORD Copy(const WCHAR* source, const WCHAR* target, DWORD disposition) {
  // Others may go on reading or delete the source during the copy, but the target is shared with
  // nobody until it is complete.
  const UniqueHandle from(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION copied;
  if (!from || !GetFileInformationByHandle(from.get(), &copied)) return GetLastError();
  const UniqueHandle to(CreateFileW(target, GENERIC_WRITE, 0, nullptr, disposition,
                                    copied.dwFileAttributes, nullptr));
  if (!to) return GetLastError();
  const DWORD error = CopyContents(from.get(), to.get());
  // A copy that failed midway leaves no partial target behind.
  if (error) Unlink(Resolve(target).text);
  return error;
}

DWORD Rename(const std::string& from, const std::string& to, bool replace) {
  const AtPath source = At(from);
  const AtPath target = At(to);
  if (!replace) {
    const int status =
        renameat2(source.folder, source.name, target.folder, target.name, RENAME_NOREPLACE);
    // EINVAL is the answer of a file system that does not know RENAME_NOREPLACE, and leads to the
    // plain rename below. Any other result, such as EEXIST, is final.
    if (status == 0 || errno != EINVAL) return ErrorOf(status);  // Not every file system can.
  }
  return ErrorOf(renameat(source.folder, source.name, target.folder, target.name));
}

// A move onto itself changes the case of the name.
DWORD Respell(const std::string& path, StringView target) {
  while (target.ends_with('\\') || target.ends_with('/')) target.remove_suffix(1);
  // `path` has the name as it is on the disk, so the new spelling is taken from `target`:
  // /a/readme with a target ending in README becomes /a/README. Replacing is allowed because
  // renaming a file to its identical name then succeeds and does nothing, where RENAME_NOREPLACE
  // would refuse it.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return Rename(path, folder + ToUtf8(SplitPath(target).name), /*replace=*/true);
}

// The device and inode would also match two hard links with different names, so the last part of
// the path must agree as well. Links are not followed: a link and its target are different
// entries.
bool IsSameEntry(const std::string& a, const std::string& b) {
  struct stat first, second;
  const AtPath at_a = At(a);
  const AtPath at_b = At(b);
  return fstatat(at_a.folder, at_a.name, &first, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(at_b.folder, at_b.name, &second, AT_SYMLINK_NOFOLLOW) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
         a.substr(a.rfind('/') + 1) == b.substr(b.rfind('/') + 1);
}

// The order of the checks decides the error. The test for the same entry comes before the one for
// an existing target, or a change of case would fail with ERROR_ALREADY_EXISTS.
DWORD Move(const WCHAR* source, const WCHAR* target, DWORD flags) {
  const HostPath from = Resolve(ViewOf(source));
  const HostPath to = Resolve(ViewOf(target));
  if (!from.exists()) return from.error;
  if (!to.usable()) return to.error;
  if (!MayDelete(from.text)) return ERROR_SHARING_VIOLATION;
  if (to.exists() && IsSameEntry(from.text, to.text)) return Respell(from.text, target);

  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  if (to.exists() && !replace) return ERROR_ALREADY_EXISTS;
  if (to.exists() && CheckRemovable(to.text)) return ERROR_ACCESS_DENIED;
  const DWORD error = Rename(from.text, to.text, replace);
  if (error != ERROR_NOT_SAME_DEVICE || !(flags & MOVEFILE_COPY_ALLOWED)) return error;

  // A rename cannot cross file systems, so the contents are copied, and the source is removed only
  // once the copy has succeeded. CREATE_NEW keeps the promise not to replace a target that has
  // appeared meanwhile.
  const DWORD copy_error = Copy(source, target, replace ? CREATE_ALWAYS : CREATE_NEW);
  return copy_error ? copy_error : ErrorOf(Unlink(from.text));
}

String TempFilePath(StringView folder, StringView prefix, WORD number) {
  constexpr size_t kPrefixLength = 3;
  const bool separated = SplitPath(folder).name.empty();
  return Concat(folder, separated ? u"" : u"/", prefix.substr(0, kPrefixLength), ToHex(number),
                u".tmp");
}

// Zero on failure.
WORD CreateTempFile(StringView folder, StringView prefix) {
  // Starting from the process id makes it likely that processes begin at different numbers. The
  // counter is shared by all threads and wraps from 65,535 to 0, which is skipped because it
  // stands for failure.
  static std::atomic<WORD> last_number = static_cast<WORD>(getpid());
  for (unsigned attempt = 0; attempt <= UINT16_MAX; ++attempt) {
    const WORD number = ++last_number;
    if (number == 0) continue;
    // CREATE_NEW tests the name and claims it in one step, so two callers cannot both get it. Only
    // a name already taken is worth another attempt; any other error would come back for the next
    // number too.
    const UniqueHandle file(CreateFileW(TempFilePath(folder, prefix, number).c_str(), GENERIC_WRITE,
                                        0, nullptr, CREATE_NEW, 0, nullptr));
    if (file) return number;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return 0;
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

BOOL DeleteFileW(const WCHAR* path) {
  const HostPath file = ResolveFor(Call::kDeleteFile, ViewOf(path));
  const DWORD error = file.exists() ? CheckRemovable(file.text) : file.error;
  return Report(error ? error : ErrorOf(Unlink(file.text)));
}

BOOL CopyFileW(const WCHAR* source, const WCHAR* target, BOOL fail_if_exists) {
  const DWORD error = InjectedError(Call::kCopyFile, ViewOf(source), ViewOf(target));
  return Report(error ? error : Copy(source, target, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS));
}

BOOL MoveFileW(const WCHAR* source, const WCHAR* target) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused. Injected errors are left to
  // MoveFileExW, so that they are asked for once.
  return MoveFileExW(source, target, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(const WCHAR* source, const WCHAR* target, DWORD flags) {
  const DWORD error = InjectedError(Call::kMoveFile, ViewOf(source), ViewOf(target));
  return Report(error ? error : Move(source, target, flags));
}

BOOL CreateDirectoryW(const WCHAR* path, SECURITY_ATTRIBUTES*) {
  const HostPath folder = ResolveFor(Call::kCreateFolder, ViewOf(path));
  if (!folder.usable()) return Fail(folder.error);
  const AtPath at = At(folder.text);
  // An existing folder is not looked for here: mkdirat itself reports it. The process's umask
  // narrows the permissions.
  return Report(ErrorOf(mkdirat(at.folder, at.name, ACCESSPERMS)));
}

BOOL RemoveDirectoryW(const WCHAR* path) {
  const HostPath folder = ResolveFor(Call::kRemoveFolder, ViewOf(path));
  if (!folder.exists()) return Fail(folder.error);
  const DWORD attributes = AttributesOf(folder.text);
  // Attributes follow a link, so a link to a folder passes as a folder here.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_DIRECTORY);
  if (attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  return Report(ErrorOf(remove(folder.text.c_str())));  // Of a link, the link alone.
}

UINT GetTempFileNameW(const WCHAR* folder, const WCHAR* prefix, UINT unique, WCHAR* path) {
  constexpr size_t kLongestName = 14;
  if (ViewOf(folder).size() > MAX_PATH - kLongestName) return Fail(ERROR_BUFFER_OVERFLOW);
  if (!IsFolder(Resolve(ViewOf(folder)).text)) return Fail(ERROR_DIRECTORY);
  // Only the low 16 bits count: 0x12345 becomes 0x2345, and 0x10000 counts as zero. With zero a
  // file is created under a free number; otherwise the name is merely composed, and no file is
  // made or looked for.
  auto number = static_cast<WORD>(unique);
  if (number == 0) number = CreateTempFile(folder, ViewOf(prefix));
  if (number != 0) CopyOut(TempFilePath(folder, ViewOf(prefix), number), path, MAX_PATH);
  return number;
}
