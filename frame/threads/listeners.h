// Where callers' callbacks and listener objects are registered. They stay the callers' own.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <vector>

#include "frame/exports/call_out.h"
#include "frame/exports/error.h"
#include "frame/threads/lock.h"

namespace qvapi {

// How a registration export reads its state argument: older states that stand for kRegister or
// kUnregister, and the answer for a state it does not know.
struct RegisterStates {
  struct Alias {
    DWORD state;
    DWORD means;
  };
  std::span<const Alias> aliases = {};
  QVRESULT unknown = QV_ERR_INVALID_PARAMETER;
};

// What differs in how owners deliver to a set. The rest of the rule is the same for all: see
// ListenerSet::Deliver.
struct Delivery {
  // A listener that answers QV_ERR_CANCELLED passes over those after it in the set.
  bool cancel_ends_set = false;
};

// Addresses of functions or objects, each once. Any thread may call it.
//
// A set without a capacity keeps its entries in ascending order. A set of a fixed capacity keeps
// them in places: a new entry takes the first free place, or the last place when all are taken,
// and a removed entry leaves its place free.
class ListenerSet {
 public:
  // The state argument of the registration exports.
  static constexpr DWORD kRegister = 16;
  static constexpr DWORD kUnregister = 32;

  struct Rules {
    size_t capacity = 0;  // 0: no limit.
    // A change waits for it. An owner that holds it while it delivers knows that a listener whose
    // removal has returned is not running.
    CriticalSection* gate = nullptr;
  };

  ListenerSet() = default;
  explicit ListenerSet(Rules rules);

  // The body of a registration export. Throws QV_ERR_INVALID_POINTER for an unreadable entry.
  template <class T>
  QVRESULT Register(DWORD state, T* entry, const RegisterStates& states = {}) {
    RequireReadable(entry);
    for (const RegisterStates::Alias& alias : states.aliases) {
      if (alias.state == state) {
        state = alias.means;
        break;
      }
    }
    if (state == kRegister) return Add(entry);
    return state == kUnregister ? Remove(entry) : states.unknown;
  }

  // QV_ERR_INVALID_PARAMETER for a null or unreadable address. Adding a present entry and removing
  // an absent one succeed.
  template <class T>
  QVRESULT Add(T* entry) {
    return Change(reinterpret_cast<void*>(entry), /*present=*/true);
  }
  template <class T>
  QVRESULT Remove(T* entry) {
    return Change(reinterpret_cast<void*>(entry), /*present=*/false);
  }

  // Without the lock: a set is asked once or more for each file of a run, and is mostly empty.
  bool empty() const { return count_.load(std::memory_order_acquire) == 0; }
  void Clear();

  // Null at the end. GetNext answers the lowest address above `previous`, so a walk survives
  // removals and never meets a removed entry.
  void* GetFirst() const { return empty() ? nullptr : GetNext(nullptr); }
  void* GetNext(void* previous) const;

  // The entries at this moment, in their order.
  template <class Pointer>
  std::vector<Pointer> Snapshot() const {
    std::vector<Pointer> entries;
    const std::lock_guard lock(mutex_);
    for (void* entry : places_) {
      if (entry) entries.push_back(reinterpret_cast<Pointer>(entry));
    }
    return entries;
  }

  // Has each entry, as the `Pointer` it was added as, hear a notification through `call`, which
  // answers the listener's answer (or nothing). A listener is a caller's, so the call is a
  // boundary: what it throws is dropped and is its answer as Guard gives it, and the listeners
  // after it hear all the same. Answers whether one answered QV_ERR_CANCELLED. The set's own lock
  // is not held meanwhile, so a listener may add and remove entries; an owner that delivers under
  // a lock of its own says so.
  template <class Pointer, class Call>
  bool Deliver(Call&& call, Delivery delivery = {}) const {
    bool cancelled = false;
    AnyOf<Pointer>([&](Pointer entry) { return Hear(call, entry, delivery, cancelled); });
    return cancelled;
  }

  // The same over entries taken before (Snapshot), for an owner that takes several sets at once.
  template <class Pointer, class Call>
  static bool DeliverTo(std::span<const Pointer> entries, Call&& call, Delivery delivery = {}) {
    bool cancelled = false;
    std::ranges::any_of(entries,
                        [&](Pointer entry) { return Hear(call, entry, delivery, cancelled); });
    return cancelled;
  }

  // The same, up to the first entry for which `test` answers true.
  template <class Pointer, class Test>
  bool AnyOf(Test&& test) const {
    for (void* entry = GetFirst(); entry; entry = GetNext(entry)) {
      if (test(reinterpret_cast<Pointer>(entry))) return true;
    }
    return false;
  }

 private:
  // One listener's turn in a delivery. Whether the walk of its set ends there.
  template <class Call, class Pointer>
  static bool Hear(Call& call, Pointer entry, Delivery delivery, bool& cancelled) {
    const bool cancels =
        Guard([&] { return CallOut([&] { return call(entry); }); }) == QV_ERR_CANCELLED;
    cancelled |= cancels;
    return cancels && delivery.cancel_ends_set;
  }

  QVRESULT Change(void* entry, bool present);
  void Enter(void* entry);

  const Rules rules_{};
  mutable std::mutex mutex_;
  std::vector<void*> places_;      // Free places are null.
  std::atomic<size_t> count_ = 0;  // Of the entries in places_, changed under the lock.
};

// The registrations of an object that notifies. The order of the sets in a delivery, and the
// arguments, are the owner's.
class CNotificationBase {
 public:
  ListenerSet& callbacks() { return callbacks_; }    // Plain functions.
  ListenerSet& listeners() { return listeners_; }    // Objects such as CDENotify and CIENotify.
  ListenerSet& interfaces() { return interfaces_; }  // Notification interfaces.

  // CIEFilter objects. They are apart because they must never be called as listeners.
  ListenerSet& filter_objects() { return filter_objects_; }

 protected:
  ~CNotificationBase() = default;

  // An owner that holds this while it delivers makes registrations wait, so that a listener is
  // not running once its removal has returned.
  CriticalSection& delivery_lock() { return delivery_lock_; }

 private:
  CriticalSection delivery_lock_;
  ListenerSet callbacks_{{.gate = &delivery_lock_}};
  ListenerSet listeners_{{.gate = &delivery_lock_}};
  ListenerSet interfaces_{{.gate = &delivery_lock_}};
  ListenerSet filter_objects_;
};

// The registrations of something that asks its callers, such as a filter.
struct CSetBase {
  ListenerSet functions;
  ListenerSet objects;
};

}  // namespace qvapi
