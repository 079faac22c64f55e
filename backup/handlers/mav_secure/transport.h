// Carries Dubrex tasks to the phone and their replies back.
#pragma once

#include <functional>

#include "backup/core/handler_base.h"
#include "frame/device/phone_file_system.h"
#include "peers/dubrex.h"

namespace qvapi {

// Where a task stands after its latest reply.
struct TaskState {
  bool refused() const { return status >= DUBREX_STATUS_REFUSED; }

  DWORD id = 0;
  DWORD status = 0;
  Bstr text;  // One byte of UTF-8 in each character.
  Variant data;
};

// The result code for a refusal of RequestData or SupplyData. One of them means success.
QVRESULT MapTaskStatus(DWORD status);

// Used on the thread that creates it, which is the one that runs the pass (the caller's), and which
// it keeps in COM's multithreaded apartment while it lives. A cancel from elsewhere reaches it
// through the handler. Everything throws its failure; a refusal is only a status.
class TaskTransport {
 public:
  // Creates the codec. The session need not be open yet.
  TaskTransport(CDEHandlerBase& handler, PhoneFileSystem& files);

  // Polls until the task is done, partial or refused. A cancel that comes meanwhile stops all of
  // the phone's tasks and counts as a refusal; an earlier one does not, so that a cancelled pass
  // can still tidy up. The pause follows the first exchange.
  TaskState RunTask(StringView task, DWORD pause_ms = 0);

  // Runs a task that answers with data, through all of its continuations.
  void RequestDataExchange(const String& task, const std::function<void(ByteView)>& consume);

  // Sends the next `size` bytes of the backup file. It may stop before it has read them all.
  void SupplyDataExchange(StringView sid, uint64_t size, DWORD max_object_size);

  bool cancel_sent() const { return cancel_sent_; }

 private:
  Variant Exchange(const VARIANT& request);
  void Decode(const VARIANT& reply, TaskState& task, QVRESULT failure);
  void PollTask(TaskState& task);
  void SendCancel();

  CDEHandlerBase& handler_;
  PhoneFileSystem& files_;
  const ComApartment apartment_;
  ComPtr<IBackupTaskCodec> codec_;
  bool cancel_sent_ = false;
};

}  // namespace qvapi
