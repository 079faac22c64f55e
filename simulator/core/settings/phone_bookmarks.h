// The bookmarks of a feature phone whose message server is "1": one WBXML file each, below the
// folder that the profile names as "folder.Bookmarks".
#pragma once

#include "simulator/core/phone/phone.h"

namespace qvsim {

// Like "C:\predefbookmarks\bookmarks\"; empty for a phone that keeps no bookmark files.
String BookmarkRoot(Phone& phone);

// A bookmark file as the phone writes it. Texts are UTF-8; an empty title is left out.
Bytes BookmarkFile(std::string_view title, std::string_view url);

}  // namespace qvsim
