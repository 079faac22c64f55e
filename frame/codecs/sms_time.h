// The time stamps of short messages (3GPP TS 23.040). Everything here is plain calendar
// arithmetic: the PC's own time zone plays no part.
#pragma once

#include <array>
#include <optional>

#include "frame/bytes.h"

namespace qvapi {

struct CalendarTime {
  int32_t second = 0;
  int32_t minute = 0;
  int32_t hour = 0;
  int32_t day = 0;
  int32_t month = 0;  // From 1.
  int32_t year = 0;   // In full.

  bool operator==(const CalendarTime&) const = default;
};

// The count of the phone's message files. Fields beyond their range carry over.
uint32_t TmToSeconds1980(const CalendarTime& time);
CalendarTime Seconds1980ToTm(uint32_t seconds);

inline constexpr size_t kSmsTimeStampSize = 7;
using SmsTimeStamp = std::array<uint8_t, kSmsTimeStampSize>;

// Marks a zone octet, which counts quarter hours, as west of Greenwich.
inline constexpr uint8_t kSmsZoneWest = 0x80;

// Writes the time as it stands, with the last two digits of its year.
SmsTimeStamp SmsEncodeTimeStamp(const CalendarTime& time, uint8_t zone);

struct SmsStampedTime {
  CalendarTime utc;       // All zero when the digits are no valid date.
  uint8_t zone_quarters;  // Without its sign.
};

// Nothing for fewer than seven octets.
std::optional<SmsStampedTime> SmsDecodeTimeStamp(ByteView stamp);

// A time as a message record holds it.
struct SmsTime {
  uint32_t seconds = 0;  // UTC, since the year 2000 began, modulo 2^32.
  int8_t zone_quarters = 0;

  static SmsTime Read(ByteReader& reader);
  void Write(ByteWriter& writer) const;

  // Hours, minutes and seconds alone, as an enhanced validity period has them.
  static SmsTime ReadTimeOfDay(ByteReader& reader);
  void WriteTimeOfDay(ByteWriter& writer) const;
};

}  // namespace qvapi
