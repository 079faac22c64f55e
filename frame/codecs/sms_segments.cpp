#include "frame/codecs/sms_segments.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <random>

#include "platform/clock.h"
#include "platform/win32.h"

namespace qvapi {
namespace {

constexpr size_t kConcatenationHeaderSize = 6;
constexpr size_t kMaxCodes = kSmsMaxUserDataOctets * 8 / 7;

// How many of the `size` octets that would end a segment belong with the octets after them.
using Carry = std::function<size_t(ByteView data, size_t size)>;

std::vector<ByteView> Cut(ByteView data, size_t single, size_t segment, const Carry& carry) {
  if (data.size() <= single) return {data};
  std::vector<ByteView> pieces;
  while (!data.empty()) {
    size_t size = std::min(segment, data.size());
    if (size < data.size()) size -= carry(data, size);
    pieces.push_back(data.first(size));
    data = data.subspan(size);
  }
  return pieces;
}

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// A zero character ends the text but does not shorten the data.
Bytes WriteUcs2(StringView text) {
  ByteWriter writer;
  for (WCHAR unit : text.substr(0, text.find(WCHAR{0}))) writer.BigEndian(unit, 2);
  return writer.Zeros(text.size() * 2 - writer.size()).Take();
}

Bytes ConcatenationHeader(uint8_t reference, size_t total, size_t number) {
  constexpr uint8_t kElementSize = 3;
  return {kConcatenationHeaderSize - 1, kSmsConcatenationElement,    kElementSize, reference,
          static_cast<uint8_t>(total),  static_cast<uint8_t>(number)};
}

SmsSegment MakeSegment(bool gsm7, ByteView header, ByteView text) {
  if (gsm7) {
    return {static_cast<uint16_t>(SeptetsToHold(header.size()) + text.size()),
            PackSeptets(text, header)};
  }
  return {static_cast<uint16_t>(text.size()), ByteWriter().Append(header).Append(text).Take()};
}

}  // namespace

std::vector<ByteView> SmsCutCodes(ByteView codes) {
  return Cut(codes, kMaxCodes, kMaxCodes - SeptetsToHold(kConcatenationHeaderSize),
             [](ByteView data, size_t size) -> size_t { return data[size - 1] == kGsm7Escape; });
}

std::vector<ByteView> SmsCutUcs2(ByteView octets, Ucs2Order order) {
  return Cut(octets, kSmsMaxUserDataOctets, kSmsMaxUserDataOctets - kConcatenationHeaderSize,
             [order](ByteView data, size_t size) -> size_t {
               const BYTE first = data[size - 2];
               const BYTE second = data[size - 1];
               const auto unit = static_cast<WCHAR>(
                   order == Ucs2Order::kBigEndian ? first << 8 | second : second << 8 | first);
               return IsHighSurrogate(unit) ? 2 : 0;
             });
}

uint8_t SmsDrawReference() {
  constexpr unsigned kReferences = 255;
  static std::mutex mutex;
  static std::minstd_rand generator(Clock::Get().Now().dwLowDateTime ^ GetCurrentProcessId());
  static unsigned last = 0;
  const std::lock_guard lock(mutex);
  last = (last + 1 + generator() % (kReferences - 1)) % kReferences;
  return static_cast<uint8_t>(last + 1);
}

std::vector<SmsSegment> SmsEncodeSubmit(uint8_t scheme, uint16_t reference, StringView text) {
  const bool gsm7 = SmsDcsAlphabet(scheme) == SmsAlphabet::kGsm7;
  const Bytes data = gsm7 ? SmsUcs2ToGsm7(text).codes : WriteUcs2(text);
  const std::vector<ByteView> pieces =
      gsm7 ? SmsCutCodes(data) : SmsCutUcs2(data, Ucs2Order::kBigEndian);
  if (pieces.size() > kSmsMaxSegments) return {};
  if (pieces.size() == 1) return {MakeSegment(gsm7, {}, data)};

  const uint8_t joiner = reference == kSmsNoReference ? SmsDrawReference() : reference & 0xFF;
  std::vector<SmsSegment> segments;
  for (ByteView piece : pieces) {
    const Bytes header = ConcatenationHeader(joiner, pieces.size(), segments.size() + 1);
    segments.push_back(MakeSegment(gsm7, header, piece));
  }
  return segments;
}

size_t SmsGetSegmentCount(uint8_t scheme, StringView text) {
  switch (SmsDcsAlphabet(scheme)) {
    case SmsAlphabet::kGsm7:
      return SmsCutCodes(SmsUcs2ToGsm7(text).codes).size();
    case SmsAlphabet::kUcs2:
      return SmsCutUcs2(WriteUcs2(text), Ucs2Order::kBigEndian).size();
    default:
      return 0;
  }
}

String SmsReadUcs2(ByteView octets) {
  String text;
  for (ByteReader reader(octets); reader.remaining() >= 2;) {
    const auto unit = static_cast<WCHAR>(reader.BigEndian(2));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

SmsUserData SmsDecodeUserData(size_t header_size, uint8_t scheme, size_t length, ByteView data) {
  data = data.first(std::min(data.size(), kSmsMaxUserDataOctets));
  if (data.size() <= header_size) return {};
  const ByteView body = data.subspan(header_size);
  switch (SmsDcsAlphabet(scheme)) {
    case SmsAlphabet::kGsm7:
      return {.text = SmsGsm7ToUcs2(UnpackSeptets(data, length, header_size))};
    case SmsAlphabet::kUcs2:
      return {.text = SmsReadUcs2(body)};
    default:
      return {.binary = Bytes(body.begin(), body.end())};
  }
}

}  // namespace qvapi
