#include "content/kel/messages/message_files.h"

#include <algorithm>

#include "frame/codecs/sms_time.h"
#include "frame/failure.h"

namespace qvapi {
namespace {

// A field of a stored name: its first position and its width.
struct NameField {
  size_t position;
  size_t width;
};

constexpr NameField kMessageIdField = {0, 8};
constexpr NameField kTimeField = {8, 8};
constexpr NameField kReferenceField = {16, 4};
constexpr size_t kKindPosition = 20;
constexpr size_t kStatusPosition = 26;
constexpr NameField kSegmentCountField = {33, 2};
constexpr NameField kSegmentNumberField = {35, 2};

// Shorter SMS names carry no fields at all, and shorter MMS names no status.
constexpr size_t kShortestSmsName = 36;
constexpr size_t kShortestNameWithStatus = kStatusPosition + 1;

// A sub-folder's prefix is at most this long, before its backslash.
constexpr size_t kLongestSubfolderPrefix = 4;

// The number that the field holds, or 0. A field that the name cuts short is read as far as it
// goes.
DWORD ReadHex(StringView name, NameField field) {
  if (field.position >= name.size()) return 0;
  return static_cast<DWORD>(
      ParseUnsigned(name.substr(field.position, field.width), 16).value_or(0));
}

BYTE StatusDigit(StringView name) {
  return name.size() > kStatusPosition ? static_cast<BYTE>(name[kStatusPosition] - '0') : 0;
}

// Of the states that a name may tell, those that the reader keeps; any other reads as read.
BYTE KeepStatus(BYTE status, std::initializer_list<BYTE> kept) {
  return std::find(kept.begin(), kept.end(), status) != kept.end() ? status : kStatusRead;
}

// The message header: 176 bytes, its numbers big-endian.
constexpr size_t kHeaderSize = 176;
constexpr uint16_t kHeaderFormat = 2;
constexpr size_t kPduLengthOffset = 4;
constexpr size_t kAddressOffset = 94;
constexpr size_t kAddressUnits = 40;

// The name's fields, as the phone reads them.
constexpr size_t kExchangeFieldsEnd = 41;  // Where the address length stands.

// Seconds since 1980, or nothing for a date that the phone's count cannot hold.
std::optional<uint32_t> FileSeconds(const CA_DATA_DATE& date) {
  const CalendarTime time = {.second = date.second,
                             .minute = date.minute,
                             .hour = date.hour,
                             .day = date.day,
                             .month = date.month,
                             .year = date.year};
  const uint32_t seconds = TmToSeconds1980(time);
  if (date.year < 1980 || Seconds1980ToTm(seconds) != time) return std::nullopt;
  return seconds;
}

String LowerHex(uint64_t value, size_t width) { return ToLowerAscii(ToHex(value, width)); }

}  // namespace

String FolderText(DWORD folder_number) {
  if (folder_number >= CA_MESSAGE_FOLDER_INBOX && folder_number <= CA_MESSAGE_FOLDER_TEMPLATES) {
    return ToDecimal(folder_number);
  }
  return LowerHex(FolderCodeOf(folder_number), 0);
}

bool IsMessageFile(StringView name, MessageKind kind) {
  return name.size() > kKindPosition && name[kKindPosition] == static_cast<WCHAR>(kind);
}

StringView WithoutSubfolder(StringView name) {
  const size_t separator = name.substr(0, kLongestSubfolderPrefix + 1).find('\\');
  return separator == StringView::npos ? name : name.substr(separator + 1);
}

StoredName ParseStoredName(StringView name, MessageKind kind) {
  name = WithoutSubfolder(name);
  StoredName parsed;
  if (kind == MessageKind::kMms) {
    parsed.message_id = ReadHex(name, kMessageIdField);
    parsed.status =
        KeepStatus(StatusDigit(name), {kStatusSent, kStatusUnread, kStatusRead, kStatusToSend});
    return parsed;
  }
  if (name.size() < kShortestSmsName) return parsed;
  parsed.message_id = ReadHex(name, kMessageIdField);
  parsed.status =
      KeepStatus(StatusDigit(name), {kStatusSent, kStatusUnread, kStatusRead, kStatusDraft});
  parsed.segment = {.reference = static_cast<uint16_t>(ReadHex(name, kReferenceField)),
                    .count = static_cast<uint8_t>(ReadHex(name, kSegmentCountField)),
                    .number = static_cast<uint8_t>(ReadHex(name, kSegmentNumberField))};
  return parsed;
}

BYTE ReadStatus(StringView name) {
  name = WithoutSubfolder(name);
  if (name.size() < kShortestNameWithStatus) return kStatusRead;
  return KeepStatus(StatusDigit(name), {kStatusSent, kStatusUnread, kStatusRead});
}

CA_DATA_DATE ParseNameTime(StringView name) {
  name = WithoutSubfolder(name);
  const DWORD seconds =
      name.size() >= kTimeField.position + kTimeField.width ? ReadHex(name, kTimeField) : 0;
  if (seconds == 0) return {.size = CA_DATA_DATE_SIZE};
  const CalendarTime time = Seconds1980ToTm(seconds);
  return {.size = CA_DATA_DATE_SIZE,
          .year = static_cast<WORD>(time.year),
          .month = static_cast<BYTE>(time.month),
          .day = static_cast<BYTE>(time.day),
          .hour = static_cast<BYTE>(time.hour),
          .minute = static_cast<BYTE>(time.minute),
          .second = static_cast<BYTE>(time.second)};
}

MessageFile ReadMessageFile(ByteView contents) {
  ByteReader header(contents, QV_ERR_MESSAGE_UNREADABLE);
  if (header.BigEndian(2) != kHeaderFormat) ThrowError(QV_ERR_NOT_SUPPORTED);
  header.Seek(kPduLengthOffset);
  const uint64_t pdu_length = header.BigEndian(4);
  const uint64_t total_length = header.BigEndian(4);
  // The header's own lengths, and what the file really holds, must both take the whole PDU.
  if (total_length < kHeaderSize || pdu_length > total_length - kHeaderSize ||
      contents.size() < kHeaderSize || pdu_length > contents.size() - kHeaderSize) {
    ThrowError(QV_ERR_MESSAGE_UNREADABLE);
  }

  header.Seek(kAddressOffset);
  String address;
  for (size_t unit = 0; unit < kAddressUnits; ++unit) {
    const auto character = static_cast<WCHAR>(header.BigEndian(2));
    if (character == 0) break;
    address += character;
  }
  return {.pdu = contents.subspan(kHeaderSize, pdu_length), .address = std::move(address)};
}

String MakeExchangeName(const ExchangeName& fields) {
  // A name that leads elsewhere must not become a path: the phone then learns no address from it,
  // and the PDU still carries one.
  const bool address_fits = fields.address.find_first_of(QVTEXT("\\/")) == String::npos;
  const StringView address = address_fits ? StringView(fields.address) : StringView();
  const std::optional<uint32_t> seconds =
      fields.date.year != 0 ? FileSeconds(fields.date) : std::nullopt;

  String name = Concat(QVTEXT("000000"), LowerHex(FolderCodeOf(fields.folder_number), 2),
                       LowerHex(seconds.value_or(0), 8));
  if (fields.kind == MessageKind::kSms) {
    name += Concat(QVTEXT("00"), LowerHex(fields.reference, 2), QVTEXT("2"));
  } else {
    name += QVTEXT("00001");
  }
  name += Concat(QVTEXT("1000"), LowerHex(fields.status, 1));
  if (fields.kind == MessageKind::kSms) {
    name += Concat(QVTEXT("000000"), LowerHex(fields.segment_count, 2),
                   LowerHex(fields.segment_number, 2), QVTEXT("00000"));
  } else {
    name += String(15, '0');
  }
  // Only the length's first digit has room; a longer address overwrites the second.
  name += LowerHex(address.size(), 1).substr(0, 1);
  name.resize(kExchangeFieldsEnd + 1);
  return name += address;
}

BYTE WrittenStatus(DWORD folder_number, DWORD info_word) {
  if (folder_number == CA_MESSAGE_FOLDER_OUTBOX) return kStatusToSend;
  const auto status =
      static_cast<BYTE>((info_word & CA_MESSAGE_STATE_MASK) >> CA_MESSAGE_STATE_SHIFT);
  return KeepStatus(status, {kStatusSent, kStatusUnread, kStatusRead, kStatusDraft, kStatusToSend});
}

}  // namespace qvapi
