// What a phone holds of each content, counted through the exports: every folder of the content is
// listed, and an item that two folders list (a smartphone lists its bookmarks under the root too)
// is counted once.
#pragma once

#include <qvapi/content.h>

#include <map>
#include <string>

namespace qvtest {

// The items of one content (CA_CONTENT_...), in each folder by its path, "" for the root; or the
// failure of a listing as the only entry, under "failed".
std::map<std::string, size_t> ItemsByFolder(const WCHAR* device_id, DWORD target);

// All of them, or SIZE_MAX when a listing fails.
size_t ItemCount(const WCHAR* device_id, DWORD target);

}  // namespace qvtest
