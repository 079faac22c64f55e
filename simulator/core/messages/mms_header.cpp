#include "simulator/core/messages/mms_header.h"

#include <chrono>
#include <map>

namespace qvsim {
namespace {

// Header fields of the MMS encapsulation.
constexpr uint8_t kBcc = 0x81;
constexpr uint8_t kCc = 0x82;
constexpr uint8_t kContentType = 0x84;
constexpr uint8_t kDate = 0x85;
constexpr uint8_t kFrom = 0x89;
constexpr uint8_t kMessageType = 0x8C;
constexpr uint8_t kTo = 0x97;
constexpr uint8_t kAddressPresent = 0x80;

// What the first octet of a WSP value says.
constexpr uint8_t kLengthFollows = 31;  // Below it, the octet is the length.
constexpr uint8_t kQuote = 0x7F;
constexpr uint8_t kShortInteger = 0x80;  // From here on, the octet is the value.

constexpr uint64_t kLatin1 = 4;

class WspReader {
 public:
  explicit WspReader(std::string_view octets) : rest_(octets) {}

  uint8_t Peek() const {
    if (rest_.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
    return static_cast<uint8_t>(rest_[0]);
  }
  uint8_t Octet() { return static_cast<uint8_t>(Take(1)[0]); }

  std::string_view Text() {
    if (Peek() == kQuote) Octet();
    const std::string_view text = Take(rest_.find('\0'));
    Octet();
    return text;
  }

  // The octets of a value that begins with its length.
  std::string_view Counted() {
    const uint8_t length = Octet();
    if (length > kLengthFollows) Refuse(QV_ERR_BAD_FILE_FORMAT);
    return Take(length < kLengthFollows ? length : VariableLength());
  }

  uint64_t Integer() {
    if (Peek() >= kShortInteger) return Octet() - kShortInteger;
    uint64_t value = 0;
    for (const char octet : Counted()) value = value << 8 | static_cast<uint8_t>(octet);
    return value;
  }

  String EncodedText() {
    if (Peek() == 0 || Peek() > kLengthFollows) return FromUtf8(Text());
    WspReader value(Counted());
    const bool latin1 = value.Integer() == kLatin1;
    return latin1 ? qvapi::FromLatin1(value.Text()) : FromUtf8(value.Text());
  }

  void SkipValue() {
    if (Peek() >= kShortInteger) {
      Octet();
    } else if (Peek() > kLengthFollows) {
      Text();
    } else {
      Counted();
    }
  }

 private:
  std::string_view Take(size_t count) {
    if (count > rest_.size()) Refuse(QV_ERR_BAD_FILE_FORMAT);
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }

  size_t VariableLength() {
    size_t length = 0;
    for (bool more = true; more;) {
      more = Peek() & 0x80;
      length = length << 7 | (Octet() & 0x7F);
    }
    return length;
  }

  std::string_view rest_;
};

versit::MessageAddress ToAddress(String text) {
  text = text.substr(0, text.find(QVTEXT("/TYPE=PLMN")));
  return {text.find('@') == text.npos ? CA_MESSAGE_ADDRESS_NUMBER : CA_MESSAGE_ADDRESS_EMAIL, text};
}

versit::Date FromUnixTime(uint32_t seconds) {
  namespace chrono = std::chrono;
  const chrono::sys_seconds moment{chrono::seconds(seconds)};
  const chrono::sys_days midnight = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day day(midnight);
  const chrono::hh_mm_ss time(moment - midnight);
  return {static_cast<uint16_t>(static_cast<int>(day.year())),
          static_cast<uint8_t>(static_cast<unsigned>(day.month())),
          static_cast<uint8_t>(static_cast<unsigned>(day.day())),
          static_cast<uint8_t>(time.hours().count()),
          static_cast<uint8_t>(time.minutes().count()),
          static_cast<uint8_t>(time.seconds().count())};
}

}  // namespace

MmsHeader ReadMmsHeader(std::string_view pdu) {
  WspReader reader(pdu);
  if (reader.Peek() != kMessageType) Refuse(QV_ERR_BAD_FILE_FORMAT);

  MmsHeader header;
  std::map<uint8_t, std::vector<String>> addresses;
  while (reader.Peek() != kContentType) {
    if (reader.Peek() < kShortInteger) {  // An application's field: a name and a text.
      reader.Text();
      reader.Text();
      continue;
    }
    const uint8_t field = reader.Octet();
    if (field == kDate) {
      const auto seconds = static_cast<uint32_t>(reader.Integer());
      if (seconds != 0) header.date = FromUnixTime(seconds);
    } else if (field == kFrom) {
      WspReader value(reader.Counted());
      if (value.Octet() == kAddressPresent) addresses[field].push_back(value.EncodedText());
    } else if (field == kTo || field == kCc || field == kBcc) {
      addresses[field].push_back(reader.EncodedText());
    } else {
      reader.SkipValue();
    }
  }

  for (const uint8_t field : {kFrom, kTo, kCc, kBcc}) {
    for (const String& text : addresses[field]) {
      if (!text.empty()) header.addresses.push_back(ToAddress(text));
    }
  }
  return header;
}

}  // namespace qvsim
