// The simulator as software on the PC.
#pragma once

#include "platform/win32.h"
#include "simulator/core/base.h"

namespace qvsim {

// The path by which a module such as "RuqAPI.dll" loads.
String ModulePath(StringView file);

// The module of the COM classes.
inline constexpr WCHAR kServicesModule[] = QVTEXT("RQServices.dll");

// Enters the modules and the COM classes in the registry. Both throw std::runtime_error when that
// is refused.
void RegisterModules();
void WriteRegistry(HKEY root, const String& key_path, const WCHAR* name, const String& text);

// What VEXUGetAPIVersion answers in this process.
inline constexpr DWORD kDefaultConnectivityVersion = 40;
DWORD ConnectivityVersion();
void SetConnectivityVersion(DWORD version);

}  // namespace qvsim
