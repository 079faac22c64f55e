// Sample messages of a feature phone that keeps its messages as files: short and long, in the GSM
// alphabet and in UCS-2, and multimedia ones, in the inbox, among the sent and in a folder of the
// user's.
#include "simulator/core/messages/file_messages.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

constexpr BYTE kInbox = 1;
constexpr BYTE kSent = 3;
constexpr WCHAR kUserFolder[] = QVTEXT("Work");

constexpr size_t kSeptetsAlone = 160;
constexpr size_t kSeptetsInSegment = 153;
constexpr size_t kUnitsAlone = 70;
constexpr size_t kUnitsInSegment = 67;

// Letters, digits, blanks and full stops have the same codes in the GSM alphabet as in ASCII.
constexpr StringView kGsmWords[] = {QVTEXT("See you at ten."), QVTEXT("Call me back"),
                                    QVTEXT("Meeting moved to room 4"), QVTEXT("Thanks")};
constexpr StringView kWideWords[] = {QVTEXT("Привет, как дела?"), QVTEXT("Καλημέρα"),
                                     QVTEXT("今晚见")};

class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int bit = 0; bit < bits; ++bit, ++position_) {
      if (position_ % 8 == 0) bytes_.push_back(0);
      if (value >> bit & 1) bytes_.back() |= static_cast<BYTE>(1 << position_ % 8);
    }
  }
  void FillTo(size_t bit) {
    while (position_ < bit) Put(0, 1);
  }
  size_t position() const { return position_; }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

Bytes Address(StringView number) {
  const bool international = number.starts_with('+');
  if (international) number.remove_prefix(1);
  Bytes field = {static_cast<BYTE>(number.size()), static_cast<BYTE>(international ? 0x91 : 0x81)};
  for (size_t i = 0; i < number.size(); i += 2) {
    const BYTE low = static_cast<BYTE>(number[i] - '0');
    const BYTE high = i + 1 < number.size() ? static_cast<BYTE>(number[i + 1] - '0') : 0xF;
    field.push_back(static_cast<BYTE>(high << 4 | low));
  }
  return field;
}

// One segment's PDU. `part` is {reference, count, number}, or count 0 for a message alone.
Bytes SegmentPdu(bool received, bool wide, StringView text, std::array<BYTE, 3> part) {
  const bool joined = part[1] > 1;
  Bytes header;
  if (joined) header = {5, 0, 3, part[0], part[1], part[2]};
  Bytes data;
  BYTE length = 0;
  if (wide) {
    data = header;
    for (const WCHAR unit : text) {
      data.push_back(static_cast<BYTE>(unit >> 8));
      data.push_back(static_cast<BYTE>(unit));
    }
    length = static_cast<BYTE>(data.size());
  } else {
    BitWriter bits;
    for (const BYTE octet : header) bits.Put(octet, 8);
    bits.FillTo((bits.position() + 6) / 7 * 7);
    const size_t header_septets = bits.position() / 7;
    for (const WCHAR unit : text) bits.Put(unit & 0x7F, 7);
    length = static_cast<BYTE>(header_septets + text.size());
    data = bits.Take();
  }

  Bytes pdu;
  const BYTE indicator = joined ? 0x40 : 0;
  const Bytes address = Address(QVTEXT("+447700900123"));
  if (received) {
    pdu = {static_cast<BYTE>(0x04 | indicator)};
  } else {
    pdu = {static_cast<BYTE>(0x11 | indicator), part[0]};
  }
  pdu.insert(pdu.end(), address.begin(), address.end());
  pdu.push_back(0);  // The protocol identifier.
  pdu.push_back(wide ? 0x08 : 0x00);
  if (received) {
    for (const BYTE octet : {0x01, 0x50, 0x10, 0x21, 0x00, 0x00, 0x00}) pdu.push_back(octet);
  } else {
    pdu.push_back(0xFF);  // The longest validity.
  }
  pdu.push_back(length);
  pdu.insert(pdu.end(), data.begin(), data.end());
  return pdu;
}

String SampleText(size_t index, bool wide, bool long_text) {
  String text;
  const size_t wanted = long_text ? (wide ? 150 : 350) : 1;
  for (size_t word = index; text.size() < wanted; ++word) {
    if (!text.empty()) text += ' ';
    text +=
        wide ? kWideWords[word % std::size(kWideWords)] : kGsmWords[word % std::size(kGsmWords)];
  }
  return text;
}

}  // namespace

void PutSampleMessages(FileMessageStore& store, BYTE folder, size_t first, size_t count) {
  const bool received = folder != kSent;
  for (size_t index = first; index < first + count; ++index) {
    const bool wide = index % 4 == 3;
    // A third are long, in every third of the indexes alike.
    const bool long_text = index % 9 == 2 || index % 9 == 3 || index % 9 == 7;
    const String text = SampleText(index, wide, long_text);
    const size_t alone = wide ? kUnitsAlone : kSeptetsAlone;
    const size_t piece = wide ? kUnitsInSegment : kSeptetsInSegment;
    const size_t segments = text.size() <= alone ? 1 : (text.size() + piece - 1) / piece;
    const auto reference = static_cast<BYTE>(segments > 1 ? index % 255 + 1 : 0);
    for (size_t number = 1; number <= segments; ++number) {
      const StringView part =
          segments == 1 ? StringView(text) : StringView(text).substr((number - 1) * piece, piece);
      const std::array<BYTE, 3> label = {reference, static_cast<BYTE>(segments),
                                         static_cast<BYTE>(number)};
      store.Put({.folder = folder,
                 .seconds = static_cast<uint32_t>(0x390d71c0 + index * 60),
                 .status = static_cast<BYTE>(received ? (index % 2 ? 4 : 5) : 2),
                 .reference = reference,
                 .count = static_cast<BYTE>(segments),
                 .number = static_cast<BYTE>(number)},
                SegmentPdu(received, wide, part, segments > 1 ? label : std::array<BYTE, 3>{}));
    }
  }
}

namespace {

void AddSamples(Phone& phone, size_t count) {
  FileMessageStore& store = FileMessagesOf(phone);
  if (!store.Serves() || count == 0) return;
  const BYTE user_folder = store.CreateFolder(kUserFolder);
  // The outbox stays empty: the phone would send what lay there.
  const BYTE folders[] = {kInbox, kSent, user_folder};
  for (size_t index = 0; index < count; ++index) {
    const BYTE folder = folders[index % std::size(folders)];
    PutSampleMessages(store, folder, index, 1);
    const bool received = folder != kSent;
    store.Put({.kind = kMmsKind,
               .folder = folder,
               .seconds = static_cast<uint32_t>(0x390d71c0 + index * 3'600),
               .status = static_cast<BYTE>(received ? 5 : 2),
               .address = QVTEXT("+447700900123")},
              SampleMmsPdu(index, received));
  }
}

const SampleMaker kMaker("messages/files", AddSamples);

}  // namespace
}  // namespace qvsim
