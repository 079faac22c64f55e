#include "content/core/database/stored_item.h"

#include "content/core/items/dates.h"
#include "content/core/items/file_details.h"
#include "frame/device/versit_binding.h"

namespace qvapi {
namespace {

Bytes ToBytes(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

// Only the content's own record has a Versit form.
Bytes ConvertToBody(ContentType type, ItemData data) {
  const std::optional<DWORD> kind = VersitKindOf(type);
  if (!kind || !data.IsRecord()) ThrowError(QV_ERR_INVALID_PARAMETER);
  RequireItemRecord(type, data);
  Owned<CA_DATA_VERSIT> versit;
  ThrowIfFailed(ConvertToVersit(*kind, data.untyped(), versit.get()));
  return ToBytes(BytesOf(*versit));
}

bool IsStoredWithoutConversion(ContentType type, ItemData data) {
  return data.IsVersit() || type == ContentType::kNotes || type == ContentType::kMms;
}

CDBCmdItemData Store(ContentType type, Uid folder, const DBItem& item) {
  CDBCmdItemData stored{.uid = item.uid, .folder = folder, .stamp = item.stamp, .name = item.name};
  if (item.data.IsVersit()) {
    stored.body = ToBytes(BytesOf(item.data.As<CA_DATA_VERSIT>()));
  } else if (type == ContentType::kNotes) {
    stored.text = ReadableText(item.data.As<CA_DATA_NOTE>().text);
  } else if (type == ContentType::kMms) {
    const CA_DATA_MMS& message = item.data.As<CA_DATA_MMS>();
    const bool unread = (message.status & CA_MESSAGE_STATE_MASK) == CA_MESSAGE_STATE_UNREAD;
    stored.body = ToBytes(BytesOf(message));
    stored.status = unread ? DBSTATUS_UNREAD : DBSTATUS_READ;
  } else {
    stored.body = ConvertToBody(type, item.data);
  }
  return stored;
}

// Builds a `Record` with `fill`, and hands it over unless that throws.
template <class Record, class Filler>
void FillRecord(ItemData data, Filler&& fill) {
  Record& target = data.As<Record>();
  Owned<Record> record;
  fill(*record);
  record.MoveInto(target);
}

QVRESULT ParseMmsHeader(ByteView pdu, CA_DATA_MMS& message) {
  const CA_DATA_VERSIT object = VersitView(pdu);
  TUBAPI_MESSAGE parsed{};
  const QVRESULT result = TUBAPI_ParseDataObject(TUBAPI_OBJECT_MMS, &object, &parsed);
  if (Failed(result)) return result;
  const ScopeExit release([&] { TUBAPI_FreeParsedData(TUBAPI_OBJECT_MMS, &parsed); });

  message.status = parsed.status;
  message.date = parsed.date;
  const std::span addresses = ReadableSpan(parsed.addresses, parsed.address_count);
  auto copy = AllocArray(message.addresses, message.address_count, addresses.size()).begin();
  for (const TUBAPI_ADDRESS& entry : addresses) {
    *copy++ = {CA_MESSAGE_ADDRESS_SIZE, entry.kind, CopyBstr(entry.address)};
  }
  return result;
}

QVRESULT FillMms(const CDBCmdItemData& item, CA_DATA_MMS& message) {
  const QVRESULT result = ParseMmsHeader(item.body, message);
  message.status |=
      item.status == DBSTATUS_UNREAD ? CA_MESSAGE_STATE_UNREAD : CA_MESSAGE_STATE_READ;
  AssignBytes(message, item.body);

  CA_DATA_DATE& date = message.date;
  date.size = CA_DATA_DATE_SIZE;
  if (date.year == 0 && date.month == 0 && date.day == 0 && item.stamp != 0) {
    date = DateFromSystemTime(UInt64ToSystemTime(item.stamp));
    UpdateDateTimeStamp(date);
  }
  return result;
}

// A file whose details cannot be had is still read.
void FillFile(const CDBCmdItemData& item, CA_DATA_FILE& file) {
  FillFileSummary(item, file);
  file.details_result = CodeOfFailure([&] { UnpackFileSyncRecord(item.body, item.folder, file); });
  if (Failed(file.details_result)) ReleaseFileDetails(file);
}

QVRESULT ConvertFromBody(ContentType type, ByteView body, ItemData data) {
  const std::optional<DWORD> kind = VersitKindOf(type);
  if (!kind) return QV_ERR_INVALID_PARAMETER;
  RequireItemRecord(type, data);
  const CA_DATA_VERSIT versit = VersitView(body);
  const QVRESULT result = ConvertFromVersit(*kind, &versit, data.untyped());
  if (Succeeded(result) && type == ContentType::kSms) {
    UpdateDateTimeStamp(data.As<CA_DATA_MESSAGE>().date);
  }
  return result;
}

}  // namespace

CDBCmdItemData ToStoredItem(ContentType type, Uid folder, const DBItem& item) {
  CDBCmdItemData stored = Store(type, folder, item);
  if (stored.body.empty() && (item.data.IsVersit() || type == ContentType::kMms)) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  return stored;
}

std::optional<CDBCmdItemData> ToBatchItem(ContentType type, Uid folder, const DBItem& item) {
  if (!item.data.IsRecord() && !item.data.IsVersit()) ThrowError(QV_ERR_NOT_SUPPORTED);
  if (!IsStoredWithoutConversion(type, item.data)) return std::nullopt;
  CDBCmdItemData stored = Store(type, folder, item);
  if (type != ContentType::kBookmarks) stored.name.clear();
  return stored;
}

QVRESULT FromStoredItem(ContentType type, const CDBCmdItemData& item, ItemData data) {
  const auto copy_body = [&](auto& record) { AssignBytes(record, item.body); };
  QVRESULT result = QV_OK;
  if (data.IsVersit()) {
    FillRecord<CA_DATA_VERSIT>(data, copy_body);
  } else if (!data.IsRecord()) {
    FillRecord<CA_DATA_RAW>(data, copy_body);
  } else if (type == ContentType::kNotes) {
    if (item.text.empty()) return QV_ERR_INVALID_POINTER;
    FillRecord<CA_DATA_NOTE>(data, [&](CA_DATA_NOTE& note) { note.text = NewBstr(item.text); });
  } else if (type == ContentType::kMms) {
    FillRecord<CA_DATA_MMS>(data, [&](CA_DATA_MMS& message) { result = FillMms(item, message); });
  } else if (type == ContentType::kFiles) {
    FillRecord<CA_DATA_FILE>(data, [&](CA_DATA_FILE& file) { FillFile(item, file); });
  } else {
    result = ConvertFromBody(type, item.body, data);
  }
  return result;
}

void FillFileSummary(const CDBCmdItemData& item, CA_DATA_FILE& file) {
  file.name = NewBstrOrNull(item.name);
  file.stamp = UInt64ToFileTime(item.stamp);
  file.status = item.status;
}

}  // namespace qvapi
