// A feature phone's numbered requests, in types that release what the message library hands out.
#pragma once

#include <span>
#include <vector>

#include "frame/device/ruqapi.h"

namespace qvapi {

// Keeps the message library loaded while it exists. Functions answer the library's result or the
// phone's status unchanged. One thread uses it at a time.
class MessageConnection {
 public:
  MessageConnection() = default;
  ~MessageConnection() { Close(); }

  // Both close an open connection first.
  QVRESULT Open(const String& device_id, DWORD media);
  QVRESULT Open(DWORD connection_id);

  void Close();  // Stops listening too. Harmless when repeated.
  bool is_open() const { return handle_ != nullptr; }

  // For a message whose answer needs no freeing; Exchange is for the others. While the connection
  // is closed, these two answer QV_ERR_DEVICE_NOT_FOUND.
  QVRESULT Send(DWORD message, void* record) const;
  QVRESULT QuerySupport(DWORD message, DWORD& answer) const;

  void FreeAnswer(DWORD message, void* record) const;

  // Each does nothing when repeated. A listener that is refused just hears nothing.
  void StartListening(IRuqNotify& listener, std::span<const DWORD> notifications);
  QVRESULT StopListening();

 private:
  QVRESULT Adopt(QVRESULT opened, RUQ_CONNECTION handle);

  const SiblingUse library_{RuqAPI(), kRuqApiVersion};
  RUQ_CONNECTION handle_ = nullptr;
  IRuqNotify* listener_ = nullptr;
  std::vector<DWORD> notifications_;
};

// Sends a request, and owns its answer. It must go before the connection is closed.
template <class Record>
class Exchange {
 public:
  Exchange(const MessageConnection& connection, DWORD message, const Record& request)
      : connection_(connection),
        message_(message),
        record_(request),
        status_(connection.Send(message, &record_)) {}
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { connection_.FreeAnswer(message_, &record_); }

  QVRESULT status() const { return status_; }
  const Record& operator*() const { return record_; }
  const Record* operator->() const { return &record_; }

 private:
  const MessageConnection& connection_;
  const DWORD message_;
  Record record_;
  const QVRESULT status_;
};

// The elements that an answer points to; none when it points to nothing.
template <class T>
std::span<const T> AnsweredSpan(const T* elements, size_t count) {
  return {elements, elements ? count : 0};
}

// A row of a table that turns a family's statuses into result codes.
struct StatusRange {
  QVRESULT first;
  QVRESULT last;
  QVRESULT result;
};

// The result of the first row that holds the status, or `otherwise`. 0 and the product's own result
// codes pass unchanged.
QVRESULT MapPhoneStatus(QVRESULT status, std::span<const StatusRange> table,
                        QVRESULT otherwise = QV_ERR_REQUEST_FAILED);

}  // namespace qvapi
