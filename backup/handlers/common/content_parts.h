// The clearing word's bit, which the handlers and their callers share about contents.
#pragma once

#include <qvapi/backup.h>

namespace qvapi {

// The bit of the clearing word that most smartphone contents, and a calendar kept in folders on
// either family, need to be cleared.
inline constexpr DWORD kClearBit = 0x10000;

}  // namespace qvapi
