#pragma once

#include <string>

namespace qvapi::posix {

// The host path by which a path below a held folder reaches that folder's entries: through the
// folder's open descriptor, whatever has become of the names above it. Other paths stay as they
// are.
std::string ThroughAnchor(std::string host_path);

// A host path as the calls that take a folder's descriptor and a name below it want it. A path that
// ThroughAnchor made names its held folder's descriptor, which the kernel reaches at once, where
// the way in through /proc costs it about three lookups more at every call. Any other path is taken
// from the working folder. Valid while `host_path` is.
struct AtPath {
  int folder;
  const char* name;
};
AtPath At(const std::string& host_path);

}  // namespace qvapi::posix
