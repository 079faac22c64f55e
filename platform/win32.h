// The Win32 calls that we make: the system's on Windows, our own elsewhere (docs/platform.md).
#pragma once

#ifdef _WIN32
#include <windows.h>
// These need <windows.h> first.
#include <sddl.h>
#include <shlobj.h>
#else
#include "platform/posix/win32_api.h"
#endif
