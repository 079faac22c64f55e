#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "content/core/item_ref.h"
#include "content/core/register_states.h"
#include "frame/threads/listeners.h"
#include "frame/threads/thread.h"

namespace qvapi {

struct Notification {
  DWORD type = 0;  // CA_NOTIFY_
  DWORD value = 0;
  std::optional<ItemRef> item = {};
};

// Delivers a connection's notifications on a thread of its own, so that whoever posts never waits
// for a listener. It holds one notification, and a newer one replaces it; only the loss of the
// connection is never replaced or refused, and nothing follows it.
//
// Any thread may call it, listeners too. It must be owned by a shared_ptr.
class CNotifyMailbox final : private CRuqThread,
                             public std::enable_shared_from_this<CNotifyMailbox> {
 public:
  static constexpr DWORD kIdleWaitMs = 1'000;
  static constexpr DWORD kStopWaitMs = 15'000;

  void Start();

  // Forgets the listeners. A thread that stays inside one is left to end on its own.
  void Stop();

  // A listener is entered once. When all three places of its kind are taken, it takes the third.
  void AddCallback(CANotifyCallback callback);
  void AddInterface(ICANotify* listener);
  void RemoveCallback(CANotifyCallback callback);
  void RemoveInterface(ICANotify* listener);
  bool HasListeners() const;

  // The body of the registration exports (ListenerSet::Register, kContentRegisterStates).
  QVRESULT RegisterCallback(DWORD state, CANotifyCallback callback) {
    return callbacks_.Register(state, callback, kContentRegisterStates);
  }
  QVRESULT RegisterInterface(DWORD state, ICANotify* listener) {
    return interfaces_.Register(state, listener, kContentRegisterStates);
  }

  // QV_ERR_CANCELLED, and nothing is posted, from when a listener has answered that until
  // ClearCancelled.
  QVRESULT Post(Notification notification);
  void ClearCancelled();

  // Gives the listeners up to kIdleWaitMs to receive what was posted.
  void WaitIdle();

 private:
  // A connection keeps three listeners of each kind.
  static constexpr ListenerSet::Rules kListenerRules = {.capacity = 3};

  void OnEvent1() override;
  void Deliver(Notification& notification);
  void MarkCancelled();

  ListenerSet interfaces_{kListenerRules};
  ListenerSet callbacks_{kListenerRules};
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::optional<Notification> pending_;
  bool accepting_ = false;
  bool delivering_ = false;
  bool cancelled_ = false;
};

}  // namespace qvapi
