#include "frame/codecs/sms_time.h"

#include <chrono>
#include <cstdlib>

namespace qvapi {
namespace {

namespace chrono = std::chrono;

constexpr int kFileEpochYear = 1980;
constexpr int kStampEpochYear = 2000;
constexpr int kSecondsPerQuarter = 15 * 60;
constexpr uint8_t kStampWestBit = 0x08;

chrono::sys_days StartOf(int year) { return chrono::year(year) / chrono::January / 1; }

int64_t SecondsSince(int epoch_year, const CalendarTime& time) {
  const chrono::sys_days month =
      (chrono::year(time.year) / chrono::January + chrono::months(time.month - 1)) / 1;
  const int64_t days = (month - StartOf(epoch_year)).count() + time.day - 1;
  return ((days * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

CalendarTime BreakDown(int epoch_year, int64_t seconds) {
  const auto moment = StartOf(epoch_year) + chrono::seconds(seconds);
  const auto midnight = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day date(midnight);
  const auto of_day = static_cast<int32_t>((moment - midnight).count());
  return {.second = of_day % 60,
          .minute = of_day / 60 % 60,
          .hour = of_day / 3600,
          .day = static_cast<int32_t>(unsigned{date.day()}),
          .month = static_cast<int32_t>(unsigned{date.month()}),
          .year = int{date.year()}};
}

// Two decimal digits, with the tens in the low half.
uint8_t ToDigits(unsigned value) { return static_cast<uint8_t>(value % 10 << 4 | value / 10 % 10); }
int FromDigits(uint8_t octet) { return (octet & 0xF) * 10 + (octet >> 4); }

void ReadClock(ByteReader& reader, CalendarTime& time) {
  for (int32_t* field : {&time.hour, &time.minute, &time.second}) *field = FromDigits(reader.U8());
}

struct LocalTime {
  CalendarTime time;
  int zone_quarters = 0;

  int64_t UtcSeconds() const {
    return SecondsSince(kStampEpochYear, time) - zone_quarters * kSecondsPerQuarter;
  }
};

LocalTime ReadStamp(ByteReader& reader) {
  LocalTime local;
  local.time.year = kStampEpochYear + FromDigits(reader.U8());
  local.time.month = FromDigits(reader.U8());
  local.time.day = FromDigits(reader.U8());
  ReadClock(reader, local.time);
  const uint8_t zone = reader.U8();
  local.zone_quarters = FromDigits(zone & ~kStampWestBit) * (zone & kStampWestBit ? -1 : 1);
  return local;
}

}  // namespace

uint32_t TmToSeconds1980(const CalendarTime& time) {
  return static_cast<uint32_t>(SecondsSince(kFileEpochYear, time));
}

CalendarTime Seconds1980ToTm(uint32_t seconds) { return BreakDown(kFileEpochYear, seconds); }

SmsTimeStamp SmsEncodeTimeStamp(const CalendarTime& time, uint8_t zone) {
  const uint8_t west = zone & kSmsZoneWest ? kStampWestBit : 0;
  return {ToDigits(time.year),
          ToDigits(time.month),
          ToDigits(time.day),
          ToDigits(time.hour),
          ToDigits(time.minute),
          ToDigits(time.second),
          static_cast<uint8_t>(ToDigits(zone & ~kSmsZoneWest) | west)};
}

std::optional<SmsStampedTime> SmsDecodeTimeStamp(ByteView stamp) {
  if (stamp.size() < kSmsTimeStampSize) return std::nullopt;
  ByteReader reader(stamp);
  const LocalTime local = ReadStamp(reader);
  const bool valid =
      BreakDown(kStampEpochYear, SecondsSince(kStampEpochYear, local.time)) == local.time;
  return SmsStampedTime{valid ? BreakDown(kStampEpochYear, local.UtcSeconds()) : CalendarTime{},
                        static_cast<uint8_t>(std::abs(local.zone_quarters))};
}

SmsTime SmsTime::Read(ByteReader& reader) {
  const LocalTime local = ReadStamp(reader);
  return {static_cast<uint32_t>(local.UtcSeconds()), static_cast<int8_t>(local.zone_quarters)};
}

void SmsTime::Write(ByteWriter& writer) const {
  const uint32_t local = seconds + zone_quarters * kSecondsPerQuarter;
  const uint8_t zone = std::abs(zone_quarters) | (zone_quarters < 0 ? kSmsZoneWest : 0);
  writer.Append(SmsEncodeTimeStamp(BreakDown(kStampEpochYear, local), zone));
}

SmsTime SmsTime::ReadTimeOfDay(ByteReader& reader) {
  CalendarTime time{.day = 1, .month = 1, .year = kStampEpochYear};
  ReadClock(reader, time);
  return {static_cast<uint32_t>(SecondsSince(kStampEpochYear, time))};
}

void SmsTime::WriteTimeOfDay(ByteWriter& writer) const {
  const CalendarTime time = BreakDown(kStampEpochYear, seconds);
  writer.U8(ToDigits(time.hour)).U8(ToDigits(time.minute)).U8(ToDigits(time.second));
}

}  // namespace qvapi
