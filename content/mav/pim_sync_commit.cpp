// How a smartphone content collects the changes of a commit, and sends them.
#include "content/core/folder_path.h"
#include "content/kel/phonebook/phonebook_base.h"
#include "content/mav/pim_sync_base.h"
#include "frame/exports/result_sets.h"

namespace qvapi {
namespace {

constexpr int kMaxRetryPasses = 20;

// Only what adds something is sent again.
bool AsksForRetry(const StoreOperation::Outcome& outcome) {
  return (outcome.action == PIM_ACTION_ADD_ITEM || outcome.action == PIM_ACTION_CREATE_FOLDER) &&
         (outcome.result == QV_ERR_STORE_BUSY || outcome.result == QV_ERR_STORE_PENDING);
}

// An operation's result is a code, or a status that the phone answered and the handler passed on.
// Only a feature phone's phonebook answers such statuses, and its table maps them; a
// positive one would read as success to every caller.
QVRESULT MapOperationResult(QVRESULT result) {
  const QVRESULT mapped = MapHandlerError(result);
  return Failed(mapped) || mapped == QV_OK ? mapped : MapPhonebookStatus(mapped);
}

}  // namespace

// ---- Collecting.

void CPIMSyncConnBase::QueueOperation(const StoreRequest& request) {
  pending_.push_back({GetDataStoreHandler().Prepare(request), result_index_});
}

void CPIMSyncConnBase::WriteHandlerItem(Uid uid, ByteView body, DWORD format,
                                        std::optional<String> argument) {
  QueueOperation({.action = uid == 0 ? PIM_ACTION_ADD_ITEM : PIM_ACTION_REPLACE_ITEM,
                  .target = uid == 0 ? String() : ToDecimal(uid),
                  .argument = std::move(argument),
                  .format = format,
                  .payload = body});
}

void CPIMSyncConnBase::DeleteHandlerItem(Uid uid) {
  QueueOperation({.action = PIM_ACTION_DELETE_ITEM, .target = ToDecimal(uid)});
}

void CPIMSyncConnBase::RenameHandlerFolder(StringView path, StringView name, ByteView payload) {
  std::vector<String> parts = SplitFolderPath(path);
  if (parts.empty()) ThrowError(QV_ERR_REQUEST_FAILED);
  parts.pop_back();
  String parent;
  for (const String& part : parts) parent += part + QVTEXT("\\");
  QueueOperation({.action = PIM_ACTION_RENAME_FOLDER,
                  .target = String(path),
                  .argument = Concat(parent, name),
                  .payload = payload});
}

Success CPIMSyncConnBase::DeleteItem(const ItemRef& item) {
  RequireKnownFolder(item);
  DeleteHandlerItem(ResolveUidForWrite(item));
  return QV_OK;
}

Success CPIMSyncConnBase::AfterCommit() {
  pending_.clear();
  return QV_OK;
}

// ---- Sending.

Success CPIMSyncConnBase::CommitChanges(std::span<ItemRef> results) {
  committing_ = true;
  const ScopeExit finish([&] {
    pending_.clear();
    committing_ = false;
    WaitForNotifications();
  });
  const QVRESULT result = pending_.empty() ? QV_OK : SendWithRetries();
  ReportOperationResults(results);
  return ThrowIfFailed(MapHandlerError(result));
}

QVRESULT CPIMSyncConnBase::SendPass(std::span<PendingOperation* const> batch) {
  std::vector<const StoreOperation*> operations;
  for (const PendingOperation* pending : batch) operations.push_back(&pending->operation);
  const QVRESULT result = StartOperation(PIM_MODE_DEFAULT, operations);
  for (PendingOperation* pending : batch) pending->outcome = pending->operation.GetOutcome();
  return result == PIM_E_DEVICE_GONE ? QV_ERR_DEVICE_DISCONNECTED : result;
}

// Retries go on for as long as each pass settles something, up to kMaxRetryPasses, and at once:
// the store has answered each operation of a pass when the pass returns, so there is nothing to
// wait for. A cancel reaches the store through its progress reports (OnStoreProgress), and the
// pass that it ends ends the retries. Answers the last pass's result.
QVRESULT CPIMSyncConnBase::SendWithRetries() {
  std::vector<PendingOperation*> batch;
  for (PendingOperation& pending : pending_) batch.push_back(&pending);

  for (int retries = 0;; ++retries) {
    const QVRESULT result = SendPass(batch);
    if (IsInterruption(result) || retries == kMaxRetryPasses) return result;
    const size_t settled =
        std::erase_if(batch, [](const auto* pending) { return !AsksForRetry(pending->outcome); });
    if (batch.empty() || (retries > 0 && settled == 0)) {
      for (PendingOperation* pending : batch) pending->outcome = {.result = QV_ERR_STORE_BUSY};
      return result;
    }
  }
}

void CPIMSyncConnBase::ReportOperationResults(std::span<ItemRef> results) {
  // Of an operation that made several objects, the last one speaks.
  std::vector<const StoreOperation::Outcome*> outcomes(results.size());
  for (const PendingOperation& pending : pending_) {
    if (pending.result_index < results.size()) outcomes[pending.result_index] = &pending.outcome;
  }

  for (size_t i = 0; i < results.size(); ++i) {
    ItemRef& entry = results[i];
    if (entry.result != QV_ERR_STORE_PENDING) continue;
    if (!outcomes[i]) {
      entry.result = QV_OK;  // It had nothing to do.
      continue;
    }
    const StoreOperation::Outcome& outcome = *outcomes[i];
    entry.result = MapOperationResult(outcome.result);
    if (outcome.uid) entry.id = MakeId(*outcome.uid);
    if (outcome.action == PIM_ACTION_DELETE_FOLDER && Succeeded(outcome.result)) {
      folder_table().Remove(entry.folder_id);
    }
  }
}

}  // namespace qvapi
