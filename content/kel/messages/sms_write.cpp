// Writing: the message becomes the PDUs of its segments, each a file in the exchange folder.
#include "content/core/items/arrays.h"
#include "content/kel/conversion.h"
#include "content/kel/messages/sms_coding.h"
#include "content/kel/messages/sms_content.h"
#include "frame/exports/result_sets.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr uint8_t kLongestValidity = 0xFF;

// The phone files each segment before it takes the next request.
constexpr DWORD kImportPauseMs = 500;

StringView TextOf(const CA_DATA_MESSAGE& message) {
  const ByteView bytes = ReadableSpan(message.data, message.length);
  return {reinterpret_cast<const WCHAR*>(bytes.data()), bytes.size() / sizeof(WCHAR)};
}

// The recipient as the PDU carries it. Without one, the placeholder.
SmsAddress RecipientOf(const CA_DATA_MESSAGE& message) {
  const auto entries = ReadableSpan(message.addresses, message.address_count);
  const StringView given = entries.empty() ? StringView() : ReadableText(entries[0].address);
  if (given.empty() || given == QVTEXT("+")) {
    return {.number = kPlaceholderNumber, .type = kSmsInternationalAddress};
  }
  return SmsAddressOf(given);
}

SmsType TypeOf(const CA_DATA_MESSAGE& message) {
  return static_cast<SmsType>((message.status & CA_MESSAGE_TYPE_MASK) >> CA_MESSAGE_TYPE_SHIFT);
}

}  // namespace

Success CKelFtSMSContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) {
  if (!files().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  const DWORD folder = WritableFolder(item);
  const WrittenRecord<CA_DATA_MESSAGE> message(GetContentType(), data);
  if (!IsStoredSmsType(message->status)) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (IsBinaryMessage(message->status)) ThrowError(QV_ERR_NOT_SUPPORTED);
  const EncodedMessage encoded = EncodeSegments(*message, folder, options.options);

  ExchangeName name{.kind = MessageKind::kSms,
                    .folder_number = folder,
                    .date = message->date,
                    .status = WrittenStatus(folder, message->status),
                    .reference = encoded.reference,
                    .segment_count = static_cast<BYTE>(encoded.segments.size()),
                    .address = encoded.address};
  QVRESULT written = QV_OK;
  std::vector<String> files_written;
  for (const Bytes& pdu : encoded.segments) {
    name.segment_number = static_cast<BYTE>(files_written.size() + 1);
    String file_name = MakeExchangeName(name);
    written = WriteExchangeFile(file_name, pdu);
    if (Failed(written)) break;
    files_written.push_back(std::move(file_name));
  }
  // A message refused part-way would be filed as a fragment: the segments written go again, before
  // the phone files anything, and only those that it will not let go stay, which the result tells.
  DWORD filed = static_cast<DWORD>(files_written.size());
  if (Failed(written) && !IsPhoneLost(written)) {
    for (const String& file_name : files_written) filed -= Succeeded(RemoveExchangeFile(file_name));
  }
  const QVRESULT imported = ImportExchange();
  Clock::Get().Pause(kImportPauseMs * filed);
  if (Failed(written) && filed > 0 && !IsPhoneLost(written)) ThrowError(QV_ERR_PARTLY_WRITTEN);
  ThrowIfFailed(written);

  const QVRESULT result = ThrowIfFailed(MapFtPhoneResult(imported));
  if (result == QV_OK) ReplaceWritten(item);
  return result;
}

CKelFtSMSContent::EncodedMessage CKelFtSMSContent::EncodeSegments(const CA_DATA_MESSAGE& message,
                                                                  DWORD folder, DWORD options) {
  const StringView text = TextOf(message);
  const bool ucs2 =
      ChooseSmsScheme(text, (options & CA_WRITE_STRICT_ALPHABET) != 0) == kSmsSchemeUcs2;

  Bytes user_data;
  std::vector<ByteView> pieces;
  if (ucs2) {
    ByteWriter writer;
    writer.Utf16(text);
    user_data = writer.Take();
    pieces = SmsCutUcs2(user_data, Ucs2Order::kLittleEndian);
  } else {
    // The phone shows an empty message badly; it gets one blank.
    user_data = SmsUcs2ToGsm7(text.empty() ? StringView(QVTEXT(" ")) : text).codes;
    pieces = SmsCutCodes(user_data);
  }
  if (pieces.size() > kSmsMaxSegments) ThrowError(QV_ERR_INVALID_PARAMETER);

  EncodedMessage encoded{.reference = pieces.size() > 1 ? GetReference() : uint8_t{0}};
  const SmsAddress recipient = RecipientOf(message);
  encoded.address = recipient.number;
  const bool reports = folder == CA_MESSAGE_FOLDER_OUTBOX &&
                       ((options & CA_WRITE_STATUS_REPORT) || reports_every_message());
  for (size_t index = 0; index < pieces.size(); ++index) {
    SmsRecord record{.type = TypeOf(message),
                     .data_coding_scheme = ucs2 ? kSmsSchemeUcs2 : kSmsSchemeGsm7,
                     .more_messages = index + 1 < pieces.size(),
                     .status_report = reports,
                     .validity_format = SmsValidityFormat::kRelative,
                     .message_reference = encoded.reference,
                     .validity_period = kLongestValidity,
                     .address = recipient,
                     .user_data = Bytes(pieces[index].begin(), pieces[index].end())};
    if (pieces.size() > 1) {
      record.has_header = true;
      const uint8_t concatenation[] = {encoded.reference, static_cast<uint8_t>(pieces.size()),
                                       static_cast<uint8_t>(index + 1)};
      SmsSetUdhElement(record, concatenation);
    }
    // Nothing goes to the phone unless every segment can.
    if (SmsEncodePdu(record, encoded.segments.emplace_back()) != SmsResult::kOk) {
      ThrowError(QV_ERR_INVALID_PARAMETER);
    }
  }
  return encoded;
}

uint8_t CKelFtSMSContent::GetReference() {
  RUQ_FT_REFERENCE request{.size = sizeof request};
  if (messages().Send(RUQ_MSG_FT_GET_REFERENCE, &request) == QV_OK) {
    if (const auto reference = static_cast<uint8_t>(request.reference)) return reference;
  }
  return SmsDrawReference();
}

}  // namespace qvapi
