// Share modes. An open file publishes what it uses and what it forbids as locks on bytes far
// beyond any data, so they hold between processes and end with the process.
#pragma once

#include <string>

#include "platform/win32.h"

namespace qvapi::posix {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `uses` and `shares` are FILE_SHARE_ bits, and `file` is open for reading. False on a conflict
// with another opening of the file.
bool ClaimSharing(int file, DWORD uses, DWORD shares);
void ReleaseSharing(int file);

// Whether all who have the file open allow it to be deleted or moved.
bool MayDelete(const std::string& host_path);

}  // namespace qvapi::posix
