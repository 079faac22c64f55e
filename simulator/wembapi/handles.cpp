// The service's handles, and the reports of new messages that reach their listeners.
#include "peers/wembapi.h"
#include "simulator/core/messages/message_notifications.h"
#include "simulator/wembapi/module.h"

namespace qvsim {
namespace {

class Handle : public Subscriber<IWEMBAPINotification> {
 public:
  using Subscriber::Subscriber;

  void OnNotification(const Phone& phone, DWORD id, const void* record) {
    const auto* report = static_cast<const WEMBAPI_NOTIFICATION*>(record);
    Deliver(phone, id, [&](IWEMBAPINotification* listener) { listener->Notify(report); });
  }
};

using Arguments = std::map<std::string, Call::Value>;

HandleTable<Handle> g_handles("messaging handles");

// Of the numbered notifications, only those of new messages are the service's.
void DeliverNotification(const Phone& phone, DWORD id, const void* record) {
  if (id != WEMBAPI_NOTIFY_NEW_MESSAGE) return;
  for (const auto& handle : g_handles.All()) handle->OnNotification(phone, id, record);
}

struct PhoneWatch {
  PhoneWatch() {
    NotificationSinks().Add(DeliverNotification);
    MessagingLibrary().AtEnd([] { g_handles.Abandon(); });
  }
  ~PhoneWatch() { NotificationSinks().Remove(DeliverNotification); }
} const kPhoneWatch;

template <class Body>
QVRESULT WithHandle(WEMBAPI_HANDLE handle, const char* name, Arguments arguments, Body body) {
  return Answer([&] {
    MessagingLibrary().version();
    const std::shared_ptr<Handle> open = g_handles.Get(handle);
    Admit({name, open->link().phone().id(), {}, std::move(arguments)});
    body(*open);
  });
}

}  // namespace
}  // namespace qvsim

using namespace qvsim;

QVRESULT QVCALL WEMBAPI_OpenHandle(const WCHAR* device_id, DWORD* media, WEMBAPI_HANDLE* handle) {
  return MessagingLibrary().Serve({__func__, String(ViewOf(device_id))}, [&] {
    WEMBAPI_HANDLE& opened = Required(handle);
    const Link link(RequiredText(device_id), Required(media));
    if (link.phone().IsFeaturePhone()) Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
    opened = static_cast<WEMBAPI_HANDLE>(g_handles.Add(std::make_shared<Handle>(link)));
    *media = link.medium();
  });
}

QVRESULT QVCALL WEMBAPI_CloseHandle(WEMBAPI_HANDLE handle) {
  return WithHandle(handle, __func__, {},
                    [&](Handle&) { g_handles.Remove(handle)->listeners().Clear(); });
}

QVRESULT QVCALL WEMBAPI_RegisterNotificationIF(WEMBAPI_HANDLE handle, DWORD state,
                                               IWEMBAPINotification* listener) {
  return WithHandle(handle, __func__, {{"state", state}},
                    [&](Handle& open) { open.listeners().Register(state, listener); });
}

QVRESULT QVCALL WEMBAPI_RegisterNotification(WEMBAPI_HANDLE handle, DWORD state,
                                             DWORD notification) {
  return WithHandle(handle, __func__, {{"state", state}, {"notification", notification}},
                    [&](Handle& open) { open.subscriptions().Set(state, notification); });
}
