// The alphabets of short messages (3GPP TS 23.038). GSM 7-bit codes are held one to a byte.
#pragma once

#include "frame/bytes.h"

namespace qvapi {

enum class SmsAlphabet : uint8_t { kGsm7 = 0, k8Bit = 4, kUcs2 = 8 };

// The alphabet that a data coding scheme selects. The compression bit is not looked at.
SmsAlphabet SmsDcsAlphabet(uint8_t scheme);

// The next code is one of the extension table.
inline constexpr uint8_t kGsm7Escape = 27;

// From best to worst.
enum class Gsm7Quality { kEmpty, kExact, kTransliterated, kLossy };

struct Gsm7Text {
  Bytes codes;
  Gsm7Quality quality = Gsm7Quality::kEmpty;
};

// A character outside the alphabet becomes a similar one, or else a space.
Gsm7Text SmsUcs2ToGsm7(StringView text);

// An escape that leads nowhere becomes a space.
String SmsGsm7ToUcs2(ByteView codes);

enum class Gsm7Mode { kTransliterate = 2, kExact = 4 };
enum class Gsm7Fit { kFits = 1, kDoesNotFit = 2, kNoText = 3 };

// Whether the text, up to any zero character, can be sent in the default alphabet.
Gsm7Fit SmsIsGsm7Text(StringView text, Gsm7Mode mode);

constexpr size_t SeptetsToHold(size_t octets) { return (octets * 8 + 6) / 7; }
constexpr size_t OctetsToHold(size_t septets) { return (septets * 7 + 7) / 8; }

// The header, fill bits up to a septet boundary, and the codes.
Bytes PackSeptets(ByteView codes, ByteView header = {});

// The codes behind the header. `septets` counts the header too, and is cut to what is there.
Bytes UnpackSeptets(ByteView packed, size_t septets, size_t header_size = 0);

}  // namespace qvapi
