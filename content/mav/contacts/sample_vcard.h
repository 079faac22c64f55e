#pragma once

#include <string>

#include "content/mav/device_information.h"

namespace qvapi {

// A vCard in UTF-8 with an empty line for each property and parameter that the phone keeps.
std::string BuildSampleVCard(const DeviceProperties& properties);

}  // namespace qvapi
