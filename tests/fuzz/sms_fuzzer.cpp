/*
 * Runs the single SMS decoders on the raw input, then decodes it as a whole PDU, encodes the
 * record and decodes that again, aborting unless the user data survives.
 */
#include <cstdlib>

#include "frame/codecs/sms_pdu.h"

using namespace qvapi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView input(data, size);
  SmsDecodeAddress(input);
  SmsDecodeTimeStamp(input);
  // The first three bytes become the decoder's leading arguments.
  if (size >= 3) SmsDecodeUserData(data[0], data[1], data[2], input.subspan(3));

  // What we write, we read back with the same text.
  SmsRecord record, again;
  Bytes pdu;
  if (SmsDecodePdu(record, input) != SmsResult::kOk) return 0;
  record.has_header = !record.elements.empty();
  if (SmsEncodePdu(record, pdu) != SmsResult::kOk) return 0;
  if (SmsDecodePdu(again, pdu) != SmsResult::kOk || again.user_data != record.user_data) abort();
  return 0;
}
