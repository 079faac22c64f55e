#include "content/core/operation_buffer.h"

#include "content/core/commit.h"
#include "content/core/folder_path.h"

#include <new>

namespace qvapi {
namespace {

// How long the end of a commit waits for a listener to return.
constexpr DWORD kLastReportWaitMs = 50;

// A content's check passes with QV_OK alone.
void Require(QVRESULT check) {
  if (check != QV_OK) ThrowError(check);
}

void RequireKnownFolder(CContentConnectionBase& content, const ItemRef& folder) {
  Require(content.CheckFolderOperationSupport());
  String path;
  const QVRESULT result =
      CodeOfFailure([&] { return content.GetFolderPath(folder.folder_id, path); });
  Require(result == QV_ERR_NOT_FOUND ? QV_ERR_INVALID_PARAMETER : result);
}

bool IsUnreadMessage(ContentType type, ItemData data) {
  if (!IsMessageContent(type) || !data.IsRecord()) return false;
  const DWORD status =
      type == ContentType::kSms ? data.As<CA_DATA_MESSAGE>().status : data.As<CA_DATA_MMS>().status;
  return (status & CA_MESSAGE_STATE_MASK) == CA_MESSAGE_STATE_UNREAD;
}

}  // namespace

COperationBuffer::COperationBuffer(CContentConnectionBase& connection)
    : content_type_(connection.GetContentType()),
      device_id_(connection.device_id()),
      connection_handle_(connection.handle()),
      connection_(std::static_pointer_cast<CContentConnectionBase>(connection.shared_from_this())) {
}

void COperationBuffer::Start() {
  listening_ = Succeeded(StartListening());
  reports_.Start(shared_from_this());
}

QVRESULT COperationBuffer::Close() {
  reports_.Stop();
  if (listening_.exchange(false)) StopListening();
  const CAutoLock lock(lock_);
  operations_.clear();
  if (const auto connection = std::move(connection_)) connection->RemoveOperationBuffer(*this);
  return QV_OK;
}

template <class Body>
QVRESULT COperationBuffer::WithConnection(Body&& body) {
  const CAutoLock lock(lock_);
  return connection_ ? CodeOfFailure(body) : QV_ERR_DEVICE_NOT_FOUND;
}

QVRESULT COperationBuffer::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  return WithConnection([&] {
    Require(connection_->ReadItem(item, options, data).code());
    if ((options == CA_READ_PHONE || options == CA_READ_MARK_ONLY) &&
        IsUnreadMessage(content_type_, data)) {
      CodeOfFailure([&] { return connection_->UpdateMessageStatus(item); });
    }
    if (options == CA_READ_MARK_ONLY) {
      CodeOfFailure([&] { return connection_->FreeItemData(data); });
    }
  });
}

// ---- Buffering.

DWORD COperationBuffer::NextTemporaryId() const {
  const DWORD next = last_temporary_id_ + 1;
  return !operations_.empty() && IsTemporaryId(next) ? next : CA_FIRST_TEMPORARY_ID;
}

void COperationBuffer::AppendNew(BufferedOperation operation, ItemRef& callers_item) {
  const DWORD temporary_id = operation.item.item_id = NextTemporaryId();
  operations_.push_back(std::move(operation));
  callers_item.item_id = last_temporary_id_ = temporary_id;
}

void COperationBuffer::AppendWrite(BufferedOperation operation, ItemRef& callers_item) {
  if (connection_->CheckItemID(callers_item) == QV_OK) {
    operations_.push_back(std::move(operation));
  } else {
    AppendNew(std::move(operation), callers_item);
  }
}

QVRESULT COperationBuffer::WriteItem(ItemRef& item, DWORD options, ItemData data) {
  return WithConnection([&] {
    Require(connection_->CheckItemData(item, data));
    AppendWrite({.kind = OperationKind::kWriteItem,
                 .item = item,
                 .data = OwnedItem::CopyOf(content_type_, data),
                 .write_options = options},
                item);
  });
}

QVRESULT COperationBuffer::DeleteItem(const ItemRef& item) {
  return WithConnection([&] {
    if (!item.id) Require(connection_->CheckItemID(item));
    operations_.push_back({OperationKind::kDeleteItem, item});
  });
}

QVRESULT COperationBuffer::WriteField(ItemRef& item, const CA_FIELD_DATA& field) {
  return WithConnection([&] {
    Require(connection_->CheckFieldOperationSupport());
    Require(connection_->CheckFieldData(item, field));
    BufferedOperation operation{OperationKind::kWriteField, item};
    CopyContactField(field, *operation.field);
    AppendWrite(std::move(operation), item);
  });
}

QVRESULT COperationBuffer::DeleteField(const ItemRef& item, const CA_FIELD_DATA& field) {
  return WithConnection([&] {
    Require(connection_->CheckFieldOperationSupport());
    Require(connection_->CheckItemID(item));
    BufferedOperation operation{OperationKind::kDeleteField, item};
    *operation.field = {field.size, field.position, field.type, field.sub_type, {}};
    operations_.push_back(std::move(operation));
  });
}

QVRESULT COperationBuffer::CreateFolder(ItemRef& folder, StringView path) {
  return WithConnection([&] {
    Require(connection_->CheckFolderOperationSupport());
    Require(CheckNewFolderName(path, content_type_, connection_->GetStoreFormat()));
    AppendNew({.kind = OperationKind::kCreateFolder, .item = folder, .name = String(path)}, folder);
    // An earlier commit may have left a folder under the same temporary id.
    connection_->folder_table().Remove(folder.item_id);
    CodeOfFailure([&] { return connection_->AddPendingFolder(folder.item_id, path); });
  });
}

QVRESULT COperationBuffer::DeleteFolder(const ItemRef& folder) {
  return WithConnection([&] {
    RequireKnownFolder(*connection_, folder);
    operations_.push_back({OperationKind::kDeleteFolder, folder});
  });
}

QVRESULT COperationBuffer::RenameFolder(const ItemRef& folder, StringView name) {
  return WithConnection([&] {
    RequireKnownFolder(*connection_, folder);
    Require(CheckRenameFolderName(name));
    operations_.push_back(
        {.kind = OperationKind::kRenameFolder, .item = folder, .name = String(name)});
  });
}

size_t COperationBuffer::GetOperationCount() const {
  const CAutoLock lock(lock_);
  return operations_.size();
}

// ---- Committing and reporting.

QVRESULT COperationBuffer::Commit(CommitResults* results, DWORD write_context) {
  return WithConnection([&] {
    BeginReports();
    const ScopeExit end([&] { EndReports(); });
    const QVRESULT result = CommitRun(*connection_, *this, write_context).Run(operations_, results);
    operations_.clear();
    return result;
  });
}

void COperationBuffer::BeginReports() {
  cancelled_ = false;
  highest_percent_ = 0;
  committing_ = true;
}

void COperationBuffer::EndReports() {
  committing_ = false;
  reports_.DropQueued();
  reports_.WaitUntilDrained(kLastReportWaitMs);
  cancelled_ = false;
}

void COperationBuffer::PostResult(const NOTIFY_DATA_STRUCT& report) {
  if (!committing_ || !reports_.IsRunning()) return;
  // A report for which there is no memory is dropped; the commit goes on.
  try {
    reports_.Post(report);
  } catch (const std::bad_alloc&) {
  }
}

void COperationBuffer::Deliver(const NOTIFY_DATA_STRUCT& report) {
  const CAutoLock delivery(delivery_lock());
  if (removed_ || !committing_) return;
  const auto kind = static_cast<DWORD>(report.kind);
  const DWORD percent = highest_percent_ = std::max<DWORD>(highest_percent_, report.percent);
  const bool by_callback = callbacks().Deliver<CAOperationCallback>([&](auto callback) {
    return callback(handle(), kind, report.position, report.count, percent, 0);
  });
  const bool by_interface = interfaces().Deliver<ICAOperationNotify*>([&](auto* listener) {
    return listener->OperationState(kind, report.position, report.count, percent, 0);
  });
  if ((by_callback || by_interface) && committing_) cancelled_ = true;
}

void COperationBuffer::DeviceRemoved(const WCHAR* device_id, DWORD /*status*/) {
  if (ViewOf(device_id) == device_id_) removed_ = true;
}

}  // namespace qvapi
