#include "platform/posix/files/name_index.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/posix/files/anchors.h"
#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

constexpr size_t kLargeFolder = 16;  // Fewer names are cheaper to read again than to follow.
constexpr size_t kMaxFollowedFolders = 256;
constexpr uint32_t kNameAdded = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kNameRemoved = IN_DELETE | IN_MOVED_FROM;

class Names {
 public:
  explicit Names(const std::string& folder) {
    for (const std::string& name : ListFolder(folder).value_or(std::vector<std::string>())) {
      Add(name);
    }
  }

  size_t size() const { return names_.size(); }
  void Add(const std::string& name) { names_.emplace(Fold(name), name); }
  void Remove(const std::string& name) { names_.erase({Fold(name), name}); }

  std::optional<std::string> Find(const std::string& name) const {
    const String folded = Fold(name);
    const auto found = names_.lower_bound({folded, ""});
    if (found == names_.end() || found->first != folded) return std::nullopt;
    return found->second;
  }

 private:
  static String Fold(const std::string& name) { return ToLower(FromUtf8(name)); }

  std::set<std::pair<String, std::string>> names_;  // Folded, then as spelled.
};

class NameIndex {
 public:
  std::optional<std::string> Find(const std::string& folder, const std::string& name) {
    struct stat status;
    const AtPath at = At(folder);
    if (fstatat(at.folder, at.name, &status, 0) != 0) return std::nullopt;
    const FolderId id(status.st_dev, status.st_ino);

    const std::lock_guard lock(mutex_);
    CatchUp();
    for (const auto& [watch, followed] : followed_) {
      if (followed.id == id) return followed.names.Find(name);
    }
    const Names names(folder);
    if (names.size() >= kLargeFolder) Follow(folder, id);
    return names.Find(name);
  }

 private:
  using FolderId = std::pair<dev_t, ino_t>;

  struct Followed {
    FolderId id;
    Names names;
  };

  // Where the kernel refuses, the folder is simply read each time.
  void Follow(const std::string& folder, FolderId id) {
    if (followed_.size() >= kMaxFollowedFolders) Forget();
    if (!notices_) {
      notices_ = Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
      process_ = getpid();
    }
    const int watch = inotify_add_watch(notices_.get(), folder.c_str(), kNameAdded | kNameRemoved);
    // Read after the watch has begun, so that no change falls between the two.
    if (watch >= 0) followed_.insert_or_assign(watch, Followed{id, Names(folder)});
  }

  void Forget() {
    followed_.clear();
    notices_ = Descriptor();
  }

  void CatchUp() {
    if (notices_ && process_ != getpid()) Forget();  // The notices are the parent process's.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t size; notices_ && (size = read(notices_.get(), buffer, sizeof buffer)) > 0;) {
      for (const char* next = buffer; next < buffer + size;) {
        const auto& notice = *reinterpret_cast<const inotify_event*>(next);
        Apply(notice);
        next += sizeof notice + notice.len;
      }
    }
  }

  void Apply(const inotify_event& notice) {
    if (notice.mask & IN_Q_OVERFLOW) Forget();
    const auto found = followed_.find(notice.wd);
    if (found == followed_.end()) return;
    if (notice.mask & kNameAdded) found->second.names.Add(notice.name);
    if (notice.mask & kNameRemoved) found->second.names.Remove(notice.name);
    if (notice.mask & IN_IGNORED) followed_.erase(found);
  }

  std::mutex mutex_;
  Descriptor notices_;
  pid_t process_ = 0;
  std::map<int, Followed> followed_;  // By watch.
};

}  // namespace

std::optional<std::string> FindNameInAnyCase(const std::string& folder, const std::string& name) {
  return Immortal<NameIndex>().Find(folder, name);
}

}  // namespace qvapi::posix
