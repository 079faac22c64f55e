// The header of a multimedia message (OMA MMS encapsulation, with the value encodings of WSP).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/bytes.h"

namespace qvapi {

// Octet values are kept as they were sent. What the message lacks is 0 or empty.
struct CMMSHeader {
  struct TimedValue {
    uint8_t kind = 0;  // 0x80 for a date, 0x81 for seconds from now.
    uint32_t value = 0;
  };

  uint32_t date = 0;  // Seconds since 1970, UTC.
  uint32_t message_size = 0;
  uint8_t message_type = 0;
  uint8_t version = 0;
  uint8_t priority = 0;
  uint8_t sender_visibility = 0;
  uint8_t delivery_report = 0;
  uint8_t read_report = 0;
  uint8_t report_allowed = 0;
  uint8_t response_status = 0;
  uint8_t status = 0;
  uint8_t content_type = 0;   // 0 when the media type is given as text.
  uint8_t message_class = 0;  // 0 when the class is given as text.
  TimedValue expiry;
  TimedValue delivery_time;

  // These end before any "/TYPE=PLMN".
  std::optional<String> sender;
  std::optional<String> subject;
  std::vector<String> to;
  std::vector<String> cc;
  std::vector<String> bcc;

  std::string response_text;
  std::string start;  // Parameters of a multipart/related content type.
  std::string type;
  std::string transaction_id;
  std::string message_id;
  std::string content_location;
  std::string message_class_text;
};

struct CMMSCodec2 {
  static constexpr int32_t kMalformed = -20;

  // Answers the offset at which the body begins, 0 for an empty PDU, or kMalformed. The fields
  // read before a failure stay in the header, and so does whatever the PDU does not replace.
  static int32_t DecodeHeader(ByteView pdu, CMMSHeader& header);
};

}  // namespace qvapi
