// The phonebook of an older content file: records of tab-separated fields, ended by CR LF.
#pragma once

#include <vector>

#include "frame/bytes.h"

namespace qvapi {

// One vCard for each record that converts. Bad text ends the reading quietly and keeps the
// records before it; only a lack of memory throws.
std::vector<Bytes> ConvertPhonebook(ByteView payload);

}  // namespace qvapi
