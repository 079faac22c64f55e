// COM and OLE Automation: the system's on Windows, our own elsewhere (docs/platform.md).
#pragma once

#include "platform/win32.h"

#ifdef _WIN32
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>
#else
#include "platform/posix/com_api.h"
#endif
