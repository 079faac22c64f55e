/*
 * Decodes the input as an MMS header and aborts when the returned number exceeds the input's size;
 * negative results pass.
 */
#include <cstdlib>

#include "frame/codecs/mms_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvapi::CMMSHeader header;
  if (qvapi::CMMSCodec2::DecodeHeader({data, size}, header) > static_cast<int32_t>(size)) abort();
  return 0;
}
