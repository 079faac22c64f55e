#pragma once

#include <cstddef>

// Callers and peers were compiled against exact 32-bit layouts. These hold a record to its layout
// in the 32-bit build, and say nothing in the others.
#define QV_ASSERT_SIZE(record, size) static_assert(sizeof(void*) != 4 || sizeof(record) == (size))
#define QV_ASSERT_OFFSET(record, field, offset) \
  static_assert(sizeof(void*) != 4 || offsetof(record, field) == (offset))
