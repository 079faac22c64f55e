#include "simulator/core/message_notifications.h"

namespace qvsim {

Listeners<NotificationSink>& NotificationSinks() {
  static auto& sinks = *new Listeners<NotificationSink>("");
  return sinks;
}

void RaiseNotification(const Phone& phone, DWORD id, const void* record) {
  RunOnOwnThread([&] {
    NotificationSinks().ForEach([&](NotificationSink sink) { sink(phone, id, record); });
  });
}

}  // namespace qvsim
