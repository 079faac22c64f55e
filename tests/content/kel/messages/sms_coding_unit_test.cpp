#include "content/kel/messages/sms_coding.h"

#include <gtest/gtest.h>

#include "frame/codecs/sms_segments.h"

namespace qvtest {
namespace {

using namespace qvapi;

TEST(SmsCodingTest, ChoosesTheAlphabetByTheText) {
  struct Case {
    const WCHAR* text;
    bool strict;
    uint8_t without_text;
    uint8_t scheme;
  };
  const Case cases[] = {
      {QVTEXT("hello €"), false, kSmsSchemeGsm7, kSmsSchemeGsm7},
      {QVTEXT("\u00C0"), false, kSmsSchemeGsm7, kSmsSchemeGsm7},  // Replaced by "A".
      {QVTEXT("\u00C0"), true, kSmsSchemeGsm7, kSmsSchemeUcs2},
      {QVTEXT("\u4E2D"), false, kSmsSchemeGsm7, kSmsSchemeUcs2},
      {QVTEXT(""), false, kSmsSchemeUcs2, kSmsSchemeUcs2},
      {QVTEXT(""), true, kSmsSchemeGsm7, kSmsSchemeGsm7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSmsScheme(c.text, c.strict, c.without_text), c.scheme)
        << ToUtf8(c.text) << " strict " << c.strict;
  }
  EXPECT_EQ(SchemeOfStatus(CA_MESSAGE_CODING_UCS2 | CA_MESSAGE_BODY_TEXT), kSmsSchemeUcs2);
  EXPECT_EQ(SchemeOfStatus(CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_BODY_TEXT), kSmsSchemeGsm7);
  EXPECT_EQ(SchemeOfStatus(CA_MESSAGE_CODING_8BIT), kSmsSchemeGsm7);
  EXPECT_TRUE(IsBinaryMessage(CA_MESSAGE_CODING_8BIT | CA_MESSAGE_BODY_BINARY));
  EXPECT_FALSE(IsBinaryMessage(CA_MESSAGE_CODING_8BIT | CA_MESSAGE_BODY_TEXT));
}

TEST(SmsCodingTest, KeepsAnEscapeWithItsExtensionCodeWhenCutting) {
  String text(152, 'a');
  text += QVTEXT("€");
  text += String(10, 'b');
  const auto segments = SmsEncodeSubmit(ChooseSmsScheme(text, false), 7, text);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].length, 159);  // 7 septets of header and 152 "a".
  EXPECT_EQ(segments[1].length, 19);   // The escape pair and ten "b".
}

TEST(SmsCodingTest, GivesTheTypeOfAddress) {
  struct Case {
    const WCHAR* given;
    const WCHAR* number;
    uint8_t type;
  };
  const Case cases[] = {
      {QVTEXT("+49 (123) 45-6"), QVTEXT("+49123456"), kSmsInternationalAddress},
      {QVTEXT("0123_45"), QVTEXT("012345"), kSmsUnknownAddress},
      {QVTEXT("my_name@x.org"), QVTEXT("my_name@x.org"), kSmsAlphanumericAddress},
      {QVTEXT("Info Line"), QVTEXT("Info Line"), kSmsAlphanumericAddress},
  };
  for (const Case& c : cases) {
    const SmsAddress address = SmsAddressOf(c.given);
    EXPECT_EQ(address.number, c.number) << ToUtf8(c.given);
    EXPECT_EQ(address.type, c.type) << ToUtf8(c.given);
  }
}

}  // namespace
}  // namespace qvtest
