// What the phone and the data-object parser read of a multimedia message.
#pragma once

#include <string_view>
#include <vector>

#include "simulator/core/versit/items.h"

namespace qvsim {

struct MmsHeader {
  std::vector<versit::MessageAddress> addresses;  // From, To, Cc, Bcc.
  versit::Date date;                              // Empty when the message has none.
};

// Refuses with QV_ERR_BAD_FILE_FORMAT unless the header is whole up to its content type.
MmsHeader ReadMmsHeader(std::string_view pdu);

}  // namespace qvsim
