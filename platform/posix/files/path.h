#pragma once

#include <string>

#include "platform/posix/testing.h"
#include "platform/text.h"
#include "platform/win32.h"

namespace qvapi::posix {

struct HostPath {
  bool exists() const { return error == ERROR_SUCCESS; }

  // Whether the path is taken, or could be: its folder exists and its name is a valid one.
  bool usable() const { return exists() || (error == ERROR_FILE_NOT_FOUND && !text.empty()); }

  std::string text;  // Spelled as on the disk, as far as it exists.
  DWORD error;       // Why nothing was found there.
};

// The host's path for a Win32 one: either separator serves, and a name that is not found as it is
// written is matched without regard to case.
HostPath Resolve(StringView path);

// The host's spelling of the path as it is written, which is what Resolve answers for a path that
// exists as written. A call that can tell a miss from its own result tries this first, and so
// resolves only the paths that need the case-blind lookup.
std::string AsWritten(StringView path);

// The host's spelling of the path, as it is written and taken nowhere else: what AsWritten makes of
// a path that no held folder takes in (platform/held_folder.h).
std::string PlainSpelling(StringView path);
HostPath ResolveByName(StringView path);  // Resolve, by the names alone.

// The same, unless a test makes the call fail: then the path is empty and has the test's error.
HostPath ResolveFor(Call call, StringView path);

struct PathParts {
  StringView folder;  // With its final separator; empty when there is none.
  StringView name;
};

PathParts SplitPath(StringView path);

}  // namespace qvapi::posix
