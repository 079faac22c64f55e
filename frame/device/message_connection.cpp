#include "frame/device/message_connection.h"

namespace qvapi {

QVRESULT MessageConnection::Open(const String& device_id, DWORD media) {
  Close();
  RUQ_CONNECTION handle = nullptr;
  const QVRESULT result = RuqOpenConnectionUsingSN(device_id.c_str(), &media, &handle);
  return Adopt(result, handle);
}

QVRESULT MessageConnection::Open(DWORD connection_id) {
  Close();
  RUQ_CONNECTION handle = nullptr;
  const QVRESULT result = RuqOpenConnection(connection_id, &handle);
  return Adopt(result, handle);
}

QVRESULT MessageConnection::Adopt(QVRESULT opened, RUQ_CONNECTION handle) {
  if (opened == QV_OK) handle_ = handle;
  return opened;
}

void MessageConnection::Close() {
  StopListening();
  if (handle_) RuqCloseConnection(std::exchange(handle_, nullptr));
}

QVRESULT MessageConnection::Send(DWORD message, void* record) const {
  return handle_ ? RuqSendMessage(handle_, message, record) : QV_ERR_DEVICE_NOT_FOUND;
}

QVRESULT MessageConnection::QuerySupport(DWORD message, DWORD& answer) const {
  return handle_ ? RuqMsgSupportQuery(handle_, message, &answer) : QV_ERR_DEVICE_NOT_FOUND;
}

void MessageConnection::FreeAnswer(DWORD message, void* record) const {
  if (handle_) RuqFreeMessage(handle_, message, record);
}

void MessageConnection::StartListening(IRuqNotify& listener, std::span<const DWORD> notifications) {
  if (listener_ || !handle_) return;
  notifications_.assign(notifications.begin(), notifications.end());
  listener_ = &listener;
  RuqRegisterNotificationIF(handle_, RUQ_REGISTER, listener_);
  for (const DWORD id : notifications_) RuqRegisterNotification(handle_, RUQ_REGISTER, id);
}

QVRESULT MessageConnection::StopListening() {
  if (!listener_) return QV_OK;
  for (const DWORD id : notifications_) RuqRegisterNotification(handle_, RUQ_UNREGISTER, id);
  return RuqRegisterNotificationIF(handle_, RUQ_UNREGISTER, std::exchange(listener_, nullptr));
}

QVRESULT MapPhoneStatus(QVRESULT status, std::span<const StatusRange> table, QVRESULT otherwise) {
  constexpr QVRESULT kFirstOwnCode = QV_ERR_INIT_FAILED;
  constexpr QVRESULT kLastOwnCode = QV_ERR_BACKUP_SERVER_REFUSED;
  if (status == QV_OK || (status >= kFirstOwnCode && status <= kLastOwnCode)) return status;
  for (const StatusRange& row : table) {
    if (status >= row.first && status <= row.last) return row.result;
  }
  return otherwise;
}

}  // namespace qvapi
