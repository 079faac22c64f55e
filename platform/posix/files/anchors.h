#pragma once

#include <string>

namespace qvapi::posix {

// The host path by which a path below a held folder reaches that folder's entries: through the
// folder's open descriptor, whatever has become of the names above it. Other paths stay as they
// are.
std::string ThroughAnchor(std::string host_path);

}  // namespace qvapi::posix
