// The simulator as software on the PC.
#pragma once

#include "simulator/core/base.h"

namespace qvsim {

// The path by which a module such as "RuqAPI.dll" loads.
String ModulePath(StringView file);

// Enters the modules in the registry. Throws std::runtime_error when that is refused.
void RegisterModules();

// What VEXUGetAPIVersion answers in this process.
inline constexpr DWORD kDefaultConnectivityVersion = 40;
DWORD ConnectivityVersion();
void SetConnectivityVersion(DWORD version);

}  // namespace qvsim
