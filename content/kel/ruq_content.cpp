#include "content/kel/ruq_content.h"

namespace qvapi {

Success CKelRuqContent::EnableNotifications(DWORD state) {
  if (!messages_.is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  if (state == CA_REGISTER) messages_.StartListening(*this, notifications_);
  return state == CA_UNREGISTER ? ThrowIfFailed(messages_.StopListening()) : QV_OK;
}

QVRESULT CKelRuqContent::ConnectionLost() {
  Guard([&] { MarkDisconnected(); });
  return QV_OK;
}

QVRESULT CKelRuqContent::Notify(DWORD id, const void* record) {
  Guard([&] { OnPhoneNotification(id, record); });
  return QV_OK;
}

}  // namespace qvapi
