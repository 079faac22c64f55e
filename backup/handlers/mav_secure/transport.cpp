#include "backup/handlers/mav_secure/transport.h"

#include "frame/byte_array.h"
#include "frame/device/com_holder.h"
#include "frame/device/message_connection.h"
#include "frame/retry.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr DWORD kPollIntervalMs = 50;

// A short supply is carried through in spite of a cancel, so that the owner gets all of its data.
constexpr uint64_t kPassesBeforeCancel = 200;
constexpr int kMostIdlePasses = 200;

constexpr StatusRange kRefusals[] = {
    {300, 300, QV_ERR_UNKNOWN},
    {400, 400, QV_ERR_DEVICE_NOT_SUPPORTED},
    {401, 401, QV_ERR_INVALID_PARAMETER},
    {403, 403, QV_ERR_DEVICE_NOT_SUPPORTED},
    {404, 404, QV_ERR_NOT_FOUND},
    {405, 405, QV_ERR_DEVICE_NOT_SUPPORTED},
    {408, 408, QV_ERR_BUSY},
    {409, 409, QV_ERR_UNKNOWN},
    {411, 412, QV_ERR_INVALID_PARAMETER},
    {1000, 1000, QV_OK},
    {1001, 1001, QV_ERR_NOT_FOUND},
    {1002, 1002, QV_ERR_UNKNOWN},
    {1003, 1003, QV_ERR_CANCELLED},
    {1004, 1004, QV_ERR_DEVICE_MEMORY_LOW},
    {1005, 1005, QV_ERR_DEVICE_NOT_SUPPORTED},
    {1006, 1006, QV_ERR_INVALID_PARAMETER},
    {1007, 1048, QV_ERR_REQUEST_FAILED},
};

void Require(HRESULT codec_result, QVRESULT failure) {
  if (FAILED(codec_result)) ThrowError(failure);
}

// The codec leaves a VARIANT empty where there is no data.
ByteView DataIn(const VARIANT& variant) {
  return variant.vt == VT_EMPTY ? ByteView() : ViewByteArrayVariant(variant);
}

// A window on the bytes of a record: the codec takes from its front, and the file fills its end.
class SupplyBuffer {
 public:
  SupplyBuffer(CFileAccess& file, uint64_t size) : file_(file), unread_(size) {}

  VARIANT* data() { return &data_; }
  size_t size() const { return DataIn(data_).size(); }

  void TopUp() {
    const ByteView left = DataIn(data_);
    if (unread_ == 0 || left.size() >= DUBREX_MAX_OBJECT_SIZE) return;
    const auto more =
        static_cast<size_t>(std::min<uint64_t>(DUBREX_MAX_OBJECT_SIZE - left.size(), unread_));
    Variant filled = MakeByteArrayVariant(left.size() + more);
    const std::span<uint8_t> bytes = ViewByteArrayVariant(filled);
    std::ranges::copy(left, bytes.begin());
    ThrowIfFailed(file_.ReadBytes(bytes.last(more)));
    unread_ -= more;
    data_ = std::move(filled);
  }

 private:
  CFileAccess& file_;
  uint64_t unread_;
  Variant data_;
};

}  // namespace

QVRESULT MapTaskStatus(DWORD status) { return MapPhoneStatus(status, kRefusals, QV_ERR_FAILED); }

TaskTransport::TaskTransport(CDEHandlerBase& handler, PhoneFileSystem& files)
    : handler_(handler), files_(files) {
  RequireCreated(CoCreateInstance(CLSID_BackupTaskCodec, nullptr, CLSCTX_ALL, IID_IBackupTaskCodec,
                                  codec_.put_void()),
                 codec_);
}

Variant TaskTransport::Exchange(const VARIANT& request) {
  PhoneBuffer reply;
  ThrowIfFailed(files_.Exchange(DUBREX_MIME_TYPE, ViewByteArrayVariant(request), reply));
  return reply.bytes().empty() ? Variant() : MakeByteArrayVariant(reply.bytes());
}

void TaskTransport::Decode(const VARIANT& reply, TaskState& task, QVRESULT failure) {
  Require(codec_->DecodeReply(reply, &task.id, &task.status, task.text.put(), task.data.put()),
          failure);
}

// The polls have no limit, and a cancel does not merely end them but sends the phone a Cancel of
// its own, so they do not go through Retry.
TaskState TaskTransport::RunTask(StringView text, DWORD pause_ms) {
  const bool cancelled_at_start = handler_.cancelled();
  Variant request;
  Require(codec_->EncodeTask(Bstr(text).get(), request.put()), QV_ERR_OUT_OF_MEMORY);
  const Variant reply = Exchange(request);
  if (pause_ms != 0) Clock::Get().Pause(pause_ms);  // Paces the phone, so a cancel waits for it.

  TaskState task;
  Decode(reply, task, QV_ERR_NOT_FOUND);
  while (task.status != DUBREX_STATUS_DONE && task.status != DUBREX_STATUS_PARTIAL &&
         !task.refused()) {
    if (cancelled_at_start) {
      Clock::Get().Pause(kPollIntervalMs);
    } else if (!PauseUnlessCancelled(handler_, kPollIntervalMs)) {
      SendCancel();
      task.status = DUBREX_STATUS_REFUSED;
      break;
    }
    PollTask(task);
  }
  return task;
}

void TaskTransport::PollTask(TaskState& task) {
  Variant request;
  Require(codec_->EncodeStatusQuery(task.id, request.put()), QV_ERR_FAILED);
  const Variant reply = Exchange(request);
  if (reply.vt == VT_EMPTY) ThrowError(QV_ERR_NOT_FOUND);
  Decode(reply, task, QV_ERR_UNKNOWN);
}

void TaskTransport::SendCancel() {
  cancel_sent_ = true;
  CodeOfFailure([&] {
    const Bstr document(QVTEXT("<Dubrex><Cancel><All/></Cancel></Dubrex>"));
    Variant request;
    ThrowIfFailed(codec_->EncodeDocument(document.get(), request.put()));
    Exchange(request);
  });
}

void TaskTransport::RequestDataExchange(const String& text,
                                        const std::function<void(ByteView)>& consume) {
  TaskState task = RunTask(text);
  while (task.status == DUBREX_STATUS_PARTIAL) {
    consume(DataIn(task.data));
    task = RunTask(Concat(QVTEXT("<ID>"), ToDecimal(task.id), QVTEXT("</ID>\n"), text));
  }
  if (task.refused()) ThrowIfFailed(MapTaskStatus(task.status));
  consume(DataIn(task.data));
}

void TaskTransport::SupplyDataExchange(StringView sid, uint64_t size, DWORD max_object_size) {
  const Bstr sid_text(sid);
  SupplyBuffer buffer(handler_.file(), size);
  TaskState task;

  // Whether the codec has taken any bytes.
  const auto send = [&] {
    const size_t offered = buffer.size();
    if (offered == 0) return false;
    Variant request;
    Require(codec_->EncodeSupplyData(sid_text.get(), task.id, max_object_size, buffer.data(),
                                     request.put()),
            QV_ERR_OUT_OF_MEMORY);
    Decode(Exchange(request), task, QV_ERR_UNKNOWN);
    return buffer.size() < offered;
  };
  const auto running = [&] {
    return task.status == DUBREX_STATUS_CREATED || task.status == DUBREX_STATUS_ACCEPTED;
  };

  buffer.TopUp();
  handler_.ThrowIfCancelled();
  send();
  int idle_passes = 0;
  for (uint64_t pass = 1; running() || task.status == DUBREX_STATUS_PARTIAL; ++pass) {
    if (pass >= kPassesBeforeCancel && handler_.cancelled()) {
      SendCancel();
      ThrowError(QV_ERR_CANCELLED);
    }
    if (running()) {
      PollTask(task);
      continue;
    }
    buffer.TopUp();
    idle_passes = send() ? 0 : idle_passes + 1;
    if (idle_passes == kMostIdlePasses) ThrowError(QV_ERR_REQUEST_FAILED);
  }
  if (task.refused()) ThrowIfFailed(MapTaskStatus(task.status));
}

}  // namespace qvapi
