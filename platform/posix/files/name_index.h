#pragma once

#include <optional>
#include <string>

namespace qvapi::posix {

// The name in `folder` that differs from `name` in case at most. Every new file asks this, so a
// large folder is read once and then followed through the kernel's change notices.
std::optional<std::string> FindNameInAnyCase(const std::string& folder, const std::string& name);

}  // namespace qvapi::posix
