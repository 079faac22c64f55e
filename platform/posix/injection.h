// The layer's side of testing.h. While no test has set anything, each call costs one load.
#pragma once

#include <optional>

#include "platform/posix/testing.h"
#include "platform/text.h"

namespace qvapi::posix {

// The error with which this call is to fail, or ERROR_SUCCESS.
DWORD InjectedError(Call call, StringView path = {}, StringView other_path = {});

// The write time that a find is to report for the file, if it is to lag.
std::optional<FILETIME> LaggingWriteTime(const std::string& host_path);

bool IsDiskLimited();

// How many of the wanted bytes the disk still gives.
uint64_t TakeDiskSpace(uint64_t wanted);

std::optional<TIME_ZONE_INFORMATION> InjectedTimeZone();
std::optional<String> InjectedComputerName();

}  // namespace qvapi::posix
