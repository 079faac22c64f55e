#include "content/kel/messages/mms_content.h"

#include "content/core/items/arrays.h"
#include "content/core/items/dates.h"
#include "content/core/items/records.h"
#include "content/core/phone_number.h"
#include "frame/codecs/mms_header.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr DWORD kImportPauseMs = 200;

bool HasDecodableHeader(ByteView pdu) {
  CMMSHeader header;
  return CMMSCodec2::DecodeHeader(pdu, header) >= 0;
}

// The PDU of a record that a caller gives; empty when it has none or it cannot be read.
ByteView PduOf(const CA_DATA_MMS& message) {
  return message.length == 0 || !message.data ? ByteView() : BytesOf(message);
}

}  // namespace

// ---- Listing.

CKelFtCommon::FindPlan CKelFtMMSContent::PlanFind(DWORD folder_number) const {
  switch (folder_number) {
    case CA_MESSAGE_FOLDER_INBOX:
    case CA_MESSAGE_FOLDER_ARCHIVE:
    case CA_MESSAGE_FOLDER_DRAFTS:
      return {VEXU_FIND_CACHED, Refresh::kAlways};
    default:
      return {VEXU_FIND_CACHED, Refresh::kWhenStale};
  }
}

std::vector<ListedMessage> CKelFtMMSContent::ListMessages(DWORD folder_number,
                                                          bool report_progress) {
  std::vector<ListedMessage> messages;
  WalkFolder(folder_number, {report_progress, 0}, [&](String name, const PhoneFileInfo& file) {
    const StoredName parsed = ParseStoredName(name, MessageKind::kMms);
    messages.push_back({.message_id = parsed.message_id,
                        .status = parsed.status,
                        .modified = file.modified,
                        .files = {std::move(name)},
                        .message_ids = {parsed.message_id}});
  });
  return messages;
}

QVRESULT CKelFtMMSContent::ReadListed(DWORD folder_number, const ListedMessage& message,
                                      ItemData data) {
  ReadFile(folder_number, message.files.front(), true).MoveInto(data.As<CA_DATA_MMS>());
  return QV_OK;
}

// ---- Reading.

Success CKelFtMMSContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  if (!files().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  CA_DATA_MMS& record = data.As<CA_DATA_MMS>();
  const Uid uid = ResolveUid(item);
  // What the caller left there is not ours to release.
  record = {.size = record.size, .date = kEmptyDate};
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    const DWORD number = FolderNumberOfUid(uid);
    std::optional<Owned<CA_DATA_MMS>> message;
    for (const auto& files : {ListedFiles(item, uid), FoundFiles(uid)}) {
      if (!message && files) {
        CodeOfFailure([&] { message = ReadFile(number, files->front(), true); });
      }
    }
    if (!message) {
      if (uid == 0) ThrowError(QV_ERR_NOT_FOUND);
      // A PDU that the header check refused still reaches a caller who reads it by itself.
      message = ReadFile(number, FindMessageFiles(number, uid).front(), false);
    }
    message->MoveInto(record);
    MirrorRead(uid, data);
    return QV_OK;
  });
}

Owned<CA_DATA_MMS> CKelFtMMSContent::ReadFile(DWORD folder_number, StringView name,
                                              bool check_header) {
  const PhoneBuffer contents = ReadStoredFile(folder_number, name);
  MessageFile file;
  try {
    file = ReadMessageFile(contents.bytes());
  } catch (const Failure& failure) {
    // A header of another format holds no PDU that this reader knows.
    if (failure.code() != QV_ERR_NOT_SUPPORTED) throw;
    ThrowError(QV_ERR_MESSAGE_UNREADABLE);
  }
  if (file.pdu.empty() || (check_header && !HasDecodableHeader(file.pdu))) {
    ThrowError(QV_ERR_MESSAGE_UNREADABLE);
  }

  Owned<CA_DATA_MMS> message;
  message->status =
      DWORD{ReadStatus(name)} << CA_MESSAGE_STATE_SHIFT | MessageTypeOf(folder_number);
  message->date = ParseNameTime(name);
  UpdateDateTimeStamp(message->date);
  AssignBytes(*message, file.pdu);
  if (!file.address.empty()) {
    const DWORD kind = file.address.find('@') == String::npos ? CA_MESSAGE_ADDRESS_NUMBER
                                                              : CA_MESSAGE_ADDRESS_EMAIL;
    CA_MESSAGE_ADDRESS& entry = AllocArray(message->addresses, message->address_count, 1)[0];
    entry = {CA_MESSAGE_ADDRESS_SIZE, kind, NewBstr(file.address)};
  }
  return message;
}

// ---- Writing.

QVRESULT CKelFtMMSContent::CheckItemData(const ItemRef& item, ItemData data) {
  if (!files().is_open()) return QV_ERR_DEVICE_NOT_FOUND;
  if (!folder_table().Find(item.folder_id) && item.folder_id != CA_MESSAGE_FOLDER_OUTBOX) {
    return QV_ERR_INVALID_PARAMETER;
  }
  if (data.IsVersit()) return QV_ERR_DEVICE_NOT_SUPPORTED;
  return CodeOfFailure([&] {
    const ByteView pdu = PduOf(data.As<CA_DATA_MMS>());
    if (pdu.empty()) return QV_ERR_INVALID_PARAMETER;
    return HasDecodableHeader(pdu) ? QV_OK : QV_ERR_FILE_CORRUPT;
  });
}

Success CKelFtMMSContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  if (!files().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  const DWORD folder = WritableFolder(item);
  const CA_DATA_MMS& message = data.As<CA_DATA_MMS>();
  const ByteView pdu = PduOf(message);
  if (pdu.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);

  const auto entries = ReadableSpan(message.addresses, message.address_count);
  const StringView address = entries.empty() ? StringView() : ReadableText(entries[0].address);
  const String name =
      MakeExchangeName({.kind = MessageKind::kMms,
                        .folder_number = folder,
                        .date = message.date,
                        .status = WrittenStatus(folder, message.status),
                        .address = ClassifyPhoneNumber(address) == AddressClass::kNumber
                                       ? ExtractPhoneNumber(address)
                                       : String(address)});
  ThrowIfFailed(WriteExchangeFile(name, pdu));

  const QVRESULT imported = ImportExchange();
  Clock::Get().Pause(kImportPauseMs);
  const QVRESULT result = ThrowIfFailed(MapFtPhoneResult(imported));
  if (result == QV_OK) ReplaceWritten(item);
  return result;
}

}  // namespace qvapi
