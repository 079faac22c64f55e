#pragma once

#include "content/core/connection.h"
#include "content/core/operation.h"
#include "frame/threads/listeners.h"
#include "frame/threads/lock.h"
#include "frame/threads/notification_queue.h"

namespace qvapi {

// Collects changes to one connection, and performs them in their order when it is committed.
//
// Make it with make_shared. It works without Start, but then reports nothing; one that was started
// lives until its Close (see ClosingPtr), since its reporting thread shares it. Its interfaces()
// are ICAOperationNotify and its callbacks() CAOperationCallback.
//
// Any thread may call it, one at a time. Failures are answered and never thrown; after Close the
// answer is QV_ERR_DEVICE_NOT_FOUND.
class COperationBuffer final : public CHandleBaseOP,
                               public CNotificationBase,
                               private CVEXUDeviceNotify {
 public:
  explicit COperationBuffer(CContentConnectionBase& connection);

  // Starts the reporting thread, and listens for the phone's removal.
  void Start();

  // Drops the operations and lets go of the connection. Harmless when repeated.
  QVRESULT Close() override;

  ContentType GetContentType() const { return content_type_; }
  const String& GetDeviceId() const { return device_id_; }
  const void* connection_handle() const { return connection_handle_; }
  bool IsDeviceRemoved() const { return removed_; }

  // Happens at once. With CA_READ_PHONE and CA_READ_MARK_ONLY it also marks a message as read.
  QVRESULT ReadItem(const ItemRef& item, DWORD options, ItemData data);

  // These check and copy. A new item or folder gets its temporary id in the reference's `item_id`.
  // A failure changes nothing.
  QVRESULT WriteItem(ItemRef& item, DWORD options, ItemData data);
  QVRESULT DeleteItem(const ItemRef& item);
  QVRESULT WriteField(ItemRef& item, const CA_FIELD_DATA& field);
  QVRESULT DeleteField(const ItemRef& item, const CA_FIELD_DATA& field);
  QVRESULT CreateFolder(ItemRef& folder, StringView path);
  QVRESULT DeleteFolder(const ItemRef& folder);
  QVRESULT RenameFolder(const ItemRef& folder, StringView name);

  size_t GetOperationCount() const;

  // See CACommitOperations. `results` may be null. Every item write is given `write_context`.
  QVRESULT Commit(CommitResults* results, DWORD write_context = 0);

  // ---- For the commit and the content; these never wait for a call that is running.

  bool HasListeners() { return !callbacks().empty() || !interfaces().empty(); }

  // Dropped unless it is delivered while the commit runs.
  void PostResult(const NOTIFY_DATA_STRUCT& report);

  // QV_ERR_CANCELLED once a listener has cancelled the running commit.
  QVRESULT CheckCancelled() const { return cancelled_ ? QV_ERR_CANCELLED : QV_OK; }

 private:
  // Hands the commit's reports to the listeners, one at a time on a thread of its own.
  class ReportQueue final : public CRuqNotification<NOTIFY_DATA_STRUCT> {
   public:
    explicit ReportQueue(COperationBuffer& buffer) : buffer_(buffer) {}

   private:
    void OnNotify(NOTIFY_DATA_STRUCT& report) override { buffer_.Deliver(report); }

    COperationBuffer& buffer_;
  };

  template <class Body>
  QVRESULT WithConnection(Body&& body);
  DWORD NextTemporaryId() const;
  void AppendNew(BufferedOperation operation, ItemRef& callers_item);
  void AppendWrite(BufferedOperation operation, ItemRef& callers_item);
  void BeginReports();
  void EndReports();

  void Deliver(const NOTIFY_DATA_STRUCT& report);
  void DeviceRemoved(const WCHAR* device_id, DWORD status) override;

  const ContentType content_type_;
  const String device_id_;
  const void* const connection_handle_;

  mutable CriticalSection lock_;
  std::shared_ptr<CContentConnectionBase> connection_;
  std::vector<BufferedOperation> operations_;
  DWORD last_temporary_id_ = 0;

  std::atomic<bool> listening_ = false;
  std::atomic<bool> removed_ = false;
  std::atomic<bool> committing_ = false;
  std::atomic<bool> cancelled_ = false;
  std::atomic<DWORD> highest_percent_ = 0;

  ReportQueue reports_{*this};
};

}  // namespace qvapi
