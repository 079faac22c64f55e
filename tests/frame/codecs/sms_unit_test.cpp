#include <gtest/gtest.h>

#include "frame/codecs/sms_pdu.h"
#include "tests/frame/codecs/hex.h"

namespace qvapi {
namespace {

using qvtest::Hex;

constexpr uint8_t kGsm7 = 0x00, kUcs2 = 0x08;
constexpr char kSubmit[] = "11 00 07 91 94 21 43 F5 00 00 FF 05 E8 32 9B FD 06";
const std::string kStamp = " 80 70 10 21 00 00 88 ";

Bytes Encode(const SmsRecord& record) {
  Bytes pdu;
  EXPECT_EQ(SmsEncodePdu(record, pdu), SmsResult::kOk);
  return pdu;
}

TEST(SmsPduTest, SubmitIsWrittenAndRead) {
  SmsRecord record{.type = SmsType::kSubmit,
                   .validity_format = SmsValidityFormat::kRelative,
                   .validity_period = 0xFF,
                   .address = {QVTEXT("+4912345"), kSmsInternationalAddress},
                   .user_data = SmsUcs2ToGsm7(QVTEXT("hello")).codes};
  Bytes pdu = Encode(record);
  EXPECT_EQ(pdu, Hex(kSubmit));

  SmsRecord read;
  ASSERT_EQ(SmsDecodePdu(read, pdu), SmsResult::kOk);
  EXPECT_EQ(read.address.number, QVTEXT("+4912345"));
  EXPECT_EQ(SmsGsm7ToUcs2(read.user_data), QVTEXT("hello"));

  read.user_data.resize(161);
  EXPECT_EQ(SmsEncodePdu(read, pdu), SmsResult::kBadArgument);
  record.address = {QVTEXT("12+34"), kSmsUnknownAddress};
  EXPECT_EQ(SmsEncodePdu(record, pdu), SmsResult::kBadArgument);
  EXPECT_TRUE(pdu.empty());
}

TEST(SmsPduTest, EveryKindOfPduComesBackAsItWas) {
  const std::string kPdus[] = {
      "E4 03 81 21 F3 00 00" + kStamp + "08 05 00 03 2A 02 01 C2",
      "40 07 D1 49 B7 F9 0D 00 08" + kStamp + "08 05 00 03 2A 02 02 04 16",
      "00 00 81 00 F5" + kStamp + "03 00 01 02",
      "1D 07 02 81 BA 00 00" + kStamp + "00",
      "09 07 02 81 21 00 00 03 21 43 65 00 00 00 00",
      "09 07 02 81 21 00 00 02 1E 00 00 00 00 00 00",
      "06 07 02 81 21" + kStamp + kStamp + "40",
      "06 07 02 81 21" + kStamp + kStamp + "00 06 04 01 55",
  };
  for (const std::string& pdu : kPdus) {
    SmsRecord record;
    ASSERT_EQ(SmsDecodePdu(record, Hex(pdu)), SmsResult::kOk) << pdu;
    EXPECT_EQ(Encode(record), Hex(pdu)) << pdu;
  }
}

TEST(SmsPduTest, HeaderIsKeptApartFromTheText) {
  SmsRecord record;
  SmsDecodePdu(record, Hex("40 00 81 00 00" + kStamp + "08 05 00 03 2A 02 01 C2"));
  EXPECT_EQ(SmsGsm7ToUcs2(record.user_data), QVTEXT("a"));
  SmsSetUdhElement(record, Hex("07 03 02"));
  EXPECT_EQ(record.elements.size(), 1u);
  EXPECT_EQ(record.FindElement(kSmsConcatenationElement)->data, Hex("07 03 02"));
}

TEST(SmsPduTest, ReportsAndCommandsAreWritten) {
  SmsRecord record{.negative_report = true, .cause_or_status = 0xD3, .parameter_indicator = 1};
  record.type = SmsType::kDeliverReport;
  EXPECT_EQ(Encode(record), Hex("00 D3 01 00"));
  record.type = SmsType::kSubmitReport;
  EXPECT_EQ(Encode(record), Hex("01 D3 01 00 10 10 00 00 00 00 00"));
  EXPECT_EQ(Encode({.type = SmsType::kCommand, .command_type = 2, .message_number = 9}),
            Hex("02 00 00 02 09 00 80 00"));
}

TEST(SmsPduTest, BadPdusGetTheirCodes) {
  const std::pair<std::string, SmsResult> kCases[] = {
      {"", SmsResult::kBadArgument},
      {kSubmit + std::string(" 00"), SmsResult::kLengthMismatch},
      {"00 02 81 21 00 00 80 70 10", SmsResult::kMalformed},
      {"00 0B 91 94 21", SmsResult::kMalformed},
      {"00 16 81 11 11 11 11 11 11 11 11 11 11 11 00 00" + kStamp + "00", SmsResult::kBadAddress},
      {"40 00 81 00 04" + kStamp + "03 02 00 00", SmsResult::kMalformed},
      {"40 00 81 00 04" + kStamp + "05 04 00 03 01 02", SmsResult::kMalformed},
      {"06 07 02 81 21" + kStamp + kStamp + "00 03 00", SmsResult::kMalformed},
  };
  for (const auto& [pdu, result] : kCases) {
    SmsRecord record;
    EXPECT_EQ(SmsDecodePdu(record, Hex(pdu)), result) << pdu;
  }
}

TEST(SmsAddressTest, FieldsAreWrittenAndRead) {
  EXPECT_EQ(SmsEncodeAddress(QVTEXT("Info"), 0x51), Hex("07 D1 49 B7 F9 0D"));
  EXPECT_EQ(SmsEncodeAddress(QVTEXT("123"), 0x01, SmsAddressForm::kOctets), Hex("03 81 21 F3"));
  EXPECT_EQ(SmsEncodeAddress({}, 0x01, SmsAddressForm::kOctetsOrEmpty), Hex("00"));
  EXPECT_FALSE(SmsEncodeAddress(String(21, '1'), 0x01));
  EXPECT_FALSE(SmsEncodeAddress(String(12, 'x'), 0x51));

  EXPECT_EQ(SmsDecodeAddress(Hex("07 D1 49 B7 F9 0D"))->number, QVTEXT("Info"));
  EXPECT_EQ(SmsDecodeAddress(Hex("15 91 21 43 65 87 09 21 43 65 87 09 F1"))->number,
            QVTEXT("+123456789012345678901"));
  EXPECT_FALSE(SmsDecodeAddress(Hex("0B 91 94 21")));
  EXPECT_EQ(SmsDecodeAddress(Hex("04 D0 11 00"))->special_indication, 3);
  EXPECT_EQ(SmsDecodeAddress(Hex("04 D0 91 00"))->special_indication, 7);
  EXPECT_EQ(SmsDecodeAddress(Hex("0B D0 40 4D 64 D3 50 00"))->special_indication, 0x80);
}

TEST(SmsTimeTest, StampsCarryTheirZone) {
  const CalendarTime noon{.hour = 12, .day = 1, .month = 7, .year = 2008};
  const struct {
    uint8_t zone, last_octet, quarters;
    int utc_hour;
  } kCases[] = {{8, 0x80, 8, 10}, {0x94, 0x0A, 20, 17}};
  for (const auto& c : kCases) {
    const SmsTimeStamp stamp = SmsEncodeTimeStamp(noon, c.zone);
    EXPECT_EQ(stamp, (SmsTimeStamp{0x80, 0x70, 0x10, 0x21, 0, 0, c.last_octet}));
    EXPECT_EQ(SmsDecodeTimeStamp(stamp)->utc.hour, c.utc_hour);
    EXPECT_EQ(SmsDecodeTimeStamp(stamp)->zone_quarters, c.quarters);
  }
  EXPECT_EQ(SmsEncodeTimeStamp({.year = 1999}, 0)[0], 0x99);
  EXPECT_EQ(SmsDecodeTimeStamp(Hex("80 20 03 00 00 00 00"))->utc, CalendarTime{});
  EXPECT_FALSE(SmsDecodeTimeStamp(Hex("80 70 10")));

  const CalendarTime may{.hour = 12, .day = 1, .month = 5, .year = 2010};
  EXPECT_EQ(TmToSeconds1980(may), 0x390D71C0u);
  EXPECT_EQ(Seconds1980ToTm(0x390D71C0), may);
}

TEST(SmsTextTest, AlphabetConvertsExactlyOrSaysThatItCouldNot) {
  const struct {
    String text;
    const char* codes;
    Gsm7Quality quality;
  } kCases[] = {{QVTEXT("@Éà€"), "00 1F 7F 1B 65", Gsm7Quality::kExact},
                {QVTEXT("Àώ"), "41 15", Gsm7Quality::kTransliterated},
                {String(QVTEXT("中\0"), 2), "20 20", Gsm7Quality::kLossy}};
  for (const auto& c : kCases) {
    EXPECT_EQ(SmsUcs2ToGsm7(c.text).codes, Hex(c.codes));
    EXPECT_EQ(SmsUcs2ToGsm7(c.text).quality, c.quality);
  }
  EXPECT_EQ(SmsGsm7ToUcs2(Hex("1B 41 1B 1B 1B")), QVTEXT(" A  "));
  EXPECT_EQ(SmsIsGsm7Text(QVTEXT("À"), Gsm7Mode::kTransliterate), Gsm7Fit::kFits);
  EXPECT_EQ(SmsIsGsm7Text(QVTEXT("À"), Gsm7Mode::kExact), Gsm7Fit::kDoesNotFit);
  EXPECT_EQ(SmsIsGsm7Text(QVTEXT("a中"), Gsm7Mode::kTransliterate), Gsm7Fit::kDoesNotFit);
  EXPECT_EQ(SmsIsGsm7Text({}, Gsm7Mode::kExact), Gsm7Fit::kNoText);

  const std::pair<uint8_t, int> kSchemes[] = {
      {0x48, 8}, {0x0C, 0}, {0x88, 0}, {0xE0, 8}, {0xFC, 4}};
  for (const auto& [scheme, alphabet] : kSchemes) {
    EXPECT_EQ(static_cast<int>(SmsDcsAlphabet(scheme)), alphabet);
  }
}

TEST(SmsTextTest, SegmentsHaveTheirLengthsAndJoinToTheText) {
  using Shape = std::vector<std::pair<int, size_t>>;  // Length and size of each segment.
  const struct {
    uint8_t scheme;
    String text;
    Shape shape;
  } kCases[] = {
      {kGsm7, {}, {{0, 0}}},
      {kGsm7, String(160, 'a'), {{160, 140}}},
      {kGsm7, String(161, 'a'), {{160, 140}, {15, 14}}},
      {kGsm7, String(152, 'a') + QVTEXT("€") + String(10, 'b'), {{159, 140}, {19, 17}}},
      {kUcs2, String(70, 0x416), {{140, 140}}},
      {kUcs2, String(71, 0x416), {{134, 140}, {8, 14}}},
  };
  for (const auto& c : kCases) {
    const size_t header = c.shape.size() > 1 ? 6 : 0;
    Shape shape;
    String joined;
    for (const SmsSegment& segment : SmsEncodeSubmit(c.scheme, 0x012A, c.text)) {
      shape.emplace_back(segment.length, segment.data.size());
      joined += SmsDecodeUserData(header, c.scheme, segment.length, segment.data).text;
    }
    EXPECT_EQ(shape, c.shape);
    EXPECT_EQ(joined, c.text);
    EXPECT_EQ(SmsGetSegmentCount(c.scheme, c.text), c.shape.size());
  }
  EXPECT_EQ(SmsEncodeSubmit(kGsm7, 0x012A, String(161, 'a'))[1].data,
            Hex("05 00 03 2A 02 02 C2 E1 70 38 1C 0E 87 01"));

  const String endless(67 * 255 + 1, 'a');
  EXPECT_TRUE(SmsEncodeSubmit(kUcs2, 1, endless).empty());
  EXPECT_EQ(SmsGetSegmentCount(kUcs2, endless), 256u);
}

TEST(SmsTextTest, DrawnReferencesAreNeverZeroOrRepeated) {
  uint8_t last = 0;
  for (int i = 0; i < 2000; ++i) {
    const uint8_t reference = SmsEncodeSubmit(kUcs2, kSmsNoReference, String(71, 'a'))[0].data[3];
    ASSERT_NE(reference, 0);
    ASSERT_NE(reference, std::exchange(last, reference));
  }
}

}  // namespace
}  // namespace qvapi
