/*
 * Converts between plain values and the octets of short messages. EncodeText chooses an alphabet
 * for the whole text and places it behind the header, with Pack doing the 7-bit case; DecodeText
 * reverses this, using HeaderSize to find where the text starts. ReadConcatenation walks the same
 * header for its segment numbers. Address fields and time stamps stand apart and store their
 * decimal digits in swapped halves of an octet.
 */
#include "simulator/core/sms/pieces.h"

#include <algorithm>

namespace qvsim {
namespace {

constexpr BYTE kUcs2Scheme = 0x08;
constexpr BYTE kInternational = 0x91;
constexpr BYTE kUnknown = 0x81;
constexpr BYTE kConcatenation8 = 0x00;
constexpr BYTE kConcatenation16 = 0x08;
constexpr size_t kMostFieldOctets = 12;

// Where the default alphabet and ASCII agree.
bool IsPlain(WCHAR unit) {
  return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
         (unit >= '0' && unit <= '9') || StringView(QVTEXT(" .,!?")).find(unit) != String::npos;
}

// Takes 0 to 99 and puts the units in the high half: 47 becomes 0x74.
BYTE Digits(int value) { return static_cast<BYTE>(value % 10 << 4 | value / 10); }

Bytes Pack(const Bytes& codes, size_t header_size) {
  // Text starts on a septet boundary after the header. Six header octets are 48 bits, so it starts
  // at septet 7, bit 49, after one fill bit. With 153 codes that makes 160 septets in 140 octets.
  // The header's room stays zero for EncodeText to fill.
  const size_t first_septet = (header_size * 8 + 6) / 7;
  Bytes packed(((first_septet + codes.size()) * 7 + 7) / 8);
  size_t bit = first_septet * 7;
  for (const BYTE code : codes) {
    for (int i = 0; i < 7; ++i, ++bit) {
      if (code >> i & 1) packed[bit / 8] |= static_cast<BYTE>(1 << bit % 8);
    }
  }
  return packed;
}

}  // namespace

size_t HeaderSize(ByteView user_data) {
  if (user_data.empty() || size_t{user_data[0]} + 1 > user_data.size()) {
    Refuse(RUQ_SMS_STATUS_BAD_VALUE);
  }
  return size_t{user_data[0]} + 1;
}

std::optional<SmsConcatenation> ReadConcatenation(ByteView user_data) {
  // HeaderSize refuses empty data before the subspan is taken. From 05 00 03 07 02 01 the loop
  // sees one element and answers reference 7, count 2, sequence 1. Elements of another kind or
  // size are skipped.
  ByteView elements = user_data.subspan(1, HeaderSize(user_data) - 1);
  while (elements.size() >= 2) {
    const BYTE identifier = elements[0];
    const size_t size = elements[1];
    if (size + 2 > elements.size()) Refuse(RUQ_SMS_STATUS_BAD_VALUE);
    const ByteView data = elements.subspan(2, size);
    if (identifier == kConcatenation8 && size == 3)
      return SmsConcatenation{data[0], data[1], data[2]};
    if (identifier == kConcatenation16 && size == 4) {
      return SmsConcatenation{static_cast<WORD>(data[0] << 8 | data[1]), data[2], data[3]};
    }
    elements = elements.subspan(size + 2);
  }
  return std::nullopt;
}

// Expects only digits after an optional "+", which is not counted. "+447" becomes 03 91 44 F7,
// where F fills the unused half.
Bytes AddressField(StringView number) {
  const bool international = number.starts_with('+');
  if (international) number.remove_prefix(1);
  Bytes field = {static_cast<BYTE>(number.size()), international ? kInternational : kUnknown};
  for (size_t i = 0; i < number.size(); i += 2) {
    const int low = number[i] - '0';
    const int high = i + 1 < number.size() ? number[i + 1] - '0' : 0xF;
    field.push_back(static_cast<BYTE>(high << 4 | low));
  }
  return field;
}

String NumberOfField(ByteView field) {
  // The octet count must match the digit count exactly: 11 digits need 2 + 6 octets.
  if (field.size() < 2 || field.size() > kMostFieldOctets ||
      field.size() != 2 + (size_t{field[0]} + 1) / 2) {
    Refuse(RUQ_SMS_STATUS_BAD_VALUE);
  }
  String number = (field[1] & 0x70) == 0x10 ? QVTEXT("+") : QVTEXT("");
  // The type bits say that the field holds a name, which is not decoded; a fixed text stands for
  // it.
  if ((field[1] & 0x70) == 0x50) return number + QVTEXT("(name)");
  for (size_t digit = 0; digit < field[0]; ++digit) {
    const int value = field[2 + digit / 2] >> (digit % 2 * 4) & 0xF;
    number += value < 10 ? static_cast<WCHAR>('0' + value) : QVTEXT("*#abc")[value - 10];
  }
  return number;
}

Bytes TimeStamp(int64_t utc_seconds, int zone_minutes) {
  // Shifting by the zone first lets the date roll over with the clock. 2010-01-01 12:00 UTC at 60
  // minutes gives 01 10 10 31 00 00 40. The last octet counts quarter hours, and 0x08 marks a zone
  // west of UTC, so -60 gives 48.
  const std::chrono::sys_seconds moment{std::chrono::seconds(utc_seconds + zone_minutes * 60)};
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(moment - day);
  const int quarters = std::abs(zone_minutes) / 15;
  return {Digits(int{date.year()} % 100),
          Digits(static_cast<int>(unsigned{date.month()})),
          Digits(static_cast<int>(unsigned{date.day()})),
          Digits(static_cast<int>(clock.hours().count())),
          Digits(static_cast<int>(clock.minutes().count())),
          Digits(static_cast<int>(clock.seconds().count())),
          static_cast<BYTE>(Digits(quarters) | (zone_minutes < 0 ? 0x08 : 0))};
}

UserData EncodeText(StringView text, ByteView header) {
  // One character that is not plain turns the whole text into UCS-2. An empty text counts as
  // plain.
  if (std::ranges::all_of(text, IsPlain)) {
    const Bytes codes(text.begin(), text.end());
    Bytes data = Pack(codes, header.size());
    std::ranges::copy(header, data.begin());
    const size_t header_septets = (header.size() * 8 + 6) / 7;
    // This length is in septets and includes the header and fill bits; the UCS-2 length below is
    // in octets of text alone.
    return {0, static_cast<WORD>(header_septets + codes.size()), std::move(data)};
  }
  Bytes data(header.begin(), header.end());
  for (const WCHAR unit : text) {
    data.push_back(static_cast<BYTE>(unit >> 8));
    data.push_back(static_cast<BYTE>(unit));
  }
  return {kUcs2Scheme, static_cast<WORD>(text.size() * 2), std::move(data)};
}

String DecodeText(BYTE scheme, WORD length, ByteView data, bool has_header) {
  const size_t header = has_header ? HeaderSize(data) : 0;
  String text;
  if (scheme == kUcs2Scheme) {
    // Runs to the end of the data without using `length`; an odd last octet is dropped.
    for (size_t i = header; i + 1 < data.size(); i += 2) {
      text += static_cast<WCHAR>(data[i] << 8 | data[i + 1]);
    }
    return text;
  }
  for (size_t septet = (header * 8 + 6) / 7; septet < length; ++septet) {
    const size_t bit = septet * 7;
    if (bit / 8 >= data.size()) break;
    unsigned code = data[bit / 8] >> bit % 8;
    // A septet that starts beyond bit 1 of an octet continues in the next. Septet 1 starts at bit
    // 7, taking one bit from octet 0 and six from octet 1.
    if (bit % 8 > 1 && bit / 8 + 1 < data.size()) code |= data[bit / 8 + 1] << (8 - bit % 8);
    text += static_cast<WCHAR>(code & 0x7F);
  }
  return text;
}

}  // namespace qvsim
