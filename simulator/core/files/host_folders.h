// The host's folders as a phone sees them: names without regard to case, times in whole seconds.
//
// This goes past the Win32 layer, so that the errors that a test injects into the PC spare the
// phone.
#pragma once

#include <map>
#include <optional>
#include <unordered_map>

#include "simulator/core/base.h"

namespace qvsim {

// Finds names without reading a folder again for each of them. Not thread-safe.
class HostFolders {
 public:
  // The name as the host has it.
  std::optional<String> Find(const std::filesystem::path& folder, StringView name);

  // Tell of each change that follows a Find in that folder, or it is read again.
  void Added(const std::filesystem::path& entry);
  void Removed(const std::filesystem::path& entry);

 private:
  struct Index {
    int64_t stamp;                             // The folder's last write, in the host's own count.
    std::unordered_map<String, String> names;  // By their lower case.
  };

  Index& Read(const std::filesystem::path& folder);

  std::map<std::filesystem::path, Index> indexes_;
};

int64_t HostTime(const std::filesystem::path& entry);
void SetHostTime(const std::filesystem::path& file, int64_t seconds);
uint64_t BytesBelow(const std::filesystem::path& folder);

}  // namespace qvsim
