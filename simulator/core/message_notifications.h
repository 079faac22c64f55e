// The numbered notifications of a feature phone, on their way from a store to the message library.
#pragma once

#include "simulator/core/listeners.h"
#include "simulator/core/phone.h"

namespace qvsim {

using NotificationSink = void (*)(const Phone& phone, DWORD id, const void* record);

// The message library is among them while it is loaded.
Listeners<NotificationSink>& NotificationSinks();

// Returns once the listeners have been called, which happens on a thread of the simulator. Do not
// hold the phone's lock.
void RaiseNotification(const Phone& phone, DWORD id, const void* record);

}  // namespace qvsim
