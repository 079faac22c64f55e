#include "frame/codecs/sms_pdu.h"

#include <algorithm>

#include "frame/failure.h"

namespace qvapi {
namespace {

// The first octet.
constexpr uint8_t kTypeMask = 0x03;
constexpr uint8_t kDeliverBits = 0;
constexpr uint8_t kSubmitBits = 1;
constexpr uint8_t kStatusBits = 2;
constexpr uint8_t kMoreOrRejectBit = 0x04;
constexpr uint8_t kValidityMask = 0x18;
constexpr uint8_t kStatusReportBit = 0x20;
constexpr uint8_t kHeaderBit = 0x40;
constexpr uint8_t kReplyPathBit = 0x80;

// The parameter indicator.
constexpr uint8_t kHasProtocol = 0x01;
constexpr uint8_t kHasScheme = 0x02;
constexpr uint8_t kHasUserData = 0x04;

// The first octet of an enhanced validity period.
constexpr uint8_t kEnhancedFormMask = 0x03;
constexpr uint8_t kEnhancedNone = 0;
constexpr uint8_t kEnhancedTimeOfDay = 3;

// Inside this file a failure is thrown as a result code with the value of its SmsResult.
constexpr QVRESULT CodeOf(SmsResult result) { return static_cast<QVRESULT>(result); }
[[noreturn]] void Fail(SmsResult result) { ThrowError(CodeOf(result)); }

template <class Body>
SmsResult Run(Body body) {
  const QVRESULT code = CodeOfFailure(body);
  if (code == QV_OK) return SmsResult::kOk;
  return Failed(code) ? SmsResult::kBadArgument : static_cast<SmsResult>(code);
}

bool IsAssignedElement(uint8_t id) {
  return (id <= 0x13 && id != 0x02) || id == 0x20 || (id >= 0x70 && id <= 0x9F) ||
         (id >= 0xC0 && id <= 0xDF);
}

void SetElement(SmsRecord& record, uint8_t identifier, ByteView data) {
  std::erase_if(record.elements, [&](const auto& old) { return old.identifier == identifier; });
  record.elements.push_back({identifier, Bytes(data.begin(), data.end())});
}

class PduReader {
 public:
  PduReader(ByteView pdu, SmsRecord& record)
      : in_(pdu, CodeOf(SmsResult::kMalformed)), record_(record) {}

  void Read() {
    const uint8_t first = in_.U8();
    record_.has_header = first & kHeaderBit;
    record_.status_report = first & kStatusReportBit;
    switch (first & kTypeMask) {
      case kSubmitBits:
        ReadSubmit(first);
        break;
      case kStatusBits:
        ReadStatusReport(first);
        break;
      default:
        ReadDeliver(first);
    }
    if (!in_.AtEnd()) Fail(SmsResult::kLengthMismatch);
  }

 private:
  void ReadDeliver(uint8_t first) {
    record_.type = SmsType::kDeliver;
    record_.reply_path = first & kReplyPathBit;
    record_.more_messages = first & kMoreOrRejectBit;
    ReadAddress();
    record_.protocol_identifier = in_.U8();
    record_.data_coding_scheme = in_.U8();
    record_.time_stamp = SmsTime::Read(in_);
    ReadUserData();
  }

  void ReadSubmit(uint8_t first) {
    record_.type = SmsType::kSubmit;
    record_.reply_path = first & kReplyPathBit;
    record_.reject_duplicates = first & kMoreOrRejectBit;
    record_.validity_format = static_cast<SmsValidityFormat>(first & kValidityMask);
    record_.message_reference = in_.U8();
    ReadAddress();
    record_.protocol_identifier = in_.U8();
    record_.data_coding_scheme = in_.U8();
    ReadValidity();
    ReadUserData();
  }

  void ReadStatusReport(uint8_t first) {
    record_.type = SmsType::kStatusReport;
    record_.more_messages = first & kMoreOrRejectBit;
    record_.message_reference = in_.U8();
    ReadAddress();
    record_.time_stamp = SmsTime::Read(in_);
    record_.discharge_time = SmsTime::Read(in_);
    record_.cause_or_status = in_.U8();
    if (in_.AtEnd()) return;
    const uint8_t indicator = record_.parameter_indicator = in_.U8();
    if (indicator & kHasProtocol) record_.protocol_identifier = in_.U8();
    if (indicator & kHasScheme) record_.data_coding_scheme = in_.U8();
    if (indicator & kHasUserData) ReadUserData();
  }

  void ReadAddress() {
    auto address = SmsDecodeAddress(in_.Take(SmsAddressFieldSize(in_.Peek())));
    if (!address) Fail(SmsResult::kBadAddress);
    record_.address = std::move(*address);
  }

  void ReadValidity() {
    if (record_.validity_format == SmsValidityFormat::kRelative) {
      record_.validity_period = in_.U8();
    } else if (record_.validity_format == SmsValidityFormat::kAbsolute) {
      record_.time_stamp = SmsTime::Read(in_);
    } else if (record_.validity_format == SmsValidityFormat::kEnhanced) {
      ByteReader period = in_.Section(kSmsTimeStampSize);
      record_.validity_period = period.U8();
      const uint8_t form = record_.validity_period & kEnhancedFormMask;
      if (form == kEnhancedTimeOfDay) {
        record_.time_stamp = SmsTime::ReadTimeOfDay(period);
      } else if (form != kEnhancedNone) {
        record_.time_stamp.seconds = period.U8();
      }
    }
  }

  // Answers the size of the header, and leaves it unread: it counts as user data.
  size_t PeekHeader() {
    ByteReader ahead = in_;
    ByteReader header = ahead.Section(ahead.U8());
    const size_t size = 1 + header.remaining();
    do {
      const uint8_t identifier = header.U8();
      const ByteView data = header.Take(header.U8());
      if (data.empty()) Fail(SmsResult::kMalformed);
      if (IsAssignedElement(identifier)) SetElement(record_, identifier, data);
    } while (!header.AtEnd());
    return size;
  }

  // 7-bit data that is cut short is read as far as it goes. The others take all that is left.
  void ReadUserData() {
    const uint8_t length = in_.U8();
    if (length == 0) return;
    const size_t header_size = record_.has_header ? PeekHeader() : 0;
    const size_t available = std::min(in_.remaining(), kSmsMaxUserDataOctets);
    const SmsAlphabet alphabet = SmsDcsAlphabet(record_.data_coding_scheme);
    if (alphabet == SmsAlphabet::kGsm7) {
      const ByteView packed = in_.Take(std::min(available, OctetsToHold(length)));
      record_.user_data = UnpackSeptets(packed, length, header_size);
      return;
    }
    const ByteView body = in_.Take(available).subspan(std::min(available, header_size));
    record_.user_data = alphabet == SmsAlphabet::kUcs2
                            ? ByteWriter().Utf16(SmsReadUcs2(body)).Take()
                            : Bytes(body.begin(), body.end());
  }

  ByteReader in_;
  SmsRecord& record_;
};

class PduWriter {
 public:
  explicit PduWriter(const SmsRecord& record) : record_(record) {}

  Bytes Write() {
    switch (record_.type) {
      case SmsType::kDeliver:
        WriteDeliver();
        break;
      case SmsType::kSubmit:
        WriteSubmit();
        break;
      case SmsType::kDeliverReport:
      case SmsType::kSubmitReport:
        WriteReport();
        break;
      case SmsType::kStatusReport:
        WriteStatusReport();
        break;
      case SmsType::kCommand:
        WriteCommand();
        break;
      default:
        Fail(SmsResult::kBadArgument);
    }
    return out_.Take();
  }

 private:
  static uint8_t Bit(bool set, uint8_t bit) { return set ? bit : 0; }

  void WriteFirstOctet(uint8_t bits) { out_.U8(bits | Bit(record_.has_header, kHeaderBit)); }
  uint8_t StatusReportBit() const { return Bit(record_.status_report, kStatusReportBit); }

  void WriteDeliver() {
    WriteFirstOctet(kDeliverBits | StatusReportBit() | Bit(record_.reply_path, kReplyPathBit) |
                    Bit(record_.more_messages, kMoreOrRejectBit));
    WriteAddress();
    out_.U8(record_.protocol_identifier).U8(record_.data_coding_scheme);
    record_.time_stamp.Write(out_);
    WriteUserData();
  }

  void WriteSubmit() {
    WriteFirstOctet(kSubmitBits | StatusReportBit() | Bit(record_.reply_path, kReplyPathBit) |
                    Bit(record_.reject_duplicates, kMoreOrRejectBit) |
                    static_cast<uint8_t>(record_.validity_format));
    out_.U8(record_.message_reference);
    WriteAddress();
    out_.U8(record_.protocol_identifier).U8(record_.data_coding_scheme);
    WriteValidity();
    WriteUserData();
  }

  void WriteReport() {
    const bool of_submit = record_.type == SmsType::kSubmitReport;
    WriteFirstOctet(of_submit ? kSubmitBits : kDeliverBits);
    if (record_.negative_report) out_.U8(record_.cause_or_status);
    out_.U8(record_.parameter_indicator);
    if (of_submit) record_.time_stamp.Write(out_);
    WriteIndicatedFields();
  }

  void WriteStatusReport() {
    WriteFirstOctet(kStatusBits | StatusReportBit() | Bit(record_.more_messages, kMoreOrRejectBit));
    out_.U8(record_.message_reference);
    WriteAddress();
    record_.time_stamp.Write(out_);
    record_.discharge_time.Write(out_);
    out_.U8(record_.cause_or_status);
    if (record_.parameter_indicator != 0) out_.U8(record_.parameter_indicator);
    WriteIndicatedFields();
  }

  void WriteCommand() {
    WriteFirstOctet(kStatusBits | StatusReportBit());
    out_.U8(record_.message_reference).U8(record_.protocol_identifier);
    out_.U8(record_.command_type).U8(record_.message_number);
    WriteAddress();
    out_.U8(0);  // No command data.
  }

  void WriteIndicatedFields() {
    if (record_.parameter_indicator & kHasProtocol) out_.U8(record_.protocol_identifier);
    if (record_.parameter_indicator & kHasScheme) out_.U8(record_.data_coding_scheme);
    if (record_.parameter_indicator & kHasUserData) WriteUserData();
  }

  void WriteAddress() {
    const auto field = SmsEncodeAddress(record_.address.number, record_.address.type);
    if (!field) Fail(SmsResult::kBadArgument);
    out_.Append(*field);
  }

  void WriteValidity() {
    if (record_.validity_format == SmsValidityFormat::kRelative) {
      out_.U8(record_.validity_period);
    } else if (record_.validity_format == SmsValidityFormat::kAbsolute) {
      record_.time_stamp.Write(out_);
    } else if (record_.validity_format == SmsValidityFormat::kEnhanced) {
      const size_t end = out_.size() + kSmsTimeStampSize;
      out_.U8(record_.validity_period);
      const uint8_t form = record_.validity_period & kEnhancedFormMask;
      if (form == kEnhancedTimeOfDay) {
        record_.time_stamp.WriteTimeOfDay(out_);
      } else if (form != kEnhancedNone) {
        out_.U8(record_.time_stamp.seconds & 0xFF);
      }
      out_.Zeros(end - out_.size());
    }
  }

  Bytes Header() const {
    ByteWriter elements;
    for (const auto& [identifier, data] : record_.elements) {
      if (!record_.has_header || !IsAssignedElement(identifier)) continue;
      elements.U8(identifier).U8(static_cast<uint8_t>(data.size())).Append(data);
    }
    if (elements.size() == 0) return {};
    return ByteWriter().U8(static_cast<uint8_t>(elements.size())).Append(elements.view()).Take();
  }

  void WriteUserData() {
    const SmsAlphabet alphabet = SmsDcsAlphabet(record_.data_coding_scheme);
    const Bytes header = Header();
    Bytes text = record_.user_data;
    if (alphabet == SmsAlphabet::kUcs2) {
      for (size_t i = 1; i < text.size(); i += 2) std::swap(text[i - 1], text[i]);
    }
    const bool gsm7 = alphabet == SmsAlphabet::kGsm7;
    const Bytes data =
        gsm7 ? PackSeptets(text, header) : ByteWriter().Append(header).Append(text).Take();
    if (data.size() > kSmsMaxUserDataOctets) Fail(SmsResult::kBadArgument);
    const size_t length = gsm7 ? SeptetsToHold(header.size()) + text.size() : data.size();
    out_.U8(static_cast<uint8_t>(length)).Append(data);
  }

  const SmsRecord& record_;
  ByteWriter out_;
};

}  // namespace

const SmsInfoElement* SmsRecord::FindElement(uint8_t identifier) const {
  const auto found = std::ranges::find(elements, identifier, &SmsInfoElement::identifier);
  return found == elements.end() ? nullptr : &*found;
}

SmsResult SmsDecodePdu(SmsRecord& record, ByteView pdu) {
  record = {};
  if (pdu.empty()) return SmsResult::kBadArgument;
  return Run([&] { PduReader(pdu, record).Read(); });
}

SmsResult SmsEncodePdu(const SmsRecord& record, Bytes& pdu) {
  pdu.clear();
  return Run([&] { pdu = PduWriter(record).Write(); });
}

void SmsSetUdhElement(SmsRecord& record, ByteView data) {
  if (!data.empty()) SetElement(record, kSmsConcatenationElement, data);
}

}  // namespace qvapi
