#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "platform/posix/errors.h"
#include "platform/posix/files/attributes.h"
#include "platform/posix/files/path.h"
#include "platform/posix/handles.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

bool MatchesWildcards(StringView pattern, StringView name) {
  size_t in_pattern = 0;
  size_t in_name = 0;
  std::optional<std::pair<size_t, size_t>> after_star;  // Where to try again, one unit further.
  while (in_name < name.size()) {
    const WCHAR wanted = in_pattern < pattern.size() ? pattern[in_pattern] : 0;
    if (wanted == '*') {
      after_star = {++in_pattern, in_name};
    } else if (wanted == '?' || wanted == name[in_name]) {
      ++in_pattern;
      ++in_name;
    } else if (after_star) {
      in_pattern = after_star->first;
      in_name = ++after_star->second;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of('*', in_pattern) == StringView::npos;
}

// A final ".*" also matches a name without an extension.
bool Matches(StringView pattern, StringView name) {
  return MatchesWildcards(pattern, name) ||
         (pattern.ends_with(u".*") &&
          MatchesWildcards(pattern.substr(0, pattern.size() - 2), name));
}

// The names are fixed when the find begins, and come in the order of NTFS.
class Find final : public Object {
 public:
  ~Find() override {
    if (folder_handle_ >= 0) close(folder_handle_);
  }

  DWORD Begin(StringView path) {
    const auto [folder, pattern] = SplitPath(path);
    const HostPath host = ResolveFor(Call::kFind, folder.empty() ? u"." : folder);
    if (host.error == ERROR_FILE_NOT_FOUND && host.usable()) return ERROR_PATH_NOT_FOUND;
    if (!host.exists()) return host.error;
    folder_ = host.text + '/';
    if (pattern.empty()) return ERROR_FILE_NOT_FOUND;
    return pattern.find_first_of(u"*?") == StringView::npos ? AddOne(path) : AddMatches(pattern);
  }

  DWORD Next(WIN32_FIND_DATAW& found) {
    while (!entries_.empty()) {
      const std::string name = std::move(entries_.front().name);
      const String wide = std::move(entries_.front().wide);
      entries_.pop_front();
      const std::string path = folder_ + name;
      const DWORD error = folder_handle_ >= 0 ? DescribeIn(folder_handle_, name, path, found)
                                              : Describe(path, found);
      if (error == ERROR_FILE_NOT_FOUND) continue;  // Removed since.
      if (const auto lagging = LaggingWriteTime(path)) found.ftLastWriteTime = *lagging;
      found.dwReserved0 =
          found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? IO_REPARSE_TAG_SYMLINK : 0;
      CopyOut(wide.empty() ? FromUtf8(name) : wide, found.cFileName, MAX_PATH);
      return error;
    }
    return ERROR_NO_MORE_FILES;
  }

 private:
  struct Entry {
    bool is_ordinary;  // "." and ".." come first.
    String capitals;
    std::string name;
    String wide;  // The name, where it was needed before.

    // NOLINTNEXTLINE(modernize-use-nullptr): the check takes the implied "< 0" for a pointer test.
    auto operator<=>(const Entry&) const = default;
  };

  static String ToUpper(String text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
  }

  DWORD AddOne(StringView path) {
    const HostPath file = Resolve(path);
    if (file.exists()) entries_.push_back({.name = file.text.substr(file.text.rfind('/') + 1)});
    return file.error;
  }

  DWORD AddMatches(StringView pattern) {
    const auto names = ListFolder(folder_);
    if (!names) return ErrorFromErrno();
    folder_handle_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const String wanted = ToUpper(String(pattern));
    for (const std::string& name : *names) {
      String wide = FromUtf8(name);
      Entry entry{name != "." && name != "..", ToUpper(wide), name, std::move(wide)};
      if (Matches(wanted, entry.capitals)) entries_.push_back(std::move(entry));
    }
    std::ranges::sort(entries_);
    return ERROR_SUCCESS;
  }

  std::string folder_;
  int folder_handle_ = -1;  // Where there is one, entries are described from it.
  std::deque<Entry> entries_;
};

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found) {
  const auto find = std::make_shared<Find>();
  DWORD error = find->Begin(ViewOf(pattern));
  if (!error) error = find->Next(*found);
  if (error == ERROR_NO_MORE_FILES) error = ERROR_FILE_NOT_FOUND;
  return error ? Fail(error, INVALID_HANDLE_VALUE) : AddHandle(find);
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found) {
  const auto object = FindHandle<Find>(find);
  return Report(object ? object->Next(*found) : ERROR_INVALID_HANDLE);
}

BOOL FindClose(HANDLE find) {
  return FindHandle<Find>(find) ? CloseHandle(find) : Fail(ERROR_INVALID_HANDLE);
}
