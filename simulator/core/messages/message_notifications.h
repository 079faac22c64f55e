// The numbered notifications of a feature phone, on their way from a store to the message library.
#pragma once

#include <mutex>
#include <set>
#include <utility>

#include "simulator/core/calls/listeners.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

using NotificationSink = void (*)(const Phone& phone, DWORD id, const void* record);

// The message library is among them while it is loaded.
Listeners<NotificationSink>& NotificationSinks();

// The notification ids that one connection of a library has registered. Any thread may call.
class Subscriptions {
 public:
  // By the words that the peers share, as Listeners::Register.
  void Set(DWORD state, DWORD notification);
  bool Contains(DWORD notification) const;

 private:
  mutable std::mutex mutex_;
  std::set<DWORD> notifications_;
};

// A library's connection to a phone, as the message library and the messaging service keep it:
// whom it calls back, and the notifications that they asked for.
template <class Listener>
class Subscriber {
 public:
  explicit Subscriber(Link link) : link_(std::move(link)) {}

  const Link& link() const { return link_; }
  Listeners<Listener*>& listeners() { return listeners_; }
  Subscriptions& subscriptions() { return subscriptions_; }

  // Calls `notify` with each listener, when the notification is of this connection's phone, the
  // phone is still there, and they asked for it.
  template <class Notify>
  void Deliver(const Phone& phone, DWORD id, Notify notify) {
    if (&phone != &link_.phone() || link_.lost() || !subscriptions_.Contains(id)) return;
    listeners_.ForEach(notify);
  }

 private:
  const Link link_;
  Listeners<Listener*> listeners_;
  Subscriptions subscriptions_;
};

// Returns once the listeners have been called, which happens on a thread of the simulator. Do not
// hold the phone's lock.
void RaiseNotification(const Phone& phone, DWORD id, const void* record);

}  // namespace qvsim
