#include "simulator/core/messages/message_notifications.h"

namespace qvsim {

Listeners<NotificationSink>& NotificationSinks() {
  static auto& sinks = *new Listeners<NotificationSink>("");
  return sinks;
}

void Subscriptions::Set(DWORD state, DWORD notification) {
  constexpr DWORD kRegister = 16;
  constexpr DWORD kUnregister = 32;
  if (state != kRegister && state != kUnregister) Refuse(QV_ERR_INVALID_PARAMETER);
  const std::lock_guard lock(mutex_);
  notifications_.erase(notification);
  if (state == kRegister) notifications_.insert(notification);
}

bool Subscriptions::Contains(DWORD notification) const {
  const std::lock_guard lock(mutex_);
  return notifications_.contains(notification);
}

void RaiseNotification(const Phone& phone, DWORD id, const void* record) {
  RunOnOwnThread([&] {
    NotificationSinks().ForEach([&](NotificationSink sink) { sink(phone, id, record); });
  });
}

}  // namespace qvsim
