// Paths on the phone, such as "\\C:\Data\a.txt".
#pragma once

#include "frame/failure.h"
#include "platform/text.h"

namespace qvapi {

// The length of "\\C:\".
inline constexpr size_t kDrivePrefixLength = 5;

inline bool HasDrive(StringView path) { return path.find(':') != StringView::npos; }

// Gives the path its two leading backslashes.
String NormalizeDevicePath(StringView path);

// Leaves an empty folder empty.
String WithFinalBackslash(StringView folder);

// Without at most two leading backslashes.
StringView WithoutRoot(StringView path);

// Cuts before the last name, which may be a folder's with its final backslash. A path whose cut
// would lie within its first three characters is all folder. QV_ERR_INVALID_PARAMETER for an empty
// path, QV_ERR_NOT_FOUND for one without a folder.
QVRESULT SplitPath(StringView path, String& folder, String& name, bool keep_backslash);

// The first name below the drive or the root, and the rest from its backslash on. `first` is empty
// when there is none, and for a folder name of one or two characters. Both point into the path.
struct DevicePathParts {
  StringView first;
  StringView rest;
};
DevicePathParts SplitDevicePath(StringView path);

// Joins with one backslash. QV_ERR_FAILED when the result would not fit into MAX_PATH.
QVRESULT AppendPath(String& joined, StringView first, StringView second);

// Whether text from a backup file, put after a phone folder, stays within it.
bool IsSafePhoneFolder(StringView folder);
bool IsSafePhoneName(StringView name);

}  // namespace qvapi
