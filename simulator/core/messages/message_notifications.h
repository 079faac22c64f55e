// The numbered notifications of a feature phone, on their way from a store to the message library.
#pragma once

#include <mutex>
#include <set>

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

// Returns once the listeners have been called, which happens on a thread of the simulator. Do not
// hold the phone's lock.
void RaiseNotification(const Phone& phone, DWORD id, const void* record);

}  // namespace qvsim
