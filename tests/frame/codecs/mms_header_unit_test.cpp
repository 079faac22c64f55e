#include "frame/codecs/mms_header.h"

#include <gtest/gtest.h>

#include "tests/frame/codecs/hex.h"

namespace qvapi {
namespace {

using qvtest::Hex;

// The header of a message that has these fields between its type and a plain content type.
CMMSHeader HeaderWith(const std::string& fields) {
  const Bytes pdu = Hex("8C 84 " + fields + " 84 A3");
  CMMSHeader header;
  EXPECT_EQ(CMMSCodec2::DecodeHeader(pdu, header), static_cast<int>(pdu.size())) << fields;
  return header;
}

TEST(MmsHeaderTest, ReadsDateAndSenderAndRefusesEveryTruncation) {
  const Bytes pdu = Hex("8C 84 85 04 48 6A 1C 40 89 14 80 '+4912345/TYPE=PLMN' 00 84 A3 'body'");
  CMMSHeader header;
  ASSERT_EQ(CMMSCodec2::DecodeHeader(pdu, header), 32);
  EXPECT_EQ(header.date, 1214913600u);
  EXPECT_EQ(header.sender, QVTEXT("+4912345"));
  EXPECT_EQ(CMMSCodec2::DecodeHeader({}, header), 0);
  for (size_t size = 1; size < 32; ++size) {
    EXPECT_EQ(CMMSCodec2::DecodeHeader(ByteView(pdu).first(size), header), -20) << size;
  }
}

TEST(MmsHeaderTest, RefusesWhatIsNoHeader) {
  for (const char* pdu : {"84 A3", "8C 84 84 1F 90 80 80 80 00 A3",
                          "8C 84 89 1F 7F 80 'a' 00 84 A3", "8C 84 87 1E 81 85 84 A3"}) {
    CMMSHeader header;
    EXPECT_EQ(CMMSCodec2::DecodeHeader(Hex(pdu), header), -20) << pdu;
  }
}

TEST(MmsHeaderTest, SenderMayBeLongOrLeftToTheNetwork) {
  const std::string name(40, 'n');
  EXPECT_EQ(HeaderWith("89 1F 2A 80 '" + name + "' 00").sender, FromUtf8(name));
  EXPECT_FALSE(HeaderWith("89 01 81").sender);
}

TEST(MmsHeaderTest, SubjectIsConvertedByItsCharacterSet) {
  const std::pair<const char*, std::optional<String>> kCases[] = {
      {"96 00", std::nullopt},
      {"96 'a' 80 00", QVTEXT("a€")},
      {"96 05 EA 7F D0 96 00", QVTEXT("Ж")},
      {"96 03 88 B6 00", QVTEXT("Ж")},
      {"96 04 91 82 A0 00", QVTEXT("あ")},
      {"96 06 02 03 E8 'a' 00 00", QVTEXT("")},
  };
  for (const auto& [field, subject] : kCases)
    EXPECT_EQ(HeaderWith(field).subject, subject) << field;
}

TEST(MmsHeaderTest, KeepsKnownFieldsAndPassesOverTheRest) {
  const CMMSHeader header = HeaderWith(
      "98 'id' 00 97 '1/TYPE=PLMN' 00 99 84 9D 02 84 84 9F 01 84 A8 97 '2/TYPE=IPv4' 00 82 'c' 00 "
      "87 04 81 02 0E 10 8A 'news' 00 8E 85");
  EXPECT_EQ(header.to, (std::vector<String>{QVTEXT("1"), QVTEXT("2/TYPE=IPv4")}));
  EXPECT_EQ(header.cc, std::vector<String>{QVTEXT("c")});
  EXPECT_EQ(header.transaction_id, "id");
  EXPECT_EQ(header.expiry.kind, 0x81);
  EXPECT_EQ(header.expiry.value, 3600u);
  EXPECT_EQ(header.message_class_text, "news");
  EXPECT_EQ(header.message_size, 5u);
}

TEST(MmsHeaderTest, RelatedContentTypeGivesItsParameters) {
  CMMSHeader header;
  EXPECT_EQ(CMMSCodec2::DecodeHeader(Hex("8C 80 84 07 B3 8A 's' 00 89 't' 00 01"), header), 11);
  EXPECT_EQ(header.content_type, 0xB3);
  EXPECT_EQ(header.start + header.type, "st");
}

}  // namespace
}  // namespace qvapi
