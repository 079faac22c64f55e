// The library's procedures: connections, their listeners, and the way of a request to its Message.
#include "simulator/core/messages/message_notifications.h"
#include "simulator/ruqapi/message.h"
#include "simulator/ruqapi/module.h"

namespace qvsim {
namespace {

class Connection : public Subscriber<IRuqNotify> {
 public:
  using Subscriber::Subscriber;

  void OnEvent(const PhoneEvent& event) {
    if (!link().Concerns(event) || event.status != QV_ERR_DEVICE_DISCONNECTED) return;
    listeners().ForEach([](IRuqNotify* listener) { listener->ConnectionLost(); });
  }

  void OnNotification(const Phone& phone, DWORD id, const void* record) {
    Deliver(phone, id, [&](IRuqNotify* listener) { listener->Notify(id, record); });
  }
};

HandleTable<Connection> g_connections("message connections");

void DeliverNotification(const Phone& phone, DWORD id, const void* record) {
  for (const auto& connection : g_connections.All()) connection->OnNotification(phone, id, record);
}

// Ties the connections to the phones for as long as the module is loaded.
struct PhoneWatch {
  PhoneWatch() {
    NotificationSinks().Add(DeliverNotification);
    MessageLibrary().AtEnd([] { g_connections.Abandon(); });
  }
  ~PhoneWatch() { NotificationSinks().Remove(DeliverNotification); }

  const EventWatch events{[](const PhoneEvent& event) {
    for (const auto& connection : g_connections.All()) connection->OnEvent(event);
  }};
} const kPhoneWatch;

RUQ_CONNECTION Connect(const Link& link) {
  if (!link.phone().IsFeaturePhone()) Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
  return static_cast<RUQ_CONNECTION>(g_connections.Add(std::make_shared<Connection>(link)));
}

template <class Body>
QVRESULT WithConnection(RUQ_CONNECTION handle, const char* name, Arguments arguments, Body body) {
  return Answer([&] {
    const std::shared_ptr<Connection> connection = g_connections.Get(handle);
    Admit({name, connection->link().phone().id(), {}, std::move(arguments)});
    body(*connection);
  });
}

}  // namespace
}  // namespace qvsim

using namespace qvsim;

QVRESULT QVCALL RuqOpenConnection(DWORD connection_id, RUQ_CONNECTION* connection) {
  return MessageLibrary().Serve({__func__, {}, {}, {{"connection_id", connection_id}}}, [&] {
    RUQ_CONNECTION& opened = Required(connection);
    opened = Connect(Link::ToConnection(connection_id));
  });
}

QVRESULT QVCALL RuqOpenConnectionUsingSN(const WCHAR* device_id, DWORD* media,
                                         RUQ_CONNECTION* connection) {
  return MessageLibrary().Serve({__func__, String(ViewOf(device_id))}, [&] {
    RUQ_CONNECTION& opened = Required(connection);
    const Link link(RequiredText(device_id), Required(media));
    opened = Connect(link);
    *media = link.medium();
  });
}

QVRESULT QVCALL RuqCloseConnection(RUQ_CONNECTION connection) {
  return WithConnection(connection, __func__, {}, [&](Connection&) {
    g_connections.Remove(connection)->listeners().Clear();
  });
}

QVRESULT QVCALL RuqSendMessage(RUQ_CONNECTION connection, DWORD message, void* record) {
  return Answer([&] {
    const std::shared_ptr<Connection> open = g_connections.Get(connection);
    Message::Of(message).Send(open->link(), record);
  });
}

// It stays out of the journal, where it would come between all requests; the counts show a miss.
QVRESULT QVCALL RuqFreeMessage(RUQ_CONNECTION connection, DWORD message, void* record) {
  return Answer([&] {
    g_connections.Get(connection);
    Message::Of(message).Free(record);
  });
}

QVRESULT QVCALL RuqRegisterNotificationIF(RUQ_CONNECTION connection, DWORD state,
                                          IRuqNotify* listener) {
  return WithConnection(connection, __func__, {{"state", state}},
                        [&](Connection& open) { open.listeners().Register(state, listener); });
}

QVRESULT QVCALL RuqRegisterNotification(RUQ_CONNECTION connection, DWORD state,
                                        DWORD notification) {
  return WithConnection(connection, __func__, {{"state", state}, {"notification", notification}},
                        [&](Connection& open) { open.subscriptions().Set(state, notification); });
}

QVRESULT QVCALL RuqMsgSupportQuery(RUQ_CONNECTION connection, DWORD message, DWORD* answer) {
  return WithConnection(connection, __func__, {{"message", message}}, [&](Connection& open) {
    open.link().Check();
    const Profile profile = open.link().phone().profile();
    if (std::ranges::count(profile.Words("messages.unsupported"), message) != 0) {
      Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
    }
    Required(answer) = profile.Word("messages.support.0x" + ToUtf8(qvapi::ToHex(message)), 1);
  });
}
