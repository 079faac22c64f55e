// The messages of the message library that only a feature phone's own backup uses.
#pragma once

#include "peers/ruqapi.h"

// Without a record: the phone reads its message store anew from the files that were written back.
inline constexpr DWORD RUQ_MSG_FT_RELOAD_STORE = 0xAA05;
