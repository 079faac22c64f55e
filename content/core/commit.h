#pragma once

#include "content/core/operation_buffer.h"

namespace qvapi {

// One commit of an operation buffer.
//
// The content's rules (CommitRules) say how: whether the phone performs each operation at once, and
// is reported on operation by operation, or the content only collects them and sends them all in
// CommitChanges, and which calls of the phone's session come around them.
//
// Each operation is one step: its result, answered or thrown by the content (CodeOfFailure), goes
// into its entry, and the commit goes on with the next. A phone that is full or gone and a cancel
// end it early; a failed BeginCommit ends it before it begins. Memory running out and faults of
// ours end it too, and go on up: the phone's session is ended (EndCommit) and the content drops
// what it collected (AfterCommit) on the way.
class CommitRun {
 public:
  CommitRun(CContentConnectionBase& content, COperationBuffer& buffer, DWORD write_context);

  // Answers the commit's result. `results` may be null. Throws the failure of BeginCommit, after
  // which every operation stays buffered, and memory running out or a fault of ours.
  QVRESULT Run(std::span<const BufferedOperation> operations, CommitResults* results);

 private:
  void PerformAll(std::span<const BufferedOperation> operations, std::span<ItemRef> entries);
  QVRESULT Perform(const BufferedOperation& operation, ItemRef& entry);
  QVRESULT WriteItem(const BufferedOperation& operation, ItemRef& entry);
  QVRESULT DeleteItem(const ItemRef& item, ItemRef& entry);
  void EndSession();
  QVRESULT Conclude(std::span<ItemRef> entries);
  QVRESULT Abandon(std::span<ItemRef> entries, QVRESULT reason);
  void RemoveDeletedFromDatabase();

  CContentConnectionBase& content_;
  COperationBuffer& buffer_;
  const DWORD write_context_;
  const CommitRules rules_;

  QVRESULT last_result_ = QV_OK;  // Of the last operation that was performed.
  bool session_open_ = false;     // BeginCommit has succeeded, and EndCommit is still to come.
  bool any_succeeded_ = false;
  bool changes_failed_ = false;  // As when a caller group is refused, which no entry shows.
  std::vector<Uid> deleted_;     // Gone from the phone, and still in the database.
};

}  // namespace qvapi
