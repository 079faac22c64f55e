// The address fields of short messages (3GPP TS 23.040).
#pragma once

#include <optional>

#include "frame/bytes.h"

namespace qvapi {

// Types of address, without the top bit that the field sets.
inline constexpr uint8_t kSmsUnknownAddress = 0x01;
inline constexpr uint8_t kSmsInternationalAddress = 0x11;
inline constexpr uint8_t kSmsAlphanumericAddress = 0x51;

struct SmsAddress {
  String number;  // An international one begins with "+".
  uint8_t type = 0;

  // Not 0 for a sender that is a signal to the phone, such as "voice mail is waiting". Such an
  // address has no number.
  uint8_t special_indication = 0;
};

// What the length octet of a field counts.
enum class SmsAddressForm {
  kSemiOctets,     // The digits: the form inside a PDU.
  kOctets,         // The octets that follow.
  kOctetsOrEmpty,  // The same, but an empty number has no type octet.
};

// Nothing for a character that is no digit of "0123456789*#abc", and for more than 20 digits or 11
// alphanumeric characters.
std::optional<Bytes> SmsEncodeAddress(StringView number, uint8_t type,
                                      SmsAddressForm form = SmsAddressForm::kSemiOctets);

// Nothing for a field that is cut short or holds more than 21 characters.
std::optional<SmsAddress> SmsDecodeAddress(ByteView field);

// The size of the field whose first octet is `length`.
constexpr size_t SmsAddressFieldSize(uint8_t length) { return 2 + (length + 1) / 2; }

}  // namespace qvapi
