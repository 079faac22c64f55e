// A read-only file is one that its owner may not write. What the host has no word for (hidden,
// system, a read-only folder) is an extended attribute, and is lost where those are not kept.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace qvapi::posix {

DWORD Describe(const std::string& host_path, WIN32_FILE_ATTRIBUTE_DATA& data);

// The same for the entry `name` of an open folder, whose path is `host_path`. Shorter walks.
DWORD DescribeIn(int folder, const char* name, const std::string& host_path,
                 WIN32_FILE_ATTRIBUTE_DATA& data);

// Where an open file is kept, as the host numbers it.
struct FileIndex {
  uint64_t volume;
  uint64_t index;
  uint32_t links;
};

// The same for an open file, wherever it has been moved; with its index where one is asked.
DWORD DescribeOpen(int file, WIN32_FILE_ATTRIBUTE_DATA& data, FileIndex* index = nullptr);

// Zero when the path cannot be examined.
DWORD AttributesOf(const std::string& host_path);

DWORD StoreAttributes(const std::string& host_path, DWORD attributes);

}  // namespace qvapi::posix
