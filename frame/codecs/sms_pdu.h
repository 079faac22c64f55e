// Transfer-layer PDUs of short messages (3GPP TS 23.040), without a service-centre prefix.
#pragma once

#include "frame/codecs/sms_address.h"
#include "frame/codecs/sms_segments.h"
#include "frame/codecs/sms_time.h"

namespace qvapi {

enum class SmsResult {
  kOk = 1,
  kBadArgument = 2,
  kMalformed = 3,
  kLengthMismatch = 4,
  kBadAddress = 5,
};

enum class SmsType : uint8_t {
  kNone,
  kDeliver,
  kDeliverReport,
  kSubmit,
  kSubmitReport,
  kStatusReport,
  kCommand,
};

// The values are the bits as they stand in the first octet.
enum class SmsValidityFormat : uint8_t {
  kNone = 0x00,
  kEnhanced = 0x08,
  kRelative = 0x10,
  kAbsolute = 0x18,
};

struct SmsInfoElement {
  uint8_t identifier = 0;
  Bytes data;
};

struct SmsRecord {
  SmsType type = SmsType::kNone;
  bool negative_report = false;  // Such a report carries a failure cause.
  uint8_t protocol_identifier = 0;
  uint8_t data_coding_scheme = 0;
  bool more_messages = false;  // The TP-MMS bit as it stands.
  bool reply_path = false;
  bool has_header = false;
  bool status_report = false;
  uint8_t cause_or_status = 0;
  uint8_t parameter_indicator = 0;
  bool reject_duplicates = false;
  SmsValidityFormat validity_format = SmsValidityFormat::kNone;
  uint8_t message_reference = 0;
  uint8_t validity_period = 0;  // The relative period, or the first octet of an enhanced one.
  uint8_t command_type = 0;
  uint8_t message_number = 0;
  SmsTime discharge_time;
  SmsTime time_stamp;  // In a SUBMIT, the absolute or enhanced validity period.
  SmsAddress address;
  std::vector<SmsInfoElement> elements;  // Of the header; at most one for each identifier.

  // The text without its header: GSM codes one to a byte, octets, or little-endian UCS-2.
  Bytes user_data;

  // Null when the header has no such element.
  const SmsInfoElement* FindElement(uint8_t identifier) const;
};

// Gives a DELIVER, a SUBMIT or a STATUS-REPORT. After a failure the record holds what came before.
SmsResult SmsDecodePdu(SmsRecord& record, ByteView pdu);

// `pdu` is left empty by a failure.
SmsResult SmsEncodePdu(const SmsRecord& record, Bytes& pdu);

// Replaces the record's concatenation element. Empty data changes nothing.
void SmsSetUdhElement(SmsRecord& record, ByteView data);

}  // namespace qvapi
