// Words that the handlers and their callers share about contents: what notifications and result
// items name as a part besides the sub-bits of <qvapi/backup.h>, and the clearing word's bit.
#pragma once

#include <qvapi/backup.h>

namespace qvapi {

// The contacts of the contacts content, apart from its caller groups.
inline constexpr DWORD kContactsPart = 0x1000;

// The bit of the clearing word that most smartphone contents, and a calendar kept in folders on
// either family, need to be cleared.
inline constexpr DWORD kClearBit = 0x10000;

}  // namespace qvapi
