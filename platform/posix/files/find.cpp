/*
 * Lists the files that match a pattern, behind the Windows find calls. Begin splits the path,
 * reads the whole folder once, and keeps the matching names in sorted order; each Next then
 * describes one entry as it is at that moment. A find therefore shows no names added later, and
 * skips those removed meanwhile. Its handle owns the list, the position in it and the folder's
 * descriptor.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <compare>
#include <string_view>
#include <vector>

#include "platform/posix/errors.h"
#include "platform/posix/files/attributes.h"
#include "platform/posix/files/path.h"
#include "platform/posix/handles.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

// Both texts must already be in the same case. On a mismatch the last star takes one more unit and
// matching resumes behind it; earlier stars need no second try. With A*B and AXBB, the star first
// takes nothing, then X, then XB, after which the final B matches.
bool MatchesWildcards(StringView pattern, StringView name) {
  size_t in_pattern = 0;
  size_t in_name = 0;
  std::optional<std::pair<size_t, size_t>> after_star;  // Where to try again, one unit further.
  while (in_name < name.size()) {
    // Zero stands for a pattern that is used up. No file name contains it, so it leads to another
    // try or to failure.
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
  // Stars left over match nothing, so A* accepts A.
  return pattern.find_first_not_of('*', in_pattern) == StringView::npos;
}

// A final ".*" also matches a name without an extension.
bool Matches(StringView pattern, StringView name) {
  // README.* accepts README by the second test, which drops the last two units of the pattern.
  return MatchesWildcards(pattern, name) ||
         (pattern.ends_with(u".*") &&
          MatchesWildcards(pattern.substr(0, pattern.size() - 2), name));
}

bool IsAscii(std::string_view name) {
  return std::ranges::all_of(name,
                             [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// An ASCII name, the most common kind by far, needs no conversion.
void Widen(std::string_view name, String& wide) {
  if (IsAscii(name)) {
    wide.resize(name.size());  // Assigning the bytes would make a text of them first.
    std::copy(name.begin(), name.end(), wide.begin());
  } else {
    wide = FromUtf8(name);
  }
}

// With the rule for a final ".*", *.* accepts names without a dot too, so neither pattern needs a
// comparison.
bool MatchesAll(StringView pattern) { return pattern == u"*" || pattern == u"*.*"; }

// The names are fixed when the find begins, and come in the order of NTFS. They lie end to end in
// two texts, so that a large folder costs no allocation per name; the capitals are spelled with
// each unit's high byte first, so that comparing their bytes orders them as their units.
class Find final : public Object {
 public:
  ~Find() override {
    if (folder_handle_ >= 0) close(folder_handle_);
  }

  DWORD Begin(StringView path) {
    const auto [folder, pattern] = SplitPath(path);
    const HostPath host = ResolveFor(Call::kFind, folder.empty() ? u"." : folder);
    // The name that was not found is the folder to be searched, not a file in it, hence the other
    // error.
    if (host.error == ERROR_FILE_NOT_FOUND && host.usable()) return ERROR_PATH_NOT_FOUND;
    if (!host.exists()) return host.error;
    folder_ = host.text + '/';
    if (pattern.empty()) return ERROR_FILE_NOT_FOUND;
    return pattern.find_first_of(u"*?") == StringView::npos ? AddOne(path) : AddMatches(pattern);
  }

  DWORD Next(WIN32_FIND_DATAW& found) {
    // The position moves on before the entry is described, so an entry that fails is not met again
    // by the next call.
    while (next_ < entries_.size()) {
      const Entry& entry = entries_[next_++];
      name_.assign(NameOf(entry));
      path_.assign(folder_).append(name_);
      const DWORD error = folder_handle_ >= 0
                              ? DescribeIn(folder_handle_, name_.c_str(), path_, found)
                              : Describe(path_, found);
      if (error == ERROR_FILE_NOT_FOUND) continue;  // Removed since.
      if (const auto lagging = LaggingWriteTime(path_)) found.ftLastWriteTime = *lagging;
      found.dwReserved0 =
          found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? IO_REPARSE_TAG_SYMLINK : 0;
      Widen(name_, wide_);
      CopyOut(wide_, found.cFileName, MAX_PATH);
      return error;
    }
    return ERROR_NO_MORE_FILES;
  }

 private:
  // A place in a text by offset, because a pointer or view would dangle when the text grows and
  // moves. The 32 bits limit each of the two texts to 4 GiB.
  struct Span {
    uint32_t at;
    uint32_t size;
  };
  struct Entry {
    bool is_ordinary;  // "." and ".." come first.
    Span capitals;
    Span name;
  };

  std::string_view NameOf(const Entry& entry) const {
    return std::string_view(names_).substr(entry.name.at, entry.name.size);
  }
  std::string_view CapitalsOf(const Entry& entry) const {
    return std::string_view(capitals_).substr(entry.capitals.at, entry.capitals.size);
  }

  // Comparing capitals puts a_b after aab, since the underscore follows the capital letters but
  // precedes the small ones. Names that differ only in case, which the host allows side by side,
  // are ordered by their bytes, so the order does not depend on how the folder was read.
  bool Precedes(const Entry& a, const Entry& b) const {
    if (a.is_ordinary != b.is_ordinary) return b.is_ordinary;
    if (const auto order = CapitalsOf(a) <=> CapitalsOf(b); std::is_neq(order))
      return std::is_lt(order);
    return NameOf(a) < NameOf(b);
  }

  static Span Append(std::string_view text, std::string& texts) {
    const Span span{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(text.size())};
    texts.append(text);
    return span;
  }

  // The same capitals as CharUpperBuffW gives.
  Span AppendCapitals(std::string_view name, String& wide) {
    // The capitals are also left in `wide`, where AddMatches compares them with the pattern.
    const auto at = static_cast<uint32_t>(capitals_.size());
    if (IsAscii(name)) {
      wide.resize(name.size());
      std::transform(name.begin(), name.end(), wide.begin(), [](char byte) {
        return static_cast<WCHAR>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
      });
    } else {
      wide = FromUtf8(name);
      CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    capitals_.resize(at + 2 * wide.size());
    char* spelled = capitals_.data() + at;
    // U+0100 is spelled 01 00 and A is 00 41, so A comes first. With the low byte first they would
    // be 00 01 and 41 00, the wrong way round.
    for (const WCHAR unit : wide) {
      *spelled++ = static_cast<char>(unit >> 8);
      *spelled++ = static_cast<char>(unit);
    }
    return {at, static_cast<uint32_t>(capitals_.size() - at)};
  }

  DWORD AddOne(StringView path) {
    const HostPath file = Resolve(path);
    if (file.exists()) {
      // The name is taken from the resolved path, so the caller sees the spelling on the disk. A
      // single entry is not sorted and needs no capitals.
      entries_.push_back({.name = Append(file.text.substr(file.text.rfind('/') + 1), names_)});
    }
    return file.error;
  }

  DWORD AddMatches(StringView pattern) {
    const auto names = ListFolder(folder_);
    if (!names) return ErrorFromErrno();
    // Failure is tolerated: the handle stays at -1, and Next describes the entries by their full
    // paths.
    folder_handle_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    String wanted(pattern);
    CharUpperBuffW(wanted.data(), static_cast<DWORD>(wanted.size()));
    const bool takes_all = MatchesAll(wanted);
    entries_.reserve(names->size());
    String capitals_of_name;
    for (const std::string& name : *names) {
      const Span capitals = AppendCapitals(name, capitals_of_name);
      Entry entry{name != "." && name != "..", capitals, {}};
      if (!takes_all && !Matches(wanted, capitals_of_name)) {
        // Takes back the capitals just appended, as the name is not kept. This works because they
        // are still the last in the text.
        capitals_.resize(capitals.at);
        continue;
      }
      entry.name = Append(name, names_);
      entries_.push_back(entry);
    }
    // The entries hold offsets, so sorting moves them and leaves both texts in place.
    std::sort(entries_.begin(), entries_.end(),
              [this](const Entry& a, const Entry& b) { return Precedes(a, b); });
    return ERROR_SUCCESS;
  }

  std::string folder_;
  int folder_handle_ = -1;  // Where there is one, entries are described from it.
  std::string names_;
  std::string capitals_;
  std::vector<Entry> entries_;
  size_t next_ = 0;
  std::string name_;  // Of the entry being described, and its path.
  std::string path_;
  String wide_;
};

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found) {
  const auto find = std::make_shared<Find>();
  DWORD error = find->Begin(ViewOf(pattern));
  if (!error) error = find->Next(*found);
  // A pattern without matches is an error of its own on the first call; later calls report the end
  // of the list. On failure no handle is made, and the find goes away with its descriptor.
  if (error == ERROR_NO_MORE_FILES) error = ERROR_FILE_NOT_FOUND;
  return error ? Fail(error, INVALID_HANDLE_VALUE) : AddHandle(find);
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found) {
  const auto object = FindHandle<Find>(find);
  return Report(object ? object->Next(*found) : ERROR_INVALID_HANDLE);
}

BOOL FindClose(HANDLE find) {
  // Looking the handle up as a Find first keeps this call from closing a handle of another kind.
  return FindHandle<Find>(find) ? CloseHandle(find) : Fail(ERROR_INVALID_HANDLE);
}
