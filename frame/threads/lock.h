#pragma once

#include <mutex>

namespace qvapi {

// The lock of an object that a listener or a peer may re-enter on the thread that holds it.
using CriticalSection = std::recursive_mutex;
using CAutoLock = std::lock_guard<CriticalSection>;

}  // namespace qvapi
