// A playlist as the phone takes it: UTF-16LE lines ended by CR LF, without a mark or a terminator.
//
//   #EXTURL:<location>
//   #EXTTITLE:<title>
//   <each entry's location>
#pragma once

#include <qvapi/content_items.h>

#include "frame/bytes.h"

namespace qvapi {

inline constexpr DWORD kMaxPlaylistEntries = 10000;

// Whether a playlist may be buffered for a write. QV_ERR_INVALID_PARAMETER unless the record has
// its size, a playlist of a title, and no more entries than its array holds.
QVRESULT CheckPlaylistFile(const CA_DATA_FILE& file);

// The text of a playlist that the check passed, or QV_ERR_INVALID_PARAMETER for one that cannot
// be written: a part of it missing, or a line break in any text, which would add lines of its own.
Bytes BuildPlaylistText(const CA_DATA_FILE& file);

}  // namespace qvapi
