#include "platform/posix/files/anchors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/held_folder.h"
#include "platform/posix/files/path.h"
#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

// The kernel resolves a name below a descriptor's entry in /proc as it would below the descriptor
// itself, as openat does, so every call of the layer can take such a path as it is.
constexpr std::string_view kWaysIn = "/proc/self/fd/";

std::string WayIn(int descriptor) {
  return std::string(kWaysIn) + std::to_string(descriptor) + "/.";
}

class Anchors {
 public:
  int Add(const String& path, const FolderIdentity& identity) {
    const HostPath found = Resolve(path);
    std::string written = PlainSpelling(path);
    if (!found.exists() || written == "/" || found.text == "/") return -1;
    Descriptor folder(open(found.text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    if (!folder || fstat(folder.get(), &status) != 0 ||
        FolderIdentity(static_cast<DWORD>(status.st_dev), status.st_ino) != identity) {
      return -1;
    }
    std::string way_in = WayIn(folder.get());
    if (stat(way_in.c_str(), &status) != 0) return -1;

    const std::lock_guard lock(mutex_);
    const int number = next_++;
    anchors_.push_back(
        {number, {std::move(written), found.text}, std::move(way_in), std::move(folder)});
    count_ = anchors_.size();
    return number;
  }

  void Remove(int number) {
    const std::lock_guard lock(mutex_);
    std::erase_if(anchors_, [&](const Anchor& anchor) { return anchor.number == number; });
    count_ = anchors_.size();
  }

  std::string Through(std::string path) {
    if (count_ == 0) return path;
    const std::lock_guard lock(mutex_);
    for (const Anchor& anchor : anchors_) {
      for (const std::string& below : anchor.spellings) {
        if (!path.starts_with(below)) continue;
        if (path.size() == below.size()) return anchor.way_in;
        if (path[below.size()] == '/') return anchor.way_in + path.substr(below.size());
      }
    }
    return path;
  }

  // The name below the way in keeps its leading ".", which is the folder itself.
  AtPath At(const std::string& path) {
    if (count_ != 0) {
      const std::lock_guard lock(mutex_);
      for (const Anchor& anchor : anchors_) {
        const size_t length = anchor.way_in.size();
        if (path.starts_with(anchor.way_in) && (path.size() == length || path[length] == '/')) {
          return {anchor.folder.get(), path.c_str() + length - 1};
        }
      }
    }
    return {AT_FDCWD, path.c_str()};
  }

 private:
  struct Anchor {
    int number;
    std::string spellings[2];  // As the holder wrote it, and as it is on the disk.
    std::string way_in;
    Descriptor folder;
  };

  std::mutex mutex_;
  std::atomic<size_t> count_ = 0;
  std::vector<Anchor> anchors_;
  int next_ = 0;
};

}  // namespace

std::string ThroughAnchor(std::string host_path) {
  return Immortal<Anchors>().Through(std::move(host_path));
}

AtPath At(const std::string& host_path) {
  if (!host_path.starts_with(kWaysIn)) return {AT_FDCWD, host_path.c_str()};
  return Immortal<Anchors>().At(host_path);
}

}  // namespace qvapi::posix

namespace qvapi::system_part {

int AnchorPathsBelow(HANDLE, const String& path, const FolderIdentity& identity) {
  return posix::Immortal<posix::Anchors>().Add(path, identity);
}

void ReleasePathsBelow(int anchor) { posix::Immortal<posix::Anchors>().Remove(anchor); }

// A run asks this before each of its actions: a path that leads somewhere as it is written is not
// resolved name by name first.
std::optional<FolderIdentity> FolderIdentityByName(const String& path) {
  struct stat status;
  if (const std::string written = posix::PlainSpelling(path);
      written.empty() || stat(written.c_str(), &status) != 0) {
    const posix::HostPath found = posix::ResolveByName(path);
    if (!found.exists() || stat(found.text.c_str(), &status) != 0) return std::nullopt;
  }
  if (!S_ISDIR(status.st_mode)) return std::nullopt;
  return FolderIdentity(static_cast<DWORD>(status.st_dev), status.st_ino);
}

}  // namespace qvapi::system_part
