// Memory that ends where a caller's record would be cut short.
#pragma once

#include "platform/win32.h"

namespace qvtest {

// The end of a mapped page that is followed by one that cannot be read, or null when the system
// gives none. Both stay for the rest of the process, so that nothing else lands there.
BYTE* EndOfLastPage();

}  // namespace qvtest
