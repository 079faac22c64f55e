#include "frame/codecs/mms_header.h"

#include <algorithm>

#include "frame/failure.h"
#include "platform/win32.h"

namespace qvapi {
namespace {

// ---- The value encodings of WSP

constexpr uint8_t kHighBit = 0x80;  // Marks a short integer, and a uintvar that goes on.
constexpr uint8_t kLengthQuote = 31;
constexpr uint8_t kTextQuote = 0x7F;
constexpr uint32_t kUtf8Charset = 106;

bool BeginsLength(uint8_t octet) { return octet <= kLengthQuote; }

uint32_t ReadUintvar(ByteReader& in) {
  for (uint64_t value = 0;;) {
    const uint8_t octet = in.U8();
    value = value << 7 | (octet & ~kHighBit);
    if (value > UINT32_MAX) ThrowError(QV_ERR_BAD_FILE_FORMAT);
    if (!(octet & kHighBit)) return static_cast<uint32_t>(value);
  }
}

// An octet that is no length is left unread, and counts as 0.
uint32_t ReadValueLength(ByteReader& in) {
  if (!BeginsLength(in.Peek())) return 0;
  const uint8_t octet = in.U8();
  return octet == kLengthQuote ? ReadUintvar(in) : octet;
}

// An integer wider than 32 bits is passed over and counts as 0.
uint32_t ReadInteger(ByteReader& in) {
  const uint8_t first = in.U8();
  if (first & kHighBit) return first & ~kHighBit;
  const uint64_t value = in.BigEndian(first);
  return first <= sizeof(uint32_t) ? static_cast<uint32_t>(value) : 0;
}

// Inside a value of known length, that length ends a text whose terminator is missing.
enum class Terminator { kRequired, kOptional };

std::string ReadZeroTerminated(ByteReader& in, Terminator terminator) {
  if (!in.AtEnd() && in.Peek() == kTextQuote) in.Skip(1);
  std::string text;
  while (terminator == Terminator::kRequired || !in.AtEnd()) {
    const uint8_t octet = in.U8();
    if (octet == 0) break;
    text += static_cast<char>(octet);
  }
  return text;
}

struct Text {
  std::string octets;
  uint32_t charset = 0;
};

std::optional<Text> ReadText(ByteReader& in) {
  const uint8_t first = in.Peek();
  if (first == 0 || (first & kHighBit)) {
    while (in.U8() & kHighBit) continue;
    return std::nullopt;
  }
  if (!BeginsLength(first)) return Text{ReadZeroTerminated(in, Terminator::kRequired)};
  ByteReader value = in.Section(ReadValueLength(in));
  if (value.AtEnd()) return std::nullopt;
  const uint32_t charset = ReadInteger(value);
  return Text{ReadZeroTerminated(value, Terminator::kOptional), charset};
}

// Character sets are numbered as IANA's MIBenum.
UINT CodePageOf(uint32_t charset) {
  constexpr struct {
    uint32_t first, last;
    UINT first_code_page;
  } kCodePages[] = {
      {4, 12, 28591},  // ISO 8859-1 to -9
      {17, 17, 932},   // Shift_JIS
      {kUtf8Charset, kUtf8Charset, CP_UTF8},
      {1000, 1000, 1200},   // UCS-2, which the system's conversion refuses
      {2026, 2026, 10002},  // Big5
  };
  for (const auto& row : kCodePages) {
    if (charset >= row.first && charset <= row.last)
      return row.first_code_page + charset - row.first;
  }
  return CP_ACP;
}

// A text that cannot be converted comes out empty.
String ToAddress(const Text& text) {
  String wide(text.octets.size(), 0);
  const int size = static_cast<int>(wide.size());
  wide.resize(MultiByteToWideChar(CodePageOf(text.charset), 0, text.octets.data(), size,
                                  wide.data(), size));
  return wide.substr(0, wide.find(QVTEXT("/TYPE=PLMN")));
}

// ---- The fields

using FieldReader = void (*)(ByteReader&, CMMSHeader&);

template <uint8_t CMMSHeader::*kField>
void Octet(ByteReader& in, CMMSHeader& header) {
  header.*kField = in.U8();
}

template <uint32_t CMMSHeader::*kField>
void Integer(ByteReader& in, CMMSHeader& header) {
  header.*kField = ReadInteger(in);
}

template <std::string CMMSHeader::*kField>
void RawText(ByteReader& in, CMMSHeader& header) {
  if (auto text = ReadText(in)) header.*kField = std::move(text->octets);
}

template <std::vector<String> CMMSHeader::*kField>
void Recipient(ByteReader& in, CMMSHeader& header) {
  if (const auto text = ReadText(in)) (header.*kField).push_back(ToAddress(*text));
}

template <CMMSHeader::TimedValue CMMSHeader::*kField>
void Timed(ByteReader& in, CMMSHeader& header) {
  const uint8_t length = in.U8();
  in.Require(length);
  if (length <= 1) return;
  (header.*kField).kind = in.U8();
  (header.*kField).value = ReadInteger(in);
}

void Subject(ByteReader& in, CMMSHeader& header) {
  if (const auto text = ReadText(in)) header.subject = ToAddress(*text);
}

void Sender(ByteReader& in, CMMSHeader& header) {
  constexpr uint8_t kAddressPresent = 0x80;
  header.sender.reset();
  const uint32_t length = ReadValueLength(in);
  in.Require(length);
  if (length == 0 || in.U8() != kAddressPresent) return;
  if (const auto text = ReadText(in)) header.sender = ToAddress({text->octets, kUtf8Charset});
}

void MessageClass(ByteReader& in, CMMSHeader& header) {
  constexpr uint8_t kLastClass = 0x83;
  header.message_class = 0;
  if (!(in.Peek() & kHighBit)) return RawText<&CMMSHeader::message_class_text>(in, header);
  if (const uint8_t octet = in.U8(); octet <= kLastClass) {
    header.message_class = octet;
    header.message_class_text.clear();
  }
}

void ReadParameter(ByteReader& in, uint8_t code, std::string& value) {
  if (in.AtEnd() || (in.Peek() & ~kHighBit) != code) return;
  in.Skip(1);
  value = ReadZeroTerminated(in, Terminator::kOptional);
}

void ContentType(ByteReader& in, CMMSHeader& header) {
  constexpr uint8_t kMultipartRelated = 0xB3, kStartParameter = 0x0A, kTypeParameter = 0x09;
  if (in.Peek() & kHighBit) {
    header.content_type = in.U8();
  } else if (!BeginsLength(in.Peek())) {
    ReadZeroTerminated(in, Terminator::kRequired);
  } else if (ByteReader value = in.Section(ReadValueLength(in)); !value.AtEnd()) {
    const uint8_t media = value.U8();
    header.content_type = media & kHighBit ? media : 0;
    if (media != kMultipartRelated) return;
    ReadParameter(value, kStartParameter, header.start);
    ReadParameter(value, kTypeParameter, header.type);
  }
}

void SkipOctet(ByteReader& in, CMMSHeader&) { in.Skip(1); }
void SkipText(ByteReader& in, CMMSHeader&) { ReadText(in); }
void SkipValue(ByteReader& in, CMMSHeader&) { in.Skip(ReadValueLength(in)); }
void SkipInteger(ByteReader& in, CMMSHeader&) { ReadInteger(in); }

constexpr uint8_t kContentTypeField = 0x84;
constexpr uint8_t kMessageTypeField = 0x8C;

struct Field {
  uint8_t code;
  FieldReader read;
};

// Any other code is passed over alone.
constexpr Field kFields[] = {
    {0x81, Recipient<&CMMSHeader::bcc>},
    {0x82, Recipient<&CMMSHeader::cc>},
    {0x83, RawText<&CMMSHeader::content_location>},
    {kContentTypeField, ContentType},
    {0x85, Integer<&CMMSHeader::date>},
    {0x86, Octet<&CMMSHeader::delivery_report>},
    {0x87, Timed<&CMMSHeader::expiry>},
    {0x88, Timed<&CMMSHeader::delivery_time>},
    {0x89, Sender},
    {0x8A, MessageClass},
    {0x8B, RawText<&CMMSHeader::message_id>},
    {kMessageTypeField, Octet<&CMMSHeader::message_type>},
    {0x8D, Octet<&CMMSHeader::version>},
    {0x8E, Integer<&CMMSHeader::message_size>},
    {0x8F, Octet<&CMMSHeader::priority>},
    {0x90, Octet<&CMMSHeader::read_report>},
    {0x91, Octet<&CMMSHeader::report_allowed>},
    {0x92, Octet<&CMMSHeader::response_status>},
    {0x93, RawText<&CMMSHeader::response_text>},
    {0x94, Octet<&CMMSHeader::sender_visibility>},
    {0x95, Octet<&CMMSHeader::status>},
    {0x96, Subject},
    {0x97, Recipient<&CMMSHeader::to>},
    {0x98, RawText<&CMMSHeader::transaction_id>},
    {0x99, SkipOctet},    // Retrieve-Status
    {0x9A, SkipText},     // Retrieve-Text
    {0x9B, SkipOctet},    // Read-Status
    {0x9C, SkipOctet},    // Reply-Charging
    {0x9D, SkipValue},    // Reply-Charging-Deadline
    {0x9E, SkipText},     // Reply-Charging-ID
    {0x9F, SkipInteger},  // Reply-Charging-Size
    {0xA0, SkipValue},    // Previously-Sent-By
    {0xA1, SkipValue},    // Previously-Sent-Date
    {0xA2, SkipOctet},    // Store
    {0xA3, SkipOctet},    // MM-State
    {0xA4, SkipValue},    // MM-Flags
    {0xA5, SkipOctet},    // Store-Status
    {0xA6, SkipText},     // Store-Status-Text
    {0xA7, SkipOctet},    // Stored
    {0xA9, SkipOctet},    // Totals
    {0xAA, SkipValue},    // Mbox-Totals
    {0xAB, SkipOctet},    // Quotas
    {0xAC, SkipValue},    // Mbox-Quotas
    {0xAD, SkipInteger},  // Message-Count
    {0xAF, SkipInteger},  // Start
    {0xB1, SkipOctet},    // Distribution-Indicator
    {0xB2, SkipValue},    // Element-Descriptor
    {0xB3, SkipInteger},  // Limit
};

}  // namespace

int32_t CMMSCodec2::DecodeHeader(ByteView pdu, CMMSHeader& header) {
  if (pdu.empty()) return 0;
  if (pdu.size() > INT32_MAX || pdu[0] != kMessageTypeField) return kMalformed;
  ByteReader in(pdu);
  try {
    for (uint8_t code = 0; code != kContentTypeField;) {
      code = in.U8();
      const Field* field = std::ranges::find(kFields, code, &Field::code);
      if (field != std::end(kFields)) field->read(in, header);
    }
  } catch (const Failure&) {
    return kMalformed;
  }
  return static_cast<int32_t>(in.position());
}

}  // namespace qvapi
