// The pieces of TS 23.040 and 23.038 that the simulator itself reads and writes: address fields,
// time stamps, concatenation headers, and texts of plain characters. A malformed one is refused
// with RUQ_SMS_STATUS_BAD_VALUE. The library's codecs play no
// part, so that a fault of theirs cannot cancel itself out.
#pragma once

#include <optional>

#include "peers/ruq_sms.h"
#include "simulator/core/base.h"

namespace qvsim {

// What a segment's header says of the message that it belongs to.
struct SmsConcatenation {
  WORD reference = 0;
  BYTE count = 0;
  BYTE sequence = 0;
};

// The concatenation element of a user data header, with 8- or 16-bit reference. Nothing when the
// header has none; refuses a header that runs past the data.
std::optional<SmsConcatenation> ReadConcatenation(ByteView user_data);

// The size of the header that the user data begins with, its length octet included.
size_t HeaderSize(ByteView user_data);

// A TS 23.040 address field, which counts semi-octets. "+" makes it international.
Bytes AddressField(StringView number);

// The number of an address field; refuses a malformed one. "+" marks an international number.
String NumberOfField(ByteView field);

// Seven octets for a time in UTC, written in the zone that is `zone_minutes` east.
Bytes TimeStamp(int64_t utc_seconds, int zone_minutes);

// User data for a text: 7-bit for letters, digits, blanks and ".,!?", else UCS-2. `header` is a
// user data header, length octet included. The length is that of the record.
struct UserData {
  BYTE scheme = 0;
  WORD length = 0;
  Bytes data;
};
UserData EncodeText(StringView text, ByteView header = {});

// The text of 7-bit or UCS-2 user data, after its header.
String DecodeText(BYTE scheme, WORD length, ByteView data, bool has_header);

}  // namespace qvsim
