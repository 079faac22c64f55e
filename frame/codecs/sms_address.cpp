#include "frame/codecs/sms_address.h"

#include <algorithm>

#include "frame/codecs/gsm_alphabet.h"

namespace qvapi {
namespace {

constexpr StringView kDigits = QVTEXT("0123456789*#abc");
constexpr uint8_t kFiller = 0xF;
constexpr uint8_t kTypeMarker = 0x80;
constexpr uint8_t kNumberTypeMask = 0x70;
constexpr uint8_t kInternationalNumber = 0x10;
constexpr uint8_t kAlphanumericNumber = 0x50;
constexpr size_t kMaxValueOctets = 10;
constexpr size_t kMaxDecodedCharacters = 21;

bool IsInternational(uint8_t type) { return (type & kNumberTypeMask) == kInternationalNumber; }

// The reserved type of number 7 reads as alphanumeric too.
bool IsAlphanumeric(uint8_t type) { return (type & kAlphanumericNumber) == kAlphanumericNumber; }

struct Value {
  Bytes octets;
  size_t semi_octets = 0;
};

Value EncodeName(StringView name) {
  const Bytes codes = SmsUcs2ToGsm7(name).codes;
  return {PackSeptets(codes), (codes.size() * 7 + 3) / 4};
}

std::optional<Value> EncodeDigits(StringView number) {
  Value value{.semi_octets = number.size()};
  for (size_t i = 0; i < number.size(); i += 2) {
    const size_t low = kDigits.find(number[i]);
    const size_t high = i + 1 < number.size() ? kDigits.find(number[i + 1]) : kFiller;
    if (low == StringView::npos || high == StringView::npos) return std::nullopt;
    value.octets.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return value;
}

String DecodeDigits(ByteView value) {
  String number;
  for (uint8_t octet : value) {
    for (int digit : {octet & 0xF, octet >> 4}) {
      if (digit == kFiller) return number;
      number += kDigits[digit];
    }
  }
  return number;
}

// The voice-message-waiting indication of the Common PCN handsets, and one fixed network signal.
uint8_t SpecialIndication(ByteView field) {
  constexpr uint8_t kWaitingLength = 4, kIndicatorBits = 0x0E, kSetBit = 0x01, kLine2Bit = 0x80;
  constexpr uint8_t kCleared = 1, kSet = 3, kOnLine2 = 4, kNetworkSignal = 0x80;
  constexpr uint8_t kNetworkSignalField[] = {11, 0xD0, 0x40, 0x4D, 0x64, 0xD3, 0x50, 0x00};

  if ((field[1] & kNumberTypeMask) != kAlphanumericNumber) return 0;
  if (field[0] == kWaitingLength && (field[2] & kIndicatorBits) == 0) {
    return (field[2] & kSetBit ? kSet : kCleared) + (field[2] & kLine2Bit ? kOnLine2 : 0);
  }
  return std::ranges::equal(field, kNetworkSignalField) ? kNetworkSignal : 0;
}

}  // namespace

std::optional<Bytes> SmsEncodeAddress(StringView number, uint8_t type, SmsAddressForm form) {
  if (IsInternational(type) && number.starts_with('+')) number.remove_prefix(1);
  const auto value = IsAlphanumeric(type) ? EncodeName(number) : EncodeDigits(number);
  if (!value || value->octets.size() > kMaxValueOctets) return std::nullopt;
  if (form == SmsAddressForm::kOctetsOrEmpty && number.empty()) return Bytes{0};

  const size_t length =
      form == SmsAddressForm::kSemiOctets ? value->semi_octets : 1 + value->octets.size();
  ByteWriter field;
  return field.U8(static_cast<uint8_t>(length)).U8(type | kTypeMarker).Append(value->octets).Take();
}

std::optional<SmsAddress> SmsDecodeAddress(ByteView field) {
  if (field.empty() || field.size() < SmsAddressFieldSize(field[0])) return std::nullopt;
  const uint8_t length = field[0];
  field = field.first(SmsAddressFieldSize(length));

  SmsAddress address{.type = static_cast<uint8_t>(field[1] & ~kTypeMarker),
                     .special_indication = SpecialIndication(field)};
  if (length == 0 || address.special_indication != 0) return address;

  const ByteView value = field.subspan(2);
  address.number = IsAlphanumeric(address.type)
                       ? SmsGsm7ToUcs2(UnpackSeptets(value, length * 4 / 7))
                       : DecodeDigits(value);
  if (address.number.size() > kMaxDecodedCharacters) return std::nullopt;
  if (IsInternational(address.type)) address.number.insert(0, 1, '+');
  return address;
}

}  // namespace qvapi
