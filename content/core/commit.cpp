#include "content/core/commit.h"

#include <utility>

#include "frame/exports/result_sets.h"

namespace qvapi {
namespace {

bool IsPhoneFullOrGone(QVRESULT result) {
  return result == QV_ERR_DEVICE_MEMORY_LOW || result == QV_ERR_DEVICE_DISCONNECTED;
}

// The share that was done before the operation, but 100 for the last.
DWORD PercentAt(DWORD position, DWORD count) {
  return position + 1 == count ? 100 : static_cast<DWORD>(uint64_t{position} * 100 / count);
}

CommitResults BlankResults(std::span<const BufferedOperation> operations) {
  CommitResults results;
  for (const BufferedOperation& operation : operations) {
    results.entries.push_back({operation.item.folder_id, operation.item.item_id});
    results.kinds.push_back(operation.kind);
  }
  return results;
}

}  // namespace

CommitRun::CommitRun(CContentConnectionBase& content, COperationBuffer& buffer, DWORD write_context)
    : content_(content),
      buffer_(buffer),
      write_context_(write_context),
      rules_(content.commit_rules()) {}

QVRESULT CommitRun::Run(std::span<const BufferedOperation> operations, CommitResults* results) {
  CommitResults outcome = BlankResults(operations);
  if (rules_.holds_session) {
    ScopeExit abandon([&] { return content_.AfterCommit(); });
    content_.BeginCommit();
    abandon.Dismiss();
    session_open_ = true;
  }

  // What passes an operation's CodeOfFailure (memory running out, a fault of ours) ends the commit
  // on its way up: the phone's session still ends, and what was collected is dropped.
  ScopeExit unwound([&] {
    EndSession();
    content_.AfterCommit();
  });
  PerformAll(operations, outcome.entries);
  const QVRESULT result = Conclude(outcome.entries);
  unwound.Dismiss();
  RemoveDeletedFromDatabase();
  if (rules_.finishes) CodeOfFailure([&] { return content_.FinishCommit(); });

  if (results) *results = std::move(outcome);
  if (!rules_.performs_at_once || changes_failed_) return result;
  if (any_succeeded_) return QV_OK;
  // Without the entries, the caller has no other way to learn that everything failed.
  return result == QV_OK && !results ? last_result_ : result;
}

void CommitRun::PerformAll(std::span<const BufferedOperation> operations,
                           std::span<ItemRef> entries) {
  const auto count = static_cast<DWORD>(operations.size());
  bool halted = false;
  for (DWORD position = 0; position < count; ++position) {
    const BufferedOperation& operation = operations[position];
    ItemRef& entry = entries[position];
    if (const QVRESULT cancelled = buffer_.CheckCancelled(); Failed(cancelled) || halted) {
      entry.result = Failed(cancelled) ? cancelled : last_result_;
      continue;
    }

    last_result_ = CodeOfFailure([&] {
      content_.SetResultIndex(position);
      return Perform(operation, entry);
    });
    halted = operation.kind == OperationKind::kWriteItem && IsPhoneFullOrGone(last_result_);
    any_succeeded_ |= Succeeded(last_result_);
    entry.result = rules_.performs_at_once ? last_result_ : ResultUntilSent(last_result_);
    if (rules_.performs_at_once) {
      buffer_.PostResult({operation.kind, position, count, PercentAt(position, count)});
    }
  }
}

QVRESULT CommitRun::Perform(const BufferedOperation& operation, ItemRef& entry) {
  switch (operation.kind) {
    case OperationKind::kWriteItem:
      return WriteItem(operation, entry);
    case OperationKind::kDeleteItem:
      return DeleteItem(operation.item, entry);
    case OperationKind::kWriteField:
      return content_.WriteField(operation.item, *operation.field).code();
    case OperationKind::kDeleteField:
      return content_.DeleteField(operation.item, *operation.field).code();
    case OperationKind::kCreateFolder:
      return content_.CreateFolder(operation.item, operation.name).code();
    case OperationKind::kDeleteFolder:
      return content_.DeleteFolder(operation.item).code();
    case OperationKind::kRenameFolder:
      return content_.RenameFolder(operation.item, operation.name).code();
    case OperationKind::kProgress:
      break;
  }
  return QV_ERR_FAILED;
}

QVRESULT CommitRun::WriteItem(const BufferedOperation& operation, ItemRef& entry) {
  ItemRef item = operation.item;
  // The phone may give the new item the uid of one that was just deleted.
  RemoveDeletedFromDatabase();
  if (rules_.prepares_rewrites && !IsTemporaryId(item.item_id)) {
    CodeOfFailure([&] { return content_.PrepareItemWrite(item); });
  }
  // The entry gets what identifier the phone gave, whether or not the write then failed.
  const ScopeExit keep_id([&] {
    if (rules_.performs_at_once) entry.id = item.id;
  });
  return content_
      .WriteItem(item, operation.data->data(),
                 {.options = operation.write_options, .context = write_context_})
      .code();
}

QVRESULT CommitRun::DeleteItem(const ItemRef& item, ItemRef& entry) {
  const QVRESULT result = CodeOfFailure([&] { return content_.DeleteItem(item); });
  if (!rules_.performs_at_once) return result;
  CodeOfFailure([&] {
    const std::optional<Uid> uid = content_.CollectDeletedItemUid(item);
    if (!uid) return;
    entry.id = content_.MakeId(*uid);
    if (Succeeded(result)) deleted_.push_back(*uid);
  });
  return result;
}

// Once only, and not when the phone cannot hear it. A broken transfer is no lost phone: the phone
// may hear the end, and a session left open would hold its phonebook.
void CommitRun::EndSession() {
  if (!std::exchange(session_open_, false) || IsPhoneLost(last_result_)) return;
  CodeOfFailure([&] { return content_.EndCommit(); });
}

QVRESULT CommitRun::Conclude(std::span<ItemRef> entries) {
  EndSession();
  if (IsPhoneFullOrGone(last_result_)) return Abandon(entries, last_result_);
  if (Failed(buffer_.CheckCancelled())) return Abandon(entries, QV_ERR_CANCELLED);
  const QVRESULT result = CodeOfFailure([&] { return content_.CommitChanges(entries); });
  changes_failed_ = Failed(result);
  return result;
}

// What the content has only collected will never reach the phone.
QVRESULT CommitRun::Abandon(std::span<ItemRef> entries, QVRESULT reason) {
  CodeOfFailure([&] { return content_.AfterCommit(); });
  for (ItemRef& entry : entries) {
    if (entry.result == QV_ERR_STORE_PENDING) entry.result = reason;
  }
  return reason;
}

void CommitRun::RemoveDeletedFromDatabase() {
  if (deleted_.empty()) return;
  CodeOfFailure([&] { return content_.RemoveCollectedItems(deleted_); });
  deleted_.clear();
}

}  // namespace qvapi
