// Times and code pages.

#include <array>
#include <bit>

#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

using Fields = std::array<WORD, 8>;

// SYSTEMTIME is eight WORDs, so the array compares all fields at once, the day of the week among
// them.
Fields FieldsOf(const SYSTEMTIME& time) { return std::bit_cast<Fields>(time); }

TEST(Time, ConvertsBetweenDatesAndTicks) {
  // The fields run year, month, day of the week, day. Ticks are 100 ns counted from 1601, so the
  // second case, one millisecond before 1970, lies 10,000 ticks short of that year's start. The
  // others are a leap day in a century year and the last millisecond that SYSTEMTIME can express.
  const std::pair<SYSTEMTIME, uint64_t> kCases[] = {
      {{1601, 1, 1, 1}, 0},
      {{1969, 12, 3, 31, 23, 59, 59, 999}, 116444735999990000},
      {{2000, 2, 2, 29, 12}, 125962992000000000},
      {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0},
  };
  for (const auto& [date, ticks] : kCases) {
    FILETIME time;
    SYSTEMTIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&date, &time));
    EXPECT_EQ(Ticks(time), ticks);
    ASSERT_TRUE(FileTimeToSystemTime(&time, &back));
    EXPECT_EQ(FieldsOf(back), FieldsOf(date));
  }
}

TEST(Time, RefusesImpossibleDates) {
  // Each date breaks one rule, such as a year before 1601, 30 February, hour 24 or second 60. The
  // month and the day of 257 would pass as 1 if they were cut to a byte.
  const SYSTEMTIME kDates[] = {{},
                               {1600, 12, 0, 31},
                               {2008, 2, 0, 30},
                               {2008, 257, 0, 1},
                               {2008, 1, 0, 257},
                               {2008, 1, 0, 1, 24},
                               {2008, 1, 0, 1, 0, 0, 60}};
  FILETIME time;
  for (const SYSTEMTIME& date : kDates) EXPECT_FALSE(SystemTimeToFileTime(&date, &time));
  SYSTEMTIME date;
  // The top bit is set, which makes the tick count negative as a signed number.
  time = {0, 0x80000000};
  EXPECT_FALSE(FileTimeToSystemTime(&time, &date));
}

TEST(Time, AppliesAZonesRulesOnBothSidesOfEachChange) {
  // Ten hours ahead of UTC, and eleven in summer, which runs from the first Sunday of October to
  // the first Sunday of April and so spans the new year. 20:00 UTC on 31 December is therefore
  // 07:00 on 1 January.
  constexpr TIME_ZONE_INFORMATION kSouthern = {-600, {}, {0, 4, 0, 1, 3}, 0, {}, {0, 10, 0, 1, 2},
                                               -60};
  const struct {
    const TIME_ZONE_INFORMATION& zone;
    SYSTEMTIME utc, local;
    // Set where the local time occurs twice. When summer time ends, 0:30 and 1:30 UTC both read
    // 2:30; the way back yields 0:30, so the case from 1:30 must not return to its start.
    bool ambiguous = false;
  } kCases[] = {
      {kCentralEurope, {2008, 3, 0, 30, 0, 59}, {2008, 3, 0, 30, 1, 59}},
      {kCentralEurope, {2008, 3, 0, 30, 1, 0}, {2008, 3, 0, 30, 3, 0}},
      {kCentralEurope, {2008, 10, 0, 26, 0, 30}, {2008, 10, 0, 26, 2, 30}},
      {kCentralEurope, {2008, 10, 0, 26, 1, 30}, {2008, 10, 0, 26, 2, 30}, true},
      {kSouthern, {2008, 12, 3, 31, 20}, {2009, 1, 4, 1, 7}},
      {kSouthern, {2008, 7, 2, 1, 0}, {2008, 7, 2, 1, 10}},
  };
  for (const auto& [zone, utc, local, ambiguous] : kCases) {
    SYSTEMTIME converted;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &utc, &converted));
    EXPECT_EQ(FieldsOf(converted), FieldsOf(local));
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&zone, &local, &converted));
    EXPECT_EQ(FieldsOf(converted) == FieldsOf(utc), !ambiguous);
  }
}

String Decode(UINT code_page, std::string_view bytes, DWORD flags = 0) {
  const auto count = static_cast<int>(bytes.size());
  // The first call only measures. A refused input measures 0 and leaves the text empty, which the
  // tests of MB_ERR_INVALID_CHARS rely on.
  String text(MultiByteToWideChar(code_page, flags, bytes.data(), count, nullptr, 0), 0);
  MultiByteToWideChar(code_page, flags, bytes.data(), count, text.data(),
                      static_cast<int>(text.size()));
  return text;
}

std::string Encode(UINT code_page, const String& text, BOOL* substituted = nullptr) {
  // Three bytes for each UTF-16 unit are enough for UTF-8: a single unit takes at most three, and
  // a surrogate pair takes four for its two.
  std::string bytes(text.size() * 3, '\0');
  bytes.resize(WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                   bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                   substituted));
  return bytes;
}

TEST(CodePages, ConvertBothWays) {
  // The cases mix characters of one and of several bytes, and each must survive both directions.
  // The 1000 equal bytes try a longer text.
  const struct {
    UINT code_page;
    std::string bytes;
    String text;
  } kCases[] = {
      {CP_UTF8, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", QVTEXT("a\u00E4\u20AC\U0001F600")},
      {CP_ACP, "\x80\x81\xE4", {0x20AC, 0x81, 0xE4}},
      {28591, std::string(1000, '\xA4'), String(1000, 0xA4)},
      {28595, "\xB0", QVTEXT("\u0410")},
      {28599, "\xF0", QVTEXT("\u011F")},
      {932, "\x82\xA0\\\xB1", QVTEXT("\u3042\\\uFF71")},
      {10002, "\xA4\xA4", QVTEXT("\u4E2D")},
  };
  for (const auto& [code_page, bytes, text] : kCases) {
    EXPECT_EQ(Decode(code_page, bytes), text) << code_page;
    EXPECT_EQ(Encode(code_page, text), bytes) << code_page;
  }
}

TEST(CodePages, ReplaceOrRefuseWhatDoesNotConvert) {
  // In order: a byte that UTF-8 never uses, an overlong slash, an encoded surrogate, a value above
  // U+10FFFF and a sequence cut short. How many replacement characters each yields is left open,
  // but nothing else may appear.
  for (const char* broken : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_THAT(Decode(CP_UTF8, broken),
                testing::AllOf(testing::Contains(0xFFFD), testing::Each(0xFFFD)));
    EXPECT_EQ(Decode(CP_UTF8, broken, MB_ERR_INVALID_CHARS), String());
  }
  // The cut sequence must not swallow the letter after it.
  EXPECT_EQ(Decode(CP_UTF8, "\xE2\x82z"), QVTEXT("\uFFFDz"));
  // A surrogate without its partner is written as U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(Encode(CP_UTF8, {0xD800, 'z'}), "\xEF\xBF\xBDz");

  BOOL substituted = FALSE;
  EXPECT_EQ(Encode(CP_ACP, QVTEXT("a\u4E2Dz"), &substituted), "a?z");
  EXPECT_TRUE(substituted);

  WCHAR text[3];
  // A length of -1 takes the terminating zero along: "ab" needs exactly the 3 places there are,
  // "abc" would need 4.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, text, 3), 3);
  EXPECT_EQ(ErrorOf(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, text, 3)),
            ERROR_INSUFFICIENT_BUFFER);
  // Code page 1200 is UTF-16 itself, which this function does not convert.
  EXPECT_EQ(ErrorOf(MultiByteToWideChar(1200, 0, "ab", 2, text, 3)), ERROR_INVALID_PARAMETER);
}

TEST(CodePages, LowerCaseCoversEveryScript) {
  EXPECT_EQ(qvapi::ToLower(QVTEXT("A\u00C4\u0416\u4E2D\U0001F600")),
            QVTEXT("a\u00E4\u0436\u4E2D\U0001F600"));
}

}  // namespace
}  // namespace qvtest
