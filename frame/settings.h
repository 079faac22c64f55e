// The product family's settings, under HKEY_LOCAL_MACHINE.
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace qvapi {

inline constexpr WCHAR kProductKey[] = QVTEXT("SOFTWARE\\Halvex Solution\\");
inline constexpr WCHAR kApiKey[] = QVTEXT("SOFTWARE\\Halvex Solution\\API\\");

// The path stored for a sibling library: 8-bit text that ends within MAX_PATH bytes.
std::optional<std::string> ReadSiblingPath(const char* family);

// The folder of the product family's data files; empty when it is not set or too long.
String ReadPlatformPath();

// Whether the siblings are to be watched for unload and reload requests.
bool AreSiblingWatchersEnabled();

}  // namespace qvapi
