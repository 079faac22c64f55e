/*
 * Parses the input twice with a reset between, then encodes the document if there is one.
 * Undecodable input is fine, but a decoded document that the encoder refuses aborts.
 */
#include <cstdlib>

#include "frame/codecs/wbxml.h"

using namespace qvapi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CWBXMLDecoder decoder;
  decoder.SetInput({data, size});
  decoder.Parse();
  decoder.Reset();
  decoder.Parse();

  XmlDocument document;
  if (decoder.GetDocument(document) != QV_OK) return 0;
  CWBXMLEncoder encoder;
  encoder.Reset();
  encoder.SetDocument(document);
  if (encoder.Encode() != QV_OK) abort();
  return 0;
}
