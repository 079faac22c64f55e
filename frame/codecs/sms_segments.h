// The user data of short messages: a text cut into segments, and a segment read as text.
#pragma once

#include "frame/codecs/gsm_alphabet.h"

namespace qvapi {

inline constexpr size_t kSmsMaxUserDataOctets = 140;
inline constexpr size_t kSmsMaxSegments = 255;

// The header element that joins the segments of a long message. Its data is the
// reference, the total and the number.
inline constexpr uint8_t kSmsConcatenationElement = 0x00;

// In place of a concatenation reference, has one drawn.
inline constexpr uint16_t kSmsNoReference = 0xFFFF;

struct SmsSegment {
  // For 7-bit data the septets, header included. Otherwise the octets of the text alone, which is
  // how the phone wants it.
  uint16_t length = 0;
  Bytes data;
};

// The user data of the SMS-SUBMIT segments that carry the text; none when it needs more than
// kSmsMaxSegments. The low byte of `reference` joins them.
std::vector<SmsSegment> SmsEncodeSubmit(uint8_t scheme, uint16_t reference, StringView text);

// How many segments the text needs, even when they are too many. 0 for 8-bit data.
size_t SmsGetSegmentCount(uint8_t scheme, StringView text);

// The order of the two octets of each UCS-2 unit.
enum class Ucs2Order { kBigEndian, kLittleEndian };

// The text of each segment, at least one, as views into the argument. An escape stays with its
// extension code, and a surrogate pair stays whole, because segments are decoded one by one.
std::vector<ByteView> SmsCutCodes(ByteView codes);
std::vector<ByteView> SmsCutUcs2(ByteView octets, Ucs2Order order);

// From 1 to 255, and never the same twice in a row. Any thread may call it.
uint8_t SmsDrawReference();

struct SmsUserData {
  String text;   // Of 7-bit and UCS-2 data.
  Bytes binary;  // Of 8-bit data.
};

// What follows the header in received user data. `length` is the TP-UDL.
SmsUserData SmsDecodeUserData(size_t header_size, uint8_t scheme, size_t length, ByteView data);

// Big-endian characters, up to a zero one.
String SmsReadUcs2(ByteView octets);

}  // namespace qvapi
