#include "content/mav/messages/mms.h"

#include "content/core/items/dates.h"
#include "frame/codecs/mms_header.h"
#include "frame/memory.h"

namespace qvapi {
namespace {

constexpr uint64_t kFileTimeTicksPerSecond = 10'000'000;
constexpr uint64_t kSecondsFrom1601To1970 = 11'644'473'600;

// A read needs a record that holds nothing. What the caller left in the address and the date is
// cleared, so that releasing the record later cannot free it.
CA_DATA_MMS& RequireEmptyRecord(ItemData data) {
  if (!data.IsRecord()) ThrowError(QV_ERR_INVALID_PARAMETER);
  CA_DATA_MMS& message = data.As<CA_DATA_MMS>();
  if (message.status != 0 || message.length != 0 || message.data) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  message.address_count = 0;
  message.addresses = nullptr;
  message.date = kEmptyDate;
  return message;
}

ByteView RequirePdu(const CA_DATA_MMS& message) {
  const ByteView pdu = BytesOf(message);
  if (pdu.empty() || pdu.size() != message.length) ThrowError(QV_ERR_INVALID_PARAMETER);
  return pdu;
}

CA_DATA_DATE DateOfUnixTime(uint32_t seconds) {
  const uint64_t ticks = (seconds + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond;
  return DateFromSystemTime(UInt64ToSystemTime(ticks));
}

// The sender of a received message, and the first recipient of any other.
std::optional<String> AddressOf(const CMMSHeader& header, DWORD folder_id) {
  if (folder_id == CA_MESSAGE_FOLDER_INBOX) return header.sender;
  if (header.to.empty()) return std::nullopt;
  return header.to.front();
}

void SetAddress(CA_DATA_MMS& message, StringView address) {
  const DWORD kind =
      address.find('@') == StringView::npos ? CA_MESSAGE_ADDRESS_NUMBER : CA_MESSAGE_ADDRESS_EMAIL;
  AllocArray(message.addresses, message.address_count, 1).front() = {CA_MESSAGE_ADDRESS_SIZE, kind,
                                                                     NewBstr(address)};
}

// A PDU whose header does not decode is still the message, dated now and without an address.
void DescribeFromHeader(ByteView pdu, DWORD folder_id, CA_DATA_MMS& message) {
  CMMSHeader header;
  const bool decoded = CMMSCodec2::DecodeHeader(pdu, header) >= 0;
  message.date = decoded && header.date != 0 ? DateOfUnixTime(header.date)
                                             : DateFromSystemTime(CurrentUtcTime());
  UpdateDateTimeStamp(message.date);
  if (!decoded) return;
  if (const std::optional<String> address = AddressOf(header, folder_id);
      address && !address->empty()) {
    SetAddress(message, *address);
  }
}

}  // namespace

// ---- Reading.

Success CMavMmsContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  CA_DATA_MMS& message = RequireEmptyRecord(data);
  const Uid uid = ResolveMessageUid(item, Purpose::kRead);
  return ReadStoredOrFromPhone(item, uid, options, data,
                               [&] { return ReadFromPhone(item.folder_id, uid, message); });
}

QVRESULT CMavMmsContent::ReadFromPhone(DWORD folder_id, Uid uid, CA_DATA_MMS& message) const {
  const StoreItem stored = GetDataStoreHandler().ReadHandlerItem(uid);
  if (stored.body.empty()) return QV_OK;
  Owned<CA_DATA_MMS> read;
  AssignBytes(*read, stored.body);
  read->status =
      MessageTypeOf(folder_id) |
      (stored.format == PIM_FORMAT_UNREAD ? CA_MESSAGE_STATE_UNREAD : CA_MESSAGE_STATE_READ);
  DescribeFromHeader(stored.body, folder_id, *read);
  read.MoveInto(message);
  return QV_OK;
}

// ---- Checking and writing.

QVRESULT CMavMmsContent::CheckItemData(const ItemRef&, ItemData data) {
  if (!data.IsRecord()) return QV_ERR_INVALID_PARAMETER;
  return CodeOfFailure([&] { RequirePdu(data.As<CA_DATA_MMS>()); });
}

Success CMavMmsContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  const DWORD folder = folder_table().Get(item.folder_id).type_word;
  const Uid uid = ResolveMessageUid(item, Purpose::kWrite);
  const String handler_folder = HandlerFolderOf(item.folder_id);
  const CA_DATA_MMS& message = data.As<CA_DATA_MMS>();
  const ByteView pdu = RequirePdu(message);

  // The outbox sends what it is given.
  DWORD format = PIM_FORMAT_DEFAULT;
  if (folder == CA_MESSAGE_FOLDER_OUTBOX) {
    format = PIM_FORMAT_SEND;
  } else if ((message.status & CA_MESSAGE_STATE_MASK) == CA_MESSAGE_STATE_UNREAD) {
    format = PIM_FORMAT_UNREAD;
  }
  WriteHandlerItem(uid, pdu, format, handler_folder);
  return QV_OK;
}

// ---- Marking as read.

// Only the status changes: the body is not sent again. The phone is told the inbox in any case.
Success CMavMmsContent::UpdateMessageStatus(const ItemRef& item) {
  const Uid uid = ResolveMessageUid(item, Purpose::kMark);
  if (uid == 0) return QV_OK;
  const std::optional<CFolderIDData> inbox = folder_table().Find(CA_MESSAGE_FOLDER_INBOX);
  return RunOperation({.action = PIM_ACTION_REPLACE_ITEM,
                       .target = ToDecimal(uid),
                       .argument = inbox ? std::optional(inbox->path) : std::nullopt,
                       .format = PIM_FORMAT_DEFAULT});
}

}  // namespace qvapi
