// The messages of the message library that only a feature phone's own backup uses.
#pragma once

#include "peers/ruq_calendar.h"

// Without a record: the phone reads its message store anew from the files that were written back.
inline constexpr DWORD RUQ_MSG_FT_RELOAD_STORE = 0xAA05;

// Deletes every entry of one calendar store.
inline constexpr DWORD RUQ_MSG_CAL_CLEAR_STORE = 0x1305;  // RUQ_CAL_CLEAR_STORE

struct RUQ_CAL_CLEAR_STORE {
  DWORD size;
  BYTE store;  // RUQ_CAL_STORE_
};
QV_ASSERT_SIZE(RUQ_CAL_CLEAR_STORE, 8);
