#include "content/mav/messages/sms.h"

#include "content/core/items/dates.h"
#include "content/core/items/validation.h"
#include "content/mav/versit_text.h"
#include "frame/device/versit_binding.h"
#include "peers/vexulink.h"

namespace qvapi {
namespace {

constexpr DWORD kDialectPlatformValue = 16;
constexpr WCHAR kOutbox[] = QVTEXT("Outbox");

QVRESULT CheckReadFormat(ItemData data) {
  if (data.IsVersit()) return CheckEmptyVersitRecord(data);
  if (!data.IsRecord()) return QV_ERR_INVALID_PARAMETER;
  const CA_DATA_MESSAGE& message = data.As<CA_DATA_MESSAGE>();
  const bool empty = message.status == 0 && message.length == 0 && !message.data &&
                     message.address_count == 0 && !message.addresses;
  return empty ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

QVRESULT CheckSmsRecord(const CA_DATA_MESSAGE& message, DWORD folder) {
  const DWORD type = message.status & CA_MESSAGE_TYPE_MASK;
  const std::span addresses = ReadableSpan(message.addresses, message.address_count);
  const bool has_sender = !addresses.empty() && IsReadableText(addresses.front().address);
  const bool misplaced_received =
      type == CA_MESSAGE_TYPE_DELIVER &&
      (folder == CA_MESSAGE_FOLDER_OUTBOX || folder == CA_MESSAGE_FOLDER_SENT || !has_sender ||
       (message.status & CA_MESSAGE_STATE_MASK) == CA_MESSAGE_STATE_DRAFT);
  if (!IsValidSmsStatus(message.status) || misplaced_received ||
      (type == CA_MESSAGE_TYPE_SUBMIT && folder == CA_MESSAGE_FOLDER_INBOX)) {
    return QV_ERR_INVALID_PARAMETER;
  }
  return ValidateDateTime(message.date);
}

// Phones of the secure kind want a recipient's number of more than 20 characters in the name line
// of its card, and the number line empty. Only the cards before the body are looked at, so that the
// text stays as it is. Nothing when there is no such number.
std::optional<Bytes> MoveLongNumber(ByteView vmessage) {
  constexpr std::string_view kRecipientLines = "N:\nTEL:";
  constexpr std::string_view kBodyStart = "BEGIN:VBODY";
  constexpr size_t kLongestNumberLine = 20;

  const std::string_view text(reinterpret_cast<const char*>(vmessage.data()), vmessage.size());
  const size_t body = text.find(kBodyStart);
  const size_t lines = text.substr(0, body).find(kRecipientLines);
  if (lines == std::string_view::npos) return std::nullopt;
  const size_t number = lines + kRecipientLines.size();
  const size_t end = text.find('\n', number);
  if (end == std::string_view::npos || end > body || end - number <= kLongestNumberLine) {
    return std::nullopt;
  }
  std::string moved(text.substr(0, lines));
  moved.append("N:").append(text.substr(number, end - number)).append("\nTEL:");
  moved.append(text.substr(end));
  return Bytes(moved.begin(), moved.end());
}

}  // namespace

// ---- Reading.

Success CMavSmsContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  ThrowIfFailed(CheckReadFormat(data));
  const Uid uid = ResolveMessageUid(item, Purpose::kRead);
  return ReadStoredOrFromPhone(item, uid, options, data, [&] { return ReadFromPhone(uid, data); });
}

// Uid 0 is the content's root, which the phone is not asked for.
QVRESULT CMavSmsContent::ReadFromPhone(Uid uid, ItemData data) const {
  if (uid == 0) ThrowError(QV_ERR_INVALID_PARAMETER);
  const QVRESULT result = ReadVersitItem(uid, data);
  if (data.IsRecord()) UpdateDateTimeStamp(data.As<CA_DATA_MESSAGE>().date);
  return result;
}

// ---- Checking and writing.

QVRESULT CMavSmsContent::CheckItemData(const ItemRef& item, ItemData data) {
  return CodeOfFailure([&] {
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    if (!data.IsRecord()) return QV_ERR_INVALID_PARAMETER;
    return CheckSmsRecord(data.As<CA_DATA_MESSAGE>(), item.folder_id);
  });
}

Success CMavSmsContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  const DWORD folder = folder_table().Get(item.folder_id).type_word;
  const Uid uid = ResolveMessageUid(item, Purpose::kWrite);
  // What goes into the outbox is a new message to send, whatever the reference names.
  if (folder == CA_MESSAGE_FOLDER_OUTBOX) {
    WriteHandlerItem(0, ToVMessage(data, 0, Partial::kRefused), PIM_FORMAT_SEND, String(kOutbox));
    return QV_OK;
  }

  Bytes vmessage = ToVMessage(data, uid, Partial::kAccepted);
  if (data.IsVersit() && device().device_type == VEXU_DEVICE_MAV_SECURE) {
    if (std::optional<Bytes> moved = MoveLongNumber(vmessage)) vmessage = std::move(*moved);
  }
  WriteHandlerItem(uid, vmessage, PIM_FORMAT_DEFAULT, HandlerFolderOf(item.folder_id));
  return QV_OK;
}

bool CMavSmsContent::HasDialect() const {
  return device().device_type == VEXU_DEVICE_MAV_LIST &&
         device().platform_value == kDialectPlatformValue;
}

QVRESULT CMavSmsContent::Encode(const CA_DATA_MESSAGE& message, Uid uid,
                                Owned<CA_DATA_VERSIT>& vmessage) const {
  if (!HasDialect()) return ConvertToVersit(VERSIT_KIND_MESSAGE, &message, vmessage.get());
  return ConvertToVersit2(device().device_type, device().platform_value, LowWord(uid),
                          HighWord(uid), VERSIT_KIND_MESSAGE, &message, vmessage.get());
}

// A caller's vMessage goes as it is, unless the phone has a dialect and it converts into that.
Bytes CMavSmsContent::ToVMessage(ItemData data, Uid uid, Partial partial) const {
  if (data.IsVersit()) {
    const ByteView text = RequireVersitText(data);
    std::optional<Bytes> reencoded = HasDialect() ? Reencode(text, uid) : std::nullopt;
    return reencoded ? std::move(*reencoded) : Bytes(text.begin(), text.end());
  }
  Owned<CA_DATA_VERSIT> vmessage;
  const QVRESULT result = Encode(data.As<CA_DATA_MESSAGE>(), uid, vmessage);
  if (partial == Partial::kRefused) {
    RequireConverted(result);
  } else {
    ThrowIfFailed(result);
  }
  const ByteView text = BytesOf(*vmessage);
  return Bytes(text.begin(), text.end());
}

std::optional<Bytes> CMavSmsContent::Reencode(ByteView text, Uid uid) const {
  std::optional<Bytes> reencoded;
  CodeOfFailure([&] {
    const CA_DATA_VERSIT source = VersitView(text);
    Owned<CA_DATA_MESSAGE> message;
    RequireConverted(ConvertFromVersit(VERSIT_KIND_MESSAGE, &source, message.get()));
    Owned<CA_DATA_VERSIT> vmessage;
    RequireConverted(Encode(*message, uid, vmessage));
    const ByteView made = BytesOf(*vmessage);
    reencoded.emplace(made.begin(), made.end());
  });
  return reencoded;
}

// ---- Marking as read.

Success CMavSmsContent::UpdateMessageStatus(const ItemRef& item) {
  const Uid uid = ResolveMessageUid(item, Purpose::kMark);
  if (uid == 0) return QV_OK;
  const Bytes stored = ReadStoredVMessage(uid);
  const CA_DATA_VERSIT source = VersitView(stored);
  Owned<CA_DATA_MESSAGE> message;
  RequireConverted(ConvertFromVersit(VERSIT_KIND_MESSAGE, &source, message.get()));
  message->status = (message->status & ~CA_MESSAGE_STATE_MASK) | CA_MESSAGE_STATE_READ;
  Owned<CA_DATA_VERSIT> marked;
  RequireConverted(Encode(*message, 0, marked));
  return RunOperation({.action = PIM_ACTION_REPLACE_ITEM,
                       .target = ToDecimal(uid),
                       .format = PIM_FORMAT_DEFAULT,
                       .payload = BytesOf(*marked)});
}

// The database's copy, or else the phone's. It is the source of a write, not a read's answer, so
// the database's failure is never told: the phone is asked after it whatever the content's rule.
Bytes CMavSmsContent::ReadStoredVMessage(Uid uid) {
  Owned<CA_DATA_VERSIT> stored;
  if (opened() && database().ReadItemFromDatabase(uid, stored) == QV_OK) {
    const ByteView text = BytesOf(*stored);
    return Bytes(text.begin(), text.end());
  }
  return GetDataStoreHandler().ReadHandlerItem(uid).body;
}

}  // namespace qvapi
