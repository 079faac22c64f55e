// Where callers' callbacks and listener objects are registered. They stay the callers' own.
#pragma once

#include <mutex>
#include <set>
#include <type_traits>

#include "frame/exports/error.h"
#include "frame/threads/lock.h"

namespace qvapi {

// Addresses of functions or objects, each once and in ascending order. Any thread may call it.
class ListenerSet {
 public:
  // The state argument of the registration exports.
  static constexpr DWORD kRegister = 16;
  static constexpr DWORD kUnregister = 32;

  ListenerSet() = default;

  // A change waits for `gate`.
  explicit ListenerSet(CriticalSection* gate) : gate_(gate) {}

  // The body of a registration export. Throws QV_ERR_INVALID_POINTER for an unreadable entry, and
  // answers QV_ERR_INVALID_PARAMETER for an unknown state.
  template <class T>
  QVRESULT Register(DWORD state, T* entry) {
    RequireReadable(entry);
    if (state == kRegister) return Add(entry);
    return state == kUnregister ? Remove(entry) : QV_ERR_INVALID_PARAMETER;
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

  bool empty() const { return GetFirst() == nullptr; }

  // Null at the end. GetNext answers the lowest address above `previous`, so a walk survives
  // removals and never meets a removed entry.
  void* GetFirst() const { return GetNext(nullptr); }
  void* GetNext(void* previous) const;

  // Calls `visit` with each entry as the `Pointer` it was added as. No lock is held meanwhile, so
  // an entry may add and remove entries.
  template <class Pointer, class Visitor>
  void ForEach(Visitor&& visit) const {
    AnyOf<Pointer>([&](Pointer entry) {
      visit(entry);
      return false;
    });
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
  QVRESULT Change(void* entry, bool present);

  CriticalSection* const gate_ = nullptr;
  mutable std::mutex mutex_;
  std::set<void*> entries_;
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
  ListenerSet callbacks_{&delivery_lock_};
  ListenerSet listeners_{&delivery_lock_};
  ListenerSet interfaces_{&delivery_lock_};
  ListenerSet filter_objects_;
};

// The registrations of something that asks its callers, such as a filter.
struct CSetBase {
  ListenerSet functions;
  ListenerSet objects;
};

}  // namespace qvapi
