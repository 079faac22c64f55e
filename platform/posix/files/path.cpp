#include "platform/posix/files/path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/posix/errors.h"
#include "platform/posix/files/anchors.h"
#include "platform/posix/files/name_index.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

constexpr StringView kLongPathPrefix = u"\\\\?\\";

// Files that the host has under other names can be used, but we make none.
bool IsValidOnWindows(std::string_view name) {
  return std::ranges::none_of(name, [](unsigned char byte) {
    return byte < ' ' || std::string_view("<>\"|?*").find(byte) != std::string_view::npos;
  });
}

HostPath Look(std::string path) {
  struct stat status;
  const AtPath at = At(path);
  const DWORD error = ErrorOf(fstatat(at.folder, at.name, &status, AT_SYMLINK_NOFOLLOW));
  return {std::move(path), error};
}

HostPath LookInAnyCase(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  HostPath as_written = Look(path);
  if (as_written.error != ERROR_FILE_NOT_FOUND) return as_written;

  const size_t name_start = path.rfind('/') + 1;
  const std::string name = path.substr(name_start);
  HostPath folder = LookInAnyCase(name_start == 0 ? "." : path.substr(0, name_start));
  if (folder.error == ERROR_FILE_NOT_FOUND) return {path, ERROR_PATH_NOT_FOUND};
  if (!folder.exists()) return {path, folder.error};

  if (!folder.text.ends_with('/')) folder.text += '/';
  // A folder found as written has been looked in already.
  const bool looked = path.compare(0, name_start, folder.text) == 0;
  HostPath found = looked ? std::move(as_written) : Look(folder.text + name);
  if (found.error != ERROR_FILE_NOT_FOUND) return found;
  if (const auto spelling = FindNameInAnyCase(folder.text, name)) {
    return Look(folder.text + *spelling);
  }
  if (!IsValidOnWindows(name)) found.error = ERROR_INVALID_NAME;
  return found;
}

}  // namespace

std::string PlainSpelling(StringView path) {
  if (path.starts_with(kLongPathPrefix)) path.remove_prefix(kLongPathPrefix.size());
  std::string text = ToUtf8(path);
  std::ranges::replace(text, '\\', '/');
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

std::string AsWritten(StringView path) { return ThroughAnchor(PlainSpelling(path)); }

HostPath Resolve(StringView path) {
  std::string text = AsWritten(path);
  if (text.empty()) return {"", ERROR_PATH_NOT_FOUND};
  return LookInAnyCase(std::move(text));
}

HostPath ResolveByName(StringView path) {
  std::string text = PlainSpelling(path);
  if (text.empty()) return {"", ERROR_PATH_NOT_FOUND};
  return LookInAnyCase(std::move(text));
}

HostPath ResolveFor(Call call, StringView path) {
  const DWORD error = InjectedError(call, path);
  return error ? HostPath{"", error} : Resolve(path);
}

PathParts SplitPath(StringView path) {
  const size_t name_start = path.find_last_of(u"\\/") + 1;
  return {path.substr(0, name_start), path.substr(name_start)};
}

}  // namespace qvapi::posix
